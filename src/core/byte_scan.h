#pragma once
// The byte loops under br_conv and the Unicode conversions, each in two
// twins: a scalar one, always built, and one that moves sixteen bytes at a
// step with SSE2 (which every x86-64 has), built unless the CMake option
// BRHTML_SIMD is off. The core calls the names of byte_scan itself, which
// are the SIMD twins where those are built and the scalar ones elsewhere;
// the tests call both twins by name.
//
// What the twins guarantee, and the rules their callers keep:
//
// - Same result. Both twins of a function return the same pointer or index
//   and leave the same bytes in the output up to the end they report, on
//   any input. A change to one twin is a change to both.
// - Reads. No twin reads outside [p, end) (or outside the code units it is
//   given): a block is loaded only when a whole block is left. Loads and
//   stores are unaligned; no pointer needs any alignment.
// - Writes past the end. CopyUntilAny and WriteReplaced may overwrite up to
//   WriteRoom bytes past the end they report (a block of the input, or a
//   replacement padded to eight bytes): their output must have that room.
//   What lies there afterwards is not part of the result. WidenAscii and
//   NarrowAscii write exactly the units they report.
// - In place, the writer never overtakes the reader. WriteReplaced may
//   write into the buffer it reads, as br_conv's in-place conversions do,
//   provided out stays at least WriteRoom bytes before the unread input at
//   every step. A caller ensures it by starting the input WriteRoom bytes
//   plus every byte the replacements add (before any they remove) after
//   out: the gap shrinks by what each replacement adds and never below
//   WriteRoom.
// - Utf16Length and Wtf8ToUtf16 step identically: the first counts the code
//   units that the second writes into memory of exactly that size, so the
//   two must take the same bytes as one step. Their ASCII runs end at the
//   same byte because SkipAscii and WidenAscii both stop at the first byte
//   of 0x80 or above (never at a block's end, in either twin); every other
//   step both take with StartsPlainThreeBytes and SequenceLength.

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#if !defined(BRHTML_NO_SIMD) && defined(__SSE2__)
#define BRHTML_SCAN_SIMD 1
#include <emmintrin.h>
#else
#define BRHTML_SCAN_SIMD 0
#endif

namespace brhtml::byte_scan {

// A small set of byte values.
template <std::size_t N>
using ByteSet = std::array<unsigned char, N>;

// The bytes past its output that WriteReplaced may overwrite, and the least
// distance between its output and its unread input in one buffer.
inline constexpr std::size_t WriteRoom = 16;

struct Replacement {
    unsigned char Byte;
    std::string_view With;
};

// A table of replacements with what writing it fast takes: its bytes as a
// set, and for each byte value its replacement padded to Width bytes, so
// that a replacement can be one eight-byte store (WriteRoom covers the
// padding). No replacement may be longer than Width.
template <std::size_t N>
class ReplaceTable {
public:
    static constexpr std::size_t Width = 8;

    struct Padded {
        std::array<char, Width> Bytes{};
        unsigned char Length = 0;
        bool Replaced = false;
    };

    static constexpr bool Fits(const std::array<Replacement, N>& replacements) {
        for (const Replacement& r : replacements) {
            if (r.With.size() > Width) return false;
        }
        return true;
    }

    explicit constexpr ReplaceTable(const std::array<Replacement, N>& replacements) : replacements_(replacements) {
        for (std::size_t i = 0; i < N; ++i) {
            const Replacement& r = replacements[i];
            bytes_[i] = r.Byte;
            Padded& padded = byByte_[r.Byte];
            padded.Replaced = true;
            padded.Length = static_cast<unsigned char>(r.With.size());
            for (std::size_t j = 0; j < r.With.size(); ++j) padded.Bytes[j] = r.With[j];
        }
    }

    const std::array<Replacement, N>& Replacements() const { return replacements_; }
    const ByteSet<N>& Bytes() const { return bytes_; }
    const Padded& Of(char c) const { return byByte_[static_cast<unsigned char>(c)]; }

private:
    static_assert(Width <= WriteRoom);

    std::array<Replacement, N> replacements_;
    ByteSet<N> bytes_{};
    std::array<Padded, 256> byByte_{};
};

namespace detail {

template <std::size_t N>
inline bool Holds(const ByteSet<N>& set, char c) {
    for (unsigned char b : set) {
        if (b == static_cast<unsigned char>(c)) return true;
    }
    return false;
}

// The loop of WriteReplaced, with a twin's copy and store.
template <std::size_t N, class CopyUntil, class Store>
inline char* WriteReplaced(const ReplaceTable<N>& table, const char* p, const char* end, char* out,
                           CopyUntil copyUntil, Store store) {
    while ((p = copyUntil(table.Bytes(), p, end, out)) != end) {
        // Replaced bytes side by side, as a line break's CR and LF, are
        // written without going back to the scan.
        do {
            out = store(table.Of(*p), out);
        } while (++p != end && table.Of(*p).Replaced);
    }
    return out;
}

}  // namespace detail

namespace scalar {

// The first byte of the set in [p, end), or end.
template <std::size_t N>
inline const char* FindAny(const ByteSet<N>& set, const char* p, const char* end) {
    while (p != end && !detail::Holds(set, *p)) ++p;
    return p;
}

// Copies the bytes of [p, end) before the first byte of the set to out,
// moves out past them and returns that byte's place, or end.
template <std::size_t N>
inline const char* CopyUntilAny(const ByteSet<N>& set, const char* p, const char* end, char*& out) {
    for (; p != end && !detail::Holds(set, *p); ++p, ++out) *out = *p;
    return p;
}

// How often each byte of the set occurs in [p, end), in the set's order.
template <std::size_t N>
inline std::array<std::size_t, N> CountEach(const ByteSet<N>& set, const char* p, const char* end) {
    std::array<std::size_t, N> counts{};
    for (; p != end; ++p) {
        for (std::size_t i = 0; i < N; ++i) counts[i] += static_cast<unsigned char>(*p) == set[i];
    }
    return counts;
}

// One replacement at out, exactly its bytes; returns the end.
template <std::size_t N>
inline char* StoreReplacement(const typename ReplaceTable<N>::Padded& padded, char* out) {
    std::memcpy(out, padded.Bytes.data(), padded.Length);
    return out + padded.Length;
}

// Writes [p, end) with every byte of the table replaced from out on, front
// to back, and returns the end of what it wrote.
template <std::size_t N>
inline char* WriteReplaced(const ReplaceTable<N>& table, const char* p, const char* end, char* out) {
    return detail::WriteReplaced(
        table, p, end, out,
        [](const ByteSet<N>& set, const char* from, const char* to, char*& o) { return CopyUntilAny(set, from, to, o); },
        [](const typename ReplaceTable<N>::Padded& padded, char* o) { return StoreReplacement<N>(padded, o); });
}

// The first byte of 0x80 or above in [p, end), or end.
inline const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
    while (p != end && *p < 0x80) ++p;
    return p;
}

// Writes the bytes of [p, end) before the first of 0x80 or above as code
// units at out, moves out past them and returns that byte's place, or end.
inline const unsigned char* WidenAscii(const unsigned char* p, const unsigned char* end, char16_t*& out) {
    for (; p != end && *p < 0x80; ++p) *out++ = *p;
    return p;
}

// Writes the code units from i on before the first of 0x80 or above as
// bytes at out, moves out past them and returns that unit's index, or the
// end's.
inline std::size_t NarrowAscii(std::u16string_view units, std::size_t i, char*& out) {
    for (; i < units.size() && units[i] < 0x80; ++i) *out++ = static_cast<char>(units[i]);
    return i;
}

// The bytes of [p, end) below 0x80 that equal the code units from u on, one
// to one: moves u past the units matched and returns the place of the first
// byte that is not ASCII or differs, or where either side ends.
inline const unsigned char* MatchAscii(const unsigned char* p, const unsigned char* end, const char16_t*& u,
                                       const char16_t* uEnd) {
    for (; p != end && u != uEnd && *p < 0x80 && *u == *p; ++p, ++u) {
    }
    return p;
}

}  // namespace scalar

#if BRHTML_SCAN_SIMD
namespace simd {

namespace detail {

// A plain array: std::array would drop the vector type's attributes.
template <std::size_t N>
struct Patterns {
    __m128i Of[N];
};

// Calls f with each index below N as a compile-time constant, so that
// arrays indexed by it stay in registers.
template <std::size_t N, class F>
inline void ForEachIndex(F f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (f(std::integral_constant<std::size_t, I>{}), ...); }(
        std::make_index_sequence<N>{});
}

template <std::size_t N>
inline Patterns<N> MakePatterns(const ByteSet<N>& set) {
    Patterns<N> patterns;
    ForEachIndex<N>([&](auto i) { patterns.Of[i] = _mm_set1_epi8(static_cast<char>(set[i])); });
    return patterns;
}

// One bit for each byte of the block that is in the set.
template <std::size_t N>
inline int HitMask(const Patterns<N>& patterns, __m128i block) {
    __m128i hits = _mm_setzero_si128();
    ForEachIndex<N>([&](auto i) { hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, patterns.Of[i])); });
    return _mm_movemask_epi8(hits);
}

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

}  // namespace detail

template <std::size_t N>
inline const char* FindAny(const ByteSet<N>& set, const char* p, const char* end) {
    const auto patterns = detail::MakePatterns(set);
    for (; end - p >= 16; p += 16) {
        const int mask = detail::HitMask(patterns, detail::Load(p));
        if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask));
    }
    return scalar::FindAny(set, p, end);
}

// A whole block is stored before it is tested: up to sixteen bytes past the
// copy are overwritten.
template <std::size_t N>
inline const char* CopyUntilAny(const ByteSet<N>& set, const char* p, const char* end, char*& out) {
    const auto patterns = detail::MakePatterns(set);
    for (; end - p >= 16; p += 16, out += 16) {
        const __m128i block = detail::Load(p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const int mask = detail::HitMask(patterns, block);
        if (mask != 0) {
            const int before = std::countr_zero(static_cast<unsigned>(mask));
            out += before;
            return p + before;
        }
    }
    return scalar::CopyUntilAny(set, p, end, out);
}

template <std::size_t N>
inline std::array<std::size_t, N> CountEach(const ByteSet<N>& set, const char* p, const char* end) {
    const auto patterns = detail::MakePatterns(set);
    std::array<std::size_t, N> counts{};
    while (end - p >= 16) {
        // Per byte lane, up to 255 hits before the lanes are summed; a match
        // compares to -1, so subtracting it adds one.
        detail::Patterns<N> lanes;
        detail::ForEachIndex<N>([&](auto i) { lanes.Of[i] = _mm_setzero_si128(); });
        for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
            const __m128i block = detail::Load(p);
            detail::ForEachIndex<N>(
                [&](auto i) { lanes.Of[i] = _mm_sub_epi8(lanes.Of[i], _mm_cmpeq_epi8(block, patterns.Of[i])); });
        }
        detail::ForEachIndex<N>([&](auto i) {
            const __m128i sums = _mm_sad_epu8(lanes.Of[i], _mm_setzero_si128());
            counts[i] += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
        });
    }
    const auto tail = scalar::CountEach(set, p, end);
    for (std::size_t i = 0; i < N; ++i) counts[i] += tail[i];
    return counts;
}

// One replacement as one eight-byte store: up to seven bytes of padding
// past it are overwritten.
template <std::size_t N>
inline char* StoreReplacement(const typename ReplaceTable<N>::Padded& padded, char* out) {
    std::memcpy(out, padded.Bytes.data(), ReplaceTable<N>::Width);
    return out + padded.Length;
}

template <std::size_t N>
inline char* WriteReplaced(const ReplaceTable<N>& table, const char* p, const char* end, char* out) {
    return byte_scan::detail::WriteReplaced(
        table, p, end, out,
        [](const ByteSet<N>& set, const char* from, const char* to, char*& o) { return CopyUntilAny(set, from, to, o); },
        [](const typename ReplaceTable<N>::Padded& padded, char* o) { return StoreReplacement<N>(padded, o); });
}

inline const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
    for (; end - p >= 16; p += 16) {
        if (_mm_movemask_epi8(detail::Load(p)) != 0) break;
    }
    return scalar::SkipAscii(p, end);
}

inline const unsigned char* WidenAscii(const unsigned char* p, const unsigned char* end, char16_t*& out) {
    for (; end - p >= 16; p += 16, out += 16) {
        const __m128i block = detail::Load(p);
        if (_mm_movemask_epi8(block) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, _mm_setzero_si128()));
    }
    return scalar::WidenAscii(p, end, out);
}

inline std::size_t NarrowAscii(std::u16string_view units, std::size_t i, char*& out) {
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; units.size() - i >= 8; i += 8, out += 8) {
        const __m128i block = detail::Load(units.data() + i);
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(block, nonAscii), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
    }
    return scalar::NarrowAscii(units, i, out);
}

inline const unsigned char* MatchAscii(const unsigned char* p, const unsigned char* end, const char16_t*& u,
                                       const char16_t* uEnd) {
    for (; end - p >= 16 && uEnd - u >= 16; p += 16, u += 16) {
        const __m128i block = detail::Load(p);
        if (_mm_movemask_epi8(block) != 0) break;
        const __m128i low = _mm_cmpeq_epi16(_mm_unpacklo_epi8(block, _mm_setzero_si128()), detail::Load(u));
        const __m128i high = _mm_cmpeq_epi16(_mm_unpackhi_epi8(block, _mm_setzero_si128()), detail::Load(u + 8));
        if (_mm_movemask_epi8(_mm_and_si128(low, high)) != 0xFFFF) break;
    }
    return scalar::MatchAscii(p, end, u, uEnd);
}

}  // namespace simd
#endif

// The twin the core runs.
#if BRHTML_SCAN_SIMD
namespace active = simd;
#else
namespace active = scalar;
#endif

using active::CopyUntilAny;
using active::CountEach;
using active::FindAny;
using active::MatchAscii;
using active::NarrowAscii;
using active::SkipAscii;
using active::WidenAscii;
using active::WriteReplaced;

}  // namespace brhtml::byte_scan
