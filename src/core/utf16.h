#pragma once
// UTF-16 code units: surrogates, and the bytes each unit takes in UTF-8.
// The one place these rules are written; the SIMD twin of Wtf8Length in
// byte_scan.h counts alike, and the twin tests hold it to the scalar one.

#include <cstddef>

namespace brhtml::utf16 {

constexpr bool IsHighSurrogate(char16_t u) { return (u & 0xFC00) == 0xD800; }
constexpr bool IsLowSurrogate(char16_t u) { return (u & 0xFC00) == 0xDC00; }
constexpr bool IsSurrogate(char16_t u) { return (u & 0xF800) == 0xD800; }

// The code point of a surrogate pair.
constexpr char32_t CodePointOf(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// The pair of a code point from U+10000 to U+10FFFF.
constexpr char16_t HighSurrogateOf(char32_t code) { return static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)); }
constexpr char16_t LowSurrogateOf(char32_t code) { return static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)); }

// Whether units[i] and the unit after it, of count units, form a pair.
template <class Units>
constexpr bool PairAt(const Units& units, std::size_t i, std::size_t count) {
    return IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1]);
}

// The bytes of the WTF-8 form of the unit at i, of count units: one below
// 0x80, two below 0x800, three above (an unpaired surrogate too, as U+FFFD
// in well-formed UTF-8 takes as many); four for a pair, whose second unit i
// is moved onto.
template <class Units>
constexpr std::size_t Wtf8Bytes(const Units& units, std::size_t& i, std::size_t count) {
    const char16_t u = units[i];
    if (PairAt(units, i, count)) {
        ++i;
        return 4;
    }
    return 1u + (u >= 0x80) + (u >= 0x800);
}

// The bytes of the WTF-8 form of count units.
template <class Units>
constexpr std::size_t Wtf8Length(const Units& units, std::size_t count) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) length += Wtf8Bytes(units, i, count);
    return length;
}

}  // namespace brhtml::utf16
