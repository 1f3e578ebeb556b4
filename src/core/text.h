#pragma once
// Text lengths. A text is a byte string in the ANSI code page, of any byte
// values, NUL included; its length is 32-bit signed, and whatever does not
// fit that raises ERangeError. Indexes into texts count from 0 everywhere;
// only CharAwareFind gives a 1-based position, 0 for none.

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

// A length of a text, or the 1-based position CharAwareFind gives (0: none).
using Pos = std::int32_t;

inline constexpr Pos MaxTextLength = std::numeric_limits<Pos>::max();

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

}  // namespace brhtml
