#pragma once
// The loops under br_conv and the Unicode conversions, each in two twins: a
// scalar one, always built, and one that moves sixteen bytes at a step with
// SSE2 (which every x86-64 has), built unless the CMake option BRHTML_SIMD is
// off. The core calls the names of byte_scan itself, which are the SIMD twins
// where those are built and the scalar ones elsewhere; the tests call both
// twins by name.
//
// The loops that find, copy, count and replace run on code units of either
// kind: bytes (char) or UTF-16 code units (char16_t), a text's unit type
// throughout. A set or a table names byte values; a code unit matches a value
// when it equals it, so a unit above 0xFF matches none (0x0A3C is not '<').
//
// What the twins guarantee, and the rules their callers keep:
//
// - Same result. Both twins of a function return the same pointer or index
//   and leave the same units in the output up to the end they report, on
//   any input. A change to one twin is a change to both.
// - Reads. No twin reads outside [p, end) (or outside the code units it is
//   given): a block is loaded only when a whole block is left (the last
//   units of WriteReplaced are copied into a buffer of its own first).
//   Loads and stores are unaligned; no pointer needs any alignment.
// - Writes past the end. CopyUntilAny and WriteReplaced may overwrite up to
//   WriteRoom code units of the output's type past the end they report
//   (two blocks of the input, or a replacement padded to Width units):
//   their output must have that room, thirty-two units past the end in
//   either unit type. What lies there afterwards is not part of the
//   result. WidenAscii and NarrowAscii write exactly the units they report.
// - In place, the writer never overtakes the reader. WriteReplaced may
//   write into the buffer it reads, as br_conv's in-place conversions do,
//   provided out stays at least WriteRoom units before the unread input at
//   every step. A caller ensures it by starting the input WriteRoom units
//   plus every unit the replacements add (before any they remove) after
//   out: the gap shrinks by what each replacement adds and never below
//   WriteRoom.
// - Utf16Length and Wtf8ToUtf16 step identically: the first counts the code
//   units that the second writes into memory of exactly that size, so the
//   two must take the same bytes as one step. Their ASCII runs end at the
//   same byte because SkipAscii and WidenAscii both stop at the first byte
//   of 0x80 or above (never at a block's end, in either twin); every other
//   step both take with StartsPlainThreeBytes and SequenceLength.
// - Wtf8Length counts what Utf16ToWtf8 writes: a surrogate pair is one
//   four-byte character wherever it falls, also across two blocks; an
//   unpaired surrogate takes three bytes.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/utf16.h"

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

// The code units the loops run on.
template <class Char>
concept CodeUnit = std::is_same_v<Char, char> || std::is_same_v<Char, char16_t>;

// A code unit's value: a byte as unsigned, a UTF-16 unit as it is.
template <CodeUnit Char>
constexpr unsigned ValueOf(Char c) {
    if constexpr (std::is_same_v<Char, char>) {
        return static_cast<unsigned char>(c);
    } else {
        return c;
    }
}

// The code units of the output's type past its end that CopyUntilAny and
// WriteReplaced may overwrite, and the least distance in units between their
// output and their unread input in one buffer.
inline constexpr std::size_t WriteRoom = 32;

struct Replacement {
    unsigned char Byte;
    std::string_view With;  // ASCII: one code unit per byte in a UTF-16 text
};

// A table of replacements with what writing it fast takes: its bytes as a
// set, and for each byte value its replacement in code units of Char padded
// to Width units, so that a replacement can be one store of Width units
// (WriteRoom covers the padding). No replacement may be longer than Width.
template <std::size_t N, CodeUnit Char = char>
class ReplaceTable {
public:
    static constexpr std::size_t Width = 8;

    struct Padded {
        std::array<Char, Width> Units{};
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
            for (std::size_t j = 0; j < r.With.size(); ++j) {
                padded.Units[j] = static_cast<Char>(static_cast<unsigned char>(r.With[j]));
            }
        }
    }

    const std::array<Replacement, N>& Replacements() const { return replacements_; }
    const ByteSet<N>& Bytes() const { return bytes_; }
    // A unit above 0xFF is never replaced.
    const Padded& Of(Char c) const {
        const unsigned value = ValueOf(c);
        return value < byByte_.size() ? byByte_[value] : kept_;
    }

private:
    static_assert(Width <= WriteRoom);

    std::array<Replacement, N> replacements_;
    ByteSet<N> bytes_{};
    std::array<Padded, 256> byByte_{};
    Padded kept_{};
};

namespace detail {

template <std::size_t N, CodeUnit Char>
inline bool Holds(const ByteSet<N>& set, Char c) {
    for (unsigned char b : set) {
        if (b == ValueOf(c)) return true;
    }
    return false;
}

// The loop of WriteReplaced, with a twin's copy and store.
template <std::size_t N, CodeUnit Char, class CopyUntil, class Store>
inline Char* WriteReplaced(const ReplaceTable<N, Char>& table, const Char* p, const Char* end, Char* out,
                           CopyUntil copyUntil, Store store) {
    while ((p = copyUntil(table.Bytes(), p, end, out)) != end) {
        // Replaced units side by side, as a line break's CR and LF, are
        // written without going back to the scan.
        do {
            out = store(table.Of(*p), out);
        } while (++p != end && table.Of(*p).Replaced);
    }
    return out;
}

}  // namespace detail

namespace scalar {

// The first unit of the set in [p, end), or end.
template <std::size_t N, CodeUnit Char>
inline const Char* FindAny(const ByteSet<N>& set, const Char* p, const Char* end) {
    while (p != end && !detail::Holds(set, *p)) ++p;
    return p;
}

// Copies the units of [p, end) before the first unit of the set to out,
// moves out past them and returns that unit's place, or end.
template <std::size_t N, CodeUnit Char>
inline const Char* CopyUntilAny(const ByteSet<N>& set, const Char* p, const Char* end, Char*& out) {
    for (; p != end && !detail::Holds(set, *p); ++p, ++out) *out = *p;
    return p;
}

// How often each value of the set occurs in [p, end), in the set's order.
template <std::size_t N, CodeUnit Char>
inline std::array<std::size_t, N> CountEach(const ByteSet<N>& set, const Char* p, const Char* end) {
    std::array<std::size_t, N> counts{};
    for (; p != end; ++p) {
        for (std::size_t i = 0; i < N; ++i) counts[i] += ValueOf(*p) == set[i];
    }
    return counts;
}

// One replacement at out, exactly its units; returns the end.
template <std::size_t N, CodeUnit Char>
inline Char* StoreReplacement(const typename ReplaceTable<N, Char>::Padded& padded, Char* out) {
    std::memcpy(out, padded.Units.data(), padded.Length * sizeof(Char));
    return out + padded.Length;
}

// Writes [p, end) with every unit of the table replaced from out on, front
// to back, and returns the end of what it wrote.
template <std::size_t N, CodeUnit Char>
inline Char* WriteReplaced(const ReplaceTable<N, Char>& table, const Char* p, const Char* end, Char* out) {
    return detail::WriteReplaced(
        table, p, end, out,
        [](const ByteSet<N>& set, const Char* from, const Char* to, Char*& o) {
            return CopyUntilAny(set, from, to, o);
        },
        [](const typename ReplaceTable<N, Char>::Padded& padded, Char* o) {
            return StoreReplacement<N, Char>(padded, o);
        });
}

// The bytes of the WTF-8 form of [p, end): one for a unit below 0x80, two
// below 0x800, three above; four for a high surrogate and the low one right
// after it together.
inline std::size_t Wtf8Length(const char16_t* p, const char16_t* end) {
    return utf16::Wtf8Length(p, static_cast<std::size_t>(end - p));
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

// The same from the end back: the bytes of [begin, p) below 0x80 that equal
// the code units before u, back to uBegin, one to one: moves u back over
// the units matched and returns the place of the first byte matched, or p.
inline const unsigned char* MatchAsciiBack(const unsigned char* begin, const unsigned char* p, const char16_t* uBegin,
                                           const char16_t*& u) {
    for (; p != begin && u != uBegin && p[-1] < 0x80 && u[-1] == p[-1]; --p, --u) {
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
    // clang-format off
    [&]<std::size_t... I>(std::index_sequence<I...>) { (f(std::integral_constant<std::size_t, I>{}), ...); }(
        std::make_index_sequence<N>{});
    // clang-format on
}

// Code units in a block of sixteen bytes.
template <CodeUnit Char>
inline constexpr std::size_t BlockUnits = 16 / sizeof(Char);

// Each lane -1 where the units are equal, 0 elsewhere.
template <CodeUnit Char>
inline __m128i Equal(__m128i a, __m128i b) {
    if constexpr (std::is_same_v<Char, char>) {
        return _mm_cmpeq_epi8(a, b);
    } else {
        return _mm_cmpeq_epi16(a, b);
    }
}

template <CodeUnit Char, std::size_t N>
inline Patterns<N> MakePatterns(const ByteSet<N>& set) {
    Patterns<N> patterns;
    ForEachIndex<N>([&](auto i) {
        if constexpr (std::is_same_v<Char, char>) {
            patterns.Of[i] = _mm_set1_epi8(static_cast<char>(set[i]));
        } else {
            patterns.Of[i] = _mm_set1_epi16(static_cast<short>(set[i]));
        }
    });
    return patterns;
}

// One bit for each byte of the block that belongs to a unit in the set:
// one per unit for bytes, two per unit for UTF-16.
template <CodeUnit Char, std::size_t N>
inline __m128i Hits(const Patterns<N>& patterns, __m128i block) {
    __m128i hits = _mm_setzero_si128();
    ForEachIndex<N>([&](auto i) { hits = _mm_or_si128(hits, Equal<Char>(block, patterns.Of[i])); });
    return hits;
}

template <CodeUnit Char, std::size_t N>
inline int HitMask(const Patterns<N>& patterns, __m128i block) {
    return _mm_movemask_epi8(Hits<Char>(patterns, block));
}

// The units before the first hit of a mask that has one.
template <CodeUnit Char>
inline std::size_t UnitsBefore(int mask) {
    return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))) / sizeof(Char);
}

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The sum of a vector's lanes, taken as counts: bytes up to 255, UTF-16
// lanes as signed 16-bit values.
template <CodeUnit Char>
inline std::int64_t LaneSum(__m128i lanes) {
    // Into the low 32 bits of each 64-bit half.
    __m128i sums;
    if constexpr (std::is_same_v<Char, char>) {
        sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    } else {
        const __m128i pairs = _mm_madd_epi16(lanes, _mm_set1_epi16(1));
        sums = _mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32));
    }
    return static_cast<std::int64_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::int64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// The loops test code units in lanes: a block of bytes in byte lanes, a
// block of UTF-16 units in lanes of their own, or (Lanes char on UTF-16)
// two blocks of UTF-16 units narrowed into byte lanes with signed
// saturation, which keeps every unit below 0x7F and makes every other one
// a byte of 0x7F or above: a set whose values all lie below 0x7F (Narrows)
// matches such a lane exactly where it matches the unit, and half the
// compares test as many units.
template <std::size_t N>
inline bool Narrows(const ByteSet<N>& set) {
    for (unsigned char b : set) {
        if (b >= 0x7F) return false;
    }
    return true;
}

// Code units in one vector of lanes.
template <CodeUnit Lanes>
inline constexpr std::size_t LaneUnits = 16 / sizeof(Lanes);

template <CodeUnit Lanes, CodeUnit Char>
inline __m128i LanesAt(const Char* p) {
    if constexpr (sizeof(Lanes) == sizeof(Char)) {
        return Load(p);
    } else {
        return _mm_packs_epi16(Load(p), Load(p + BlockUnits<Char>));
    }
}

// FindAny in lanes.
template <CodeUnit Lanes, std::size_t N, CodeUnit Char>
[[gnu::always_inline]] inline const Char* FindIn(const ByteSet<N>& set, const Char* p, const Char* end) {
    constexpr auto step = static_cast<std::ptrdiff_t>(LaneUnits<Lanes>);
    const auto patterns = MakePatterns<Lanes>(set);
    for (; end - p >= 4 * step; p += 4 * step) {
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(Hits<Lanes>(patterns, LanesAt<Lanes>(p)), Hits<Lanes>(patterns, LanesAt<Lanes>(p + step))),
            _mm_or_si128(Hits<Lanes>(patterns, LanesAt<Lanes>(p + 2 * step)),
                         Hits<Lanes>(patterns, LanesAt<Lanes>(p + 3 * step))));
        if (_mm_movemask_epi8(hits) != 0) break;
    }
    for (; end - p >= step; p += step) {
        const int mask = HitMask<Lanes>(patterns, LanesAt<Lanes>(p));
        if (mask != 0) return p + UnitsBefore<Lanes>(mask);
    }
    return scalar::FindAny(set, p, end);
}

}  // namespace detail

// Four vectors a turn are tested together while four are left; the vector
// that holds the first hit is then found one at a time. Inlined like the
// shorter loop before it: GCC 12 takes a call with the pointers of a short
// string for a read of its unset bytes.
template <std::size_t N, CodeUnit Char>
[[gnu::always_inline]] inline const Char* FindAny(const ByteSet<N>& set, const Char* p, const Char* end) {
    if constexpr (std::is_same_v<Char, char16_t>) {
        if (detail::Narrows(set)) return detail::FindIn<char>(set, p, end);
    }
    return detail::FindIn<Char>(set, p, end);
}

// A whole block is stored before it is tested: up to a block past the copy
// is overwritten.
template <std::size_t N, CodeUnit Char>
inline const Char* CopyUntilAny(const ByteSet<N>& set, const Char* p, const Char* end, Char*& out) {
    constexpr auto step = static_cast<std::ptrdiff_t>(detail::BlockUnits<Char>);
    const auto patterns = detail::MakePatterns<Char>(set);
    for (; end - p >= step; p += step, out += step) {
        const __m128i block = detail::Load(p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const int mask = detail::HitMask<Char>(patterns, block);
        if (mask != 0) {
            const std::size_t before = detail::UnitsBefore<Char>(mask);
            out += before;
            return p + before;
        }
    }
    return scalar::CopyUntilAny(set, p, end, out);
}

namespace detail {

// CountEach in lanes.
template <CodeUnit Lanes, std::size_t N, CodeUnit Char>
inline std::array<std::size_t, N> CountIn(const ByteSet<N>& set, const Char* p, const Char* end) {
    constexpr auto step = static_cast<std::ptrdiff_t>(LaneUnits<Lanes>);
    // Per lane, up to 255 hits in a byte and 32767 in a UTF-16 unit (summed
    // as signed) before the lanes are summed.
    constexpr int rounds = std::is_same_v<Lanes, char> ? 255 : 32767;
    const auto patterns = MakePatterns<Lanes>(set);
    std::array<std::size_t, N> counts{};
    while (end - p >= step) {
        // A match compares to -1, so subtracting it adds one. The vectors of
        // a round are known before it, so that its loops have one end each:
        // four a turn, which the compiler keeps in registers, then the rest
        // one by one.
        Patterns<N> lanes;
        ForEachIndex<N>([&](auto i) { lanes.Of[i] = _mm_setzero_si128(); });
        const auto count = [&](const Char* at) {
            const __m128i block = LanesAt<Lanes>(at);
            ForEachIndex<N>([&](auto i) {
                const __m128i hit = Equal<Lanes>(block, patterns.Of[i]);
                if constexpr (std::is_same_v<Lanes, char>) {
                    lanes.Of[i] = _mm_sub_epi8(lanes.Of[i], hit);
                } else {
                    lanes.Of[i] = _mm_sub_epi16(lanes.Of[i], hit);
                }
            });
        };
        const std::ptrdiff_t blocks = std::min<std::ptrdiff_t>(rounds, (end - p) / step);
        const Char* const roundEnd = p + blocks * step;
        for (const Char* const fours = p + blocks / 4 * 4 * step; p != fours; p += 4 * step) {
            ForEachIndex<4>([&](auto k) { count(p + k * step); });
        }
        for (; p != roundEnd; p += step) count(p);
        ForEachIndex<N>([&](auto i) { counts[i] += static_cast<std::size_t>(LaneSum<Lanes>(lanes.Of[i])); });
    }
    const auto tail = scalar::CountEach(set, p, end);
    for (std::size_t i = 0; i < N; ++i) counts[i] += tail[i];
    return counts;
}

}  // namespace detail

template <std::size_t N, CodeUnit Char>
inline std::array<std::size_t, N> CountEach(const ByteSet<N>& set, const Char* p, const Char* end) {
    if constexpr (std::is_same_v<Char, char16_t>) {
        if (detail::Narrows(set)) return detail::CountIn<char>(set, p, end);
    }
    return detail::CountIn<Char>(set, p, end);
}

namespace detail {

// Code units in a step of WriteReplaced: two blocks.
template <CodeUnit Char>
inline constexpr std::size_t PairUnits = 2 * BlockUnits<Char>;

// Writes the first `units` units of the two blocks at p (all of them but at
// a text's end) with every unit of the table replaced, from out on, and
// returns the end. Both blocks are stored whole first; after each replaced
// unit the rest of the two blocks is stored again behind its replacement,
// loaded from the unit after it. So up to two blocks past p + units are
// read, and every store ends within PairUnits units past the end returned.
// The first replaced unit is written without a branch (a bit past the
// units stands for it when there is none, and then adds nothing): most
// pairs of blocks of a text hold one or none, and a branch on how many
// would be mispredicted at every other pair.
template <CodeUnit Lanes, std::size_t N, CodeUnit Char>
[[gnu::always_inline]] inline Char* WritePair(const ReplaceTable<N, Char>& table, const Patterns<N>& patterns,
                                              const Char* p, std::size_t units, Char* out) {
    constexpr std::size_t half = BlockUnits<Char>;
    const __m128i low = Load(p);
    const __m128i high = Load(p + half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half), high);
    // Bits of the mask: one for a byte lane, two for a UTF-16 one.
    const std::uint64_t counted = (std::uint64_t{1} << (units * sizeof(Lanes))) - 1;
    std::uint64_t mask;
    if constexpr (sizeof(Lanes) == sizeof(Char)) {
        mask = static_cast<std::uint64_t>(static_cast<unsigned>(HitMask<Lanes>(patterns, low))) |
               static_cast<std::uint64_t>(static_cast<unsigned>(HitMask<Lanes>(patterns, high))) << 16;
    } else {
        mask = static_cast<unsigned>(HitMask<Lanes>(patterns, _mm_packs_epi16(low, high)));
    }
    mask &= counted;
    std::size_t done = 0;  // units of the pair at out and before
    const auto replace = [&](std::size_t at, std::size_t hit) {
        const auto& padded = table.Of(p[at]);
        out += at - done;
        // One store of Width units: the padding past the replacement is
        // overwritten next.
        std::memcpy(out, padded.Units.data(), ReplaceTable<N, Char>::Width * sizeof(Char));
        out += static_cast<std::size_t>(padded.Length) & (0 - hit);
        done = at + hit;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Load(p + done));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half), Load(p + done + half));
        for (std::size_t bit = 0; bit < sizeof(Lanes); ++bit) mask &= mask - 1;
    };
    const std::size_t first = static_cast<std::size_t>(std::countr_zero(mask | (counted + 1))) / sizeof(Lanes);
    replace(first, first < units ? 1 : 0);
    while (mask != 0) replace(static_cast<std::size_t>(std::countr_zero(mask)) / sizeof(Lanes), 1);
    return out + (units - done);
}

// WriteReplaced in lanes: two blocks a step (WritePair), taken while two
// steps are left, so that every load lies in [p, end). The last units are
// copied first into a buffer with room for those loads, and written from
// there the same way. In place each store ends before the unread input, as
// the gap never falls below WriteRoom, which holds a pair of blocks.
template <CodeUnit Lanes, std::size_t N, CodeUnit Char>
inline Char* WriteIn(const ReplaceTable<N, Char>& table, const Char* p, const Char* end, Char* out) {
    constexpr std::size_t pair = PairUnits<Char>;
    static_assert(pair <= WriteRoom);
    const auto patterns = MakePatterns<Lanes>(table.Bytes());
    for (; static_cast<std::size_t>(end - p) >= 2 * pair; p += pair)
        out = WritePair<Lanes>(table, patterns, p, pair, out);
    // Fewer than two steps' units; the loads of the last step reach two
    // steps past its start.
    Char last[3 * pair] = {};
    const auto left = static_cast<std::size_t>(end - p);
    std::memcpy(last, p, left * sizeof(Char));
    for (std::size_t at = 0; at < left; at += pair)
        out = WritePair<Lanes>(table, patterns, last + at, std::min(pair, left - at), out);
    return out;
}

}  // namespace detail

template <std::size_t N, CodeUnit Char>
inline Char* WriteReplaced(const ReplaceTable<N, Char>& table, const Char* p, const Char* end, Char* out) {
    if constexpr (std::is_same_v<Char, char16_t>) {
        if (detail::Narrows(table.Bytes())) return detail::WriteIn<char>(table, p, end, out);
    }
    return detail::WriteIn<Char>(table, p, end, out);
}

inline std::size_t Wtf8Length(const char16_t* p, const char16_t* end) {
    // Three bytes a unit, less one for each unit below 0x800 and one more
    // for each below 0x80, less two for each high surrogate that the next
    // unit pairs. The next units are loaded one unit on, so a block is taken
    // while nine units are left. Each round takes at most two from a lane
    // (a paired high surrogate is not below 0x800).
    const std::size_t units = static_cast<std::size_t>(end - p);
    const __m128i above7F = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i above7FF = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i low = _mm_set1_epi16(static_cast<short>(0xDC00));
    const __m128i zero = _mm_setzero_si128();
    std::int64_t less = 0;
    while (end - p >= 9) {
        __m128i lanes = zero;  // each lane counts down
        for (int round = 0; round < 8191 && end - p >= 9; ++round, p += 8) {
            const __m128i block = detail::Load(p);
            const __m128i next = detail::Load(p + 1);
            const __m128i below800 = _mm_cmpeq_epi16(_mm_and_si128(block, above7FF), zero);
            const __m128i below80 = _mm_cmpeq_epi16(_mm_and_si128(block, above7F), zero);
            const __m128i pair = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(block, surrogateBits), high),
                                               _mm_cmpeq_epi16(_mm_and_si128(next, surrogateBits), low));
            lanes = _mm_add_epi16(lanes, _mm_add_epi16(_mm_add_epi16(below800, below80), _mm_add_epi16(pair, pair)));
        }
        less -= detail::LaneSum<char16_t>(lanes);
    }
    const std::size_t blocks = units - static_cast<std::size_t>(end - p);
    return 3 * blocks - static_cast<std::size_t>(less) + scalar::Wtf8Length(p, end);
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

inline const unsigned char* MatchAsciiBack(const unsigned char* begin, const unsigned char* p, const char16_t* uBegin,
                                           const char16_t*& u) {
    for (; p - begin >= 16 && u - uBegin >= 16; p -= 16, u -= 16) {
        const __m128i block = detail::Load(p - 16);
        if (_mm_movemask_epi8(block) != 0) break;
        const __m128i low = _mm_cmpeq_epi16(_mm_unpacklo_epi8(block, _mm_setzero_si128()), detail::Load(u - 16));
        const __m128i high = _mm_cmpeq_epi16(_mm_unpackhi_epi8(block, _mm_setzero_si128()), detail::Load(u - 8));
        if (_mm_movemask_epi8(_mm_and_si128(low, high)) != 0xFFFF) break;
    }
    return scalar::MatchAsciiBack(begin, p, uBegin, u);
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
using active::MatchAsciiBack;
using active::NarrowAscii;
using active::SkipAscii;
using active::WidenAscii;
using active::WriteReplaced;
using active::Wtf8Length;

// The units of a text before its first NUL (all of them when it holds
// none), where a text ends for every reader of it.
template <class Char>
std::basic_string_view<Char> BeforeNul(std::basic_string_view<Char> text) {
    constexpr ByteSet<1> nul{0};
    const Char* const end = FindAny(nul, text.data(), text.data() + text.size());
    return text.substr(0, static_cast<std::size_t>(end - text.data()));
}

}  // namespace brhtml::byte_scan
