#pragma once
// Texts and positions. A text is a byte string in the ANSI code page, of any
// byte values, NUL included. Positions count from 1 and 0 means "not found";
// lengths and positions are 32-bit signed, and whatever does not fit that
// raises ERangeError.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "core/encoded_text.h"
#include "core/errors.h"

namespace brhtml {

// Text itself is declared with the form its bytes are in (encoded_text.h).

// 1-based position or count of bytes in a text.
using Pos = std::int32_t;

inline constexpr Pos MaxTextLength = std::numeric_limits<Pos>::max();

// a + b, raising EIntOverflow when it overflows.
inline Pos CheckedAdd(Pos a, Pos b) {
    Pos sum;
    if (__builtin_add_overflow(a, b, &sum)) RaiseIntOverflow();
    return sum;
}

// a - b, raising EIntOverflow when it overflows.
inline Pos CheckedSub(Pos a, Pos b) {
    Pos difference;
    if (__builtin_sub_overflow(a, b, &difference)) RaiseIntOverflow();
    return difference;
}

// value stored into the narrower type To, raising ERangeError when it does not fit.
template <class To, class From>
To NarrowTo(From value) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    if (!std::in_range<To>(value)) RaiseRangeError();
    return static_cast<To>(value);
}

// The length of a text as a position count; ERangeError beyond 2,147,483,647.
inline Pos Length(const Text& text) { return NarrowTo<Pos>(text.size()); }

// Raises ERangeError unless a text of size bytes can exist, that is unless
// its positions fit a Pos.
template <class Size>
void RequireTextSize(Size size) {
    NarrowTo<Pos>(size);
}

inline void RequireTextSize(const Text& text) { RequireTextSize(text.size()); }

// The bytes from position pos to the end; empty when pos lies beyond the end.
// ERangeError for a position below 1.
Text TextFrom(const Text& text, Pos pos);

// The first count bytes (the whole text when it is shorter); ERangeError for
// a negative count.
Text TextLeft(const Text& text, Pos count);

}  // namespace brhtml
