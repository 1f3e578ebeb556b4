// Each twin of core/byte_scan.h that this build has, against plain loops:
// the scalar twin always, the SIMD twin where it is built, so that there
// both are held to the same results on the same inputs. The inputs are
// texts of bytes and of UTF-16 code units of every length up to 64, past
// the longest vector by more than a block, with the bytes or units that stop
// a loop at every position. Each text is handed over as the front of a
// longer buffer whose units past the view's end would change the result of
// a twin that read them (a stop, a special, the low half of a pair, more
// ASCII), so that a read past the end shows as a wrong result.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/br_conv_engine.h"
#include "core/byte_scan.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;
using test::Units;
namespace bs = byte_scan;

// The twins by name, for typed tests.
struct Scalar {
    static constexpr const char* Name = "scalar";
    template <std::size_t N, class Char>
    static const Char* FindAny(const bs::ByteSet<N>& set, const Char* p, const Char* end) {
        return bs::scalar::FindAny(set, p, end);
    }
    template <std::size_t N, class Char>
    static const Char* CopyUntilAny(const bs::ByteSet<N>& set, const Char* p, const Char* end, Char*& out) {
        return bs::scalar::CopyUntilAny(set, p, end, out);
    }
    template <std::size_t N, class Char>
    static std::array<std::size_t, N> CountEach(const bs::ByteSet<N>& set, const Char* p, const Char* end) {
        return bs::scalar::CountEach(set, p, end);
    }
    template <std::size_t N, class Char>
    static Char* WriteReplaced(const bs::ReplaceTable<N, Char>& table, const Char* p, const Char* end, Char* out) {
        return bs::scalar::WriteReplaced(table, p, end, out);
    }
    static std::size_t Wtf8Length(const char16_t* p, const char16_t* end) { return bs::scalar::Wtf8Length(p, end); }
    static const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
        return bs::scalar::SkipAscii(p, end);
    }
    static const unsigned char* WidenAscii(const unsigned char* p, const unsigned char* end, char16_t*& out) {
        return bs::scalar::WidenAscii(p, end, out);
    }
    static std::size_t NarrowAscii(std::u16string_view units, std::size_t i, char*& out) {
        return bs::scalar::NarrowAscii(units, i, out);
    }
    static const unsigned char* MatchAscii(const unsigned char* p, const unsigned char* end, const char16_t*& u,
                                           const char16_t* uEnd) {
        return bs::scalar::MatchAscii(p, end, u, uEnd);
    }
    static const unsigned char* MatchAsciiBack(const unsigned char* begin, const unsigned char* p,
                                               const char16_t* uBegin, const char16_t*& u) {
        return bs::scalar::MatchAsciiBack(begin, p, uBegin, u);
    }
};

#if BRHTML_SCAN_SIMD
struct Simd {
    static constexpr const char* Name = "simd";
    template <std::size_t N, class Char>
    static const Char* FindAny(const bs::ByteSet<N>& set, const Char* p, const Char* end) {
        return bs::simd::FindAny(set, p, end);
    }
    template <std::size_t N, class Char>
    static const Char* CopyUntilAny(const bs::ByteSet<N>& set, const Char* p, const Char* end, Char*& out) {
        return bs::simd::CopyUntilAny(set, p, end, out);
    }
    template <std::size_t N, class Char>
    static std::array<std::size_t, N> CountEach(const bs::ByteSet<N>& set, const Char* p, const Char* end) {
        return bs::simd::CountEach(set, p, end);
    }
    template <std::size_t N, class Char>
    static Char* WriteReplaced(const bs::ReplaceTable<N, Char>& table, const Char* p, const Char* end, Char* out) {
        return bs::simd::WriteReplaced(table, p, end, out);
    }
    static std::size_t Wtf8Length(const char16_t* p, const char16_t* end) { return bs::simd::Wtf8Length(p, end); }
    static const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
        return bs::simd::SkipAscii(p, end);
    }
    static const unsigned char* WidenAscii(const unsigned char* p, const unsigned char* end, char16_t*& out) {
        return bs::simd::WidenAscii(p, end, out);
    }
    static std::size_t NarrowAscii(std::u16string_view units, std::size_t i, char*& out) {
        return bs::simd::NarrowAscii(units, i, out);
    }
    static const unsigned char* MatchAscii(const unsigned char* p, const unsigned char* end, const char16_t*& u,
                                           const char16_t* uEnd) {
        return bs::simd::MatchAscii(p, end, u, uEnd);
    }
    static const unsigned char* MatchAsciiBack(const unsigned char* begin, const unsigned char* p,
                                               const char16_t* uBegin, const char16_t*& u) {
        return bs::simd::MatchAsciiBack(begin, p, uBegin, u);
    }
};
using Twins = ::testing::Types<Scalar, Simd>;
#else
// Built without SIMD: the scalar twin alone, which the core runs here.
using Twins = ::testing::Types<Scalar>;
#endif

struct TwinNames {
    template <class Twin>
    static std::string GetName(int) {
        return Twin::Name;
    }
};

template <class Twin>
class ByteScan : public ::testing::Test {};
TYPED_TEST_SUITE(ByteScan, Twins, TwinNames);

constexpr std::size_t MaxLength = 64;

// Texts of every length up to MaxLength: filler alone, and with each stop
// value at every position, alone and again at the text's end. The filler
// runs through every value that is no stop value, so that a byte taken as
// signed or a lane compared wrongly shows.
template <class String>
std::vector<String> TextsStoppedBy(const std::vector<typename String::value_type>& stops,
                                   typename String::value_type (*filler)(std::size_t)) {
    std::vector<String> texts;
    for (std::size_t length = 0; length <= MaxLength; ++length) {
        String plain;
        for (std::size_t i = 0; i < length; ++i) plain += filler(i);
        texts.push_back(plain);
        for (std::size_t at = 0; at < length; ++at) {
            for (auto stop : stops) {
                String text = plain;
                text[at] = stop;
                texts.push_back(text);
                text[length - 1] = stops.front();
                texts.push_back(text);
            }
        }
    }
    return texts;
}

// The table br_conv escapes and converts line breaks with, and the units it
// replaces, in its order.
using br_conv::detail::EntitiesAndLineBreaks;
template <class Char>
const bs::ReplaceTable<EntitiesAndLineBreaks.size(), Char> Table(EntitiesAndLineBreaks);

template <class Char>
std::basic_string<Char> SpecialUnits() {
    std::basic_string<Char> units;
    for (const bs::Replacement& r : EntitiesAndLineBreaks) units += static_cast<Char>(r.Byte);
    return units;
}

// Where the table's counts hold the byte's.
std::size_t CountOf(char byte) { return SpecialUnits<char>().find(byte); }

// Every byte value but those of the entities and line breaks, in an order
// that puts high and low bytes side by side.
char NotSpecial(std::size_t i) {
    for (auto value = static_cast<unsigned char>(i * 37 + 11);; ++value) {
        if (SpecialUnits<char>().find(static_cast<char>(value)) == std::string::npos) return static_cast<char>(value);
    }
}

char NotNul(std::size_t i) { return static_cast<char>(i * 37 % 255 + 1); }

// UTF-16 units that hold a special byte or a NUL in one of their two bytes
// without being one: a unit compared by its low or high byte alone, or one
// lane of a pair of bytes, shows among them.
constexpr char16_t LookAlikes[] = {
    0x0A3C,  // low byte '<', high byte LF
    0x3C00,  // high byte '<', low byte NUL
    0x2200,  // high byte '"'
    0xFF22,  // low byte '"'; FULLWIDTH B
    0x0126,  // low byte '&'
    0x0D0A,  // CR and LF in one unit
    0x0100,  // low byte NUL
    0xD83D,  // a high surrogate
    0xDE00,  // a low surrogate
    0x3E3E,  // both bytes '>'
    0xFFFF,
};

// Units beside them that run through every value in steps.
char16_t UnitNot(std::size_t i, std::u16string_view excluded) {
    if (i % 2 == 0) return LookAlikes[i / 2 % std::size(LookAlikes)];
    for (auto value = static_cast<char16_t>(i * 4099 + 17);; ++value) {
        if (excluded.find(value) == std::u16string_view::npos) return value;
    }
}

char16_t NotSpecialUnit(std::size_t i) { return UnitNot(i, SpecialUnits<char16_t>()); }
char16_t NotNulUnit(std::size_t i) { return UnitNot(i, std::u16string_view(u"\0", 1)); }

constexpr bs::ByteSet<1> NulSet{0};

template <class Char>
std::vector<Char> Stops() {
    const std::basic_string<Char> units = SpecialUnits<Char>();
    return {units.begin(), units.end()};
}

// The texts of either unit type that stop a loop on a special or a NUL.
template <class String>
struct Texts;

template <>
struct Texts<std::string> {
    static const std::vector<std::string>& Special() {
        static const auto texts = TextsStoppedBy<std::string>(Stops<char>(), NotSpecial);
        return texts;
    }
    static const std::vector<std::string>& Nul() {
        static const auto texts = TextsStoppedBy<std::string>({'\0'}, NotNul);
        return texts;
    }
};

template <>
struct Texts<std::u16string> {
    static const std::vector<std::u16string>& Special() {
        static const auto texts = TextsStoppedBy<std::u16string>(Stops<char16_t>(), NotSpecialUnit);
        return texts;
    }
    static const std::vector<std::u16string>& Nul() {
        static const auto texts = TextsStoppedBy<std::u16string>({u'\0'}, NotNulUnit);
        return texts;
    }
};

std::string Shown(const std::string& text) { return Hex(text); }
std::string Shown(const std::u16string& text) { return Units(text); }

// The text at the front of a buffer that goes on past it with two blocks
// and more of one unit. A twin given the text's view as [data, data + size)
// must not read that unit, which is chosen to change what it returns.
constexpr std::size_t BeyondUnits = 40;

template <class String>
String Followed(const String& text, typename String::value_type beyond) {
    return text + String(BeyondUnits, beyond);
}

// The filler byte or unit that marks memory a twin must not write.
template <class Char>
constexpr Char Untouched = static_cast<Char>(0x5A);

template <class Twin, class String, std::size_t N>
void CheckFindAndCopy(const bs::ByteSet<N>& set, const std::vector<String>& texts) {
    using Char = typename String::value_type;
    String setUnits;
    for (unsigned char b : set) setUnits += static_cast<Char>(b);
    for (const String& text : texts) {
        SCOPED_TRACE(Shown(text));
        const std::size_t expected = std::min(text.find_first_of(setUnits), text.size());
        // Past the end: a unit of the set, which a read there would find and
        // count.
        const String buffer = Followed(text, static_cast<Char>(set[0]));
        const Char* const begin = buffer.data();
        const Char* const end = begin + text.size();
        EXPECT_EQ(Twin::FindAny(set, begin, end) - begin, static_cast<std::ptrdiff_t>(expected));

        // The copy may overwrite WriteRoom units past its end, and no more.
        String out(text.size() + 2 * bs::WriteRoom, Untouched<Char>);
        Char* o = out.data();
        EXPECT_EQ(Twin::CopyUntilAny(set, begin, end, o) - begin, static_cast<std::ptrdiff_t>(expected));
        EXPECT_EQ(o - out.data(), static_cast<std::ptrdiff_t>(expected));
        EXPECT_EQ(Shown(out.substr(0, expected)), Shown(text.substr(0, expected)));
        EXPECT_EQ(out.substr(expected + bs::WriteRoom),
                  String(text.size() + bs::WriteRoom - expected, Untouched<Char>));

        const auto counts = Twin::CountEach(set, begin, end);
        for (std::size_t i = 0; i < N; ++i) {
            const auto expectedCount = std::count(text.begin(), text.end(), static_cast<Char>(set[i]));
            EXPECT_EQ(counts[i], static_cast<std::size_t>(expectedCount));
        }
    }
}

TYPED_TEST(ByteScan, FindCopyAndCountStopAtEveryPosition) {
    CheckFindAndCopy<TypeParam>(Table<char>.Bytes(), Texts<std::string>::Special());
    CheckFindAndCopy<TypeParam>(NulSet, Texts<std::string>::Nul());
}

TYPED_TEST(ByteScan, FindCopyAndCountStopAtEveryUnit) {
    CheckFindAndCopy<TypeParam>(Table<char16_t>.Bytes(), Texts<std::u16string>::Special());
    CheckFindAndCopy<TypeParam>(NulSet, Texts<std::u16string>::Nul());
}

// A set with values from 0x7F up, and UTF-16 units that would look like
// them if they were narrowed to bytes (as the SIMD twin narrows units for
// sets below 0x7F): each is the unit of the same value alone.
constexpr bs::ByteSet<3> HighSet{0x7F, 0xA2, 0xFF};
// 0x7F the only value from 0x7F up: every unit saturated to 0x7F would match it.
constexpr bs::ByteSet<2> DelSet{'<', 0x7F};

char16_t NarrowedLookAlike(std::size_t i) {
    // Saturated to 0x7F, to 0x80, or kept in its low byte.
    constexpr char16_t units[] = {0x0100, 0x7FFF, 0x8000, 0xFFA2, 0xFFFF, 0xFF7F, 0x017F, u'a'};
    return units[i % std::size(units)];
}

TYPED_TEST(ByteScan, FindCopyAndCountUnitsOfASetFrom0x7FUp) {
    CheckFindAndCopy<TypeParam>(HighSet, TextsStoppedBy<std::u16string>({0x7F, 0xA2, 0xFF}, NarrowedLookAlike));
    CheckFindAndCopy<TypeParam>(DelSet, TextsStoppedBy<std::u16string>({'<', 0x7F}, NarrowedLookAlike));
    // Long enough for a lane of UTF-16 units to wrap (at 32768, where the
    // sum is signed) unless it is emptied before; one lane sees a unit that
    // is no hit now and then.
    std::u16string text(8 * 32768 * 2 + 5, u'\xA2');
    for (std::size_t i = 0; i < text.size(); i += 8 * 7) text[i] = u'\xFFA2';
    const auto counts = TypeParam::CountEach(HighSet, text.data(), text.data() + text.size());
    EXPECT_EQ(counts[1], static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\xA2')));
    EXPECT_EQ(counts[0] + counts[2], 0u);
}

// A table of such values replaces only the units of those values.
constexpr std::array<bs::Replacement, 2> HighReplacements{{{0xA2, "<>"}, {0x7F, ""}}};

TYPED_TEST(ByteScan, WriteReplacedUnitsOfATableFrom0x7FUp) {
    const bs::ReplaceTable<2, char16_t> table(HighReplacements);
    std::u16string text, expected;
    for (std::size_t i = 0; i < 100; ++i) {
        const char16_t unit = i % 7 == 3 ? u'\xA2' : i % 11 == 5 ? u'\x7F' : NarrowedLookAlike(i);
        text += unit;
        if (unit == u'\xA2') {
            expected += u"<>";
        } else if (unit != u'\x7F') {
            expected += unit;
        }
    }
    std::u16string out(expected.size() + bs::WriteRoom, Untouched<char16_t>);
    const char16_t* const end = TypeParam::WriteReplaced(table, text.data(), text.data() + text.size(), out.data());
    EXPECT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(Shown(out.substr(0, expected.size())), Shown(expected));
}

// Long runs of one unit: a counter per lane must be emptied before it wraps
// (at 256 in a byte lane, 32768 in a UTF-16 lane, where the sum is signed).
// The line feeds fall in one lane, so the others see nothing but ampersands.
template <class Twin, class Char>
void CheckCountPastALaneOfHits(std::size_t lanes, std::size_t wrap) {
    for (std::size_t length : {lanes * (wrap - 1), lanes * wrap, lanes * wrap * 3 + 7}) {
        SCOPED_TRACE(length);
        std::basic_string<Char> text(length, Char('&'));
        for (std::size_t i = 0; i < length; i += lanes * 7) text[i] = Char('\n');
        const auto counts = Twin::CountEach(Table<Char>.Bytes(), text.data(), text.data() + text.size());
        const auto inText = [&](Char unit) {
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), unit));
        };
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const std::size_t expected = i == CountOf('&')    ? inText(Char('&'))
                                         : i == CountOf('\n') ? inText(Char('\n'))
                                                              : 0;
            EXPECT_EQ(counts[i], expected) << "count " << i;
        }
    }
}

TYPED_TEST(ByteScan, CountEachPastALaneOfHits) {
    CheckCountPastALaneOfHits<TypeParam, char>(16, 256);
    CheckCountPastALaneOfHits<TypeParam, char16_t>(8, 32768);
}

template <class String>
String Replaced(const String& text) {
    String out;
    for (auto c : text) {
        const auto* r = std::find_if(
            EntitiesAndLineBreaks.begin(), EntitiesAndLineBreaks.end(),
            [c](const bs::Replacement& x) { return x.Byte == static_cast<std::make_unsigned_t<decltype(c)>>(c); });
        if (r == EntitiesAndLineBreaks.end()) {
            out += c;
        } else {
            for (char w : r->With) out += static_cast<decltype(c)>(w);
        }
    }
    return out;
}

// Into a new buffer, and in place with the input placed as br_conv places
// it: WriteRoom plus every unit the replacements add after the output.
template <class Twin, class String>
void CheckWriteReplaced(std::vector<String> texts) {
    using Char = typename String::value_type;
    const auto& table = Table<Char>;
    // Runs that grow a lot before they shrink, and the reverse.
    texts.push_back(String(40, Char('\n')) + String(40, Char('\r')) + Char('x'));
    texts.push_back(String(40, Char('\r')) + String(40, Char('"')) + String(40, Char('\n')));
    for (const String& text : texts) {
        SCOPED_TRACE(Shown(text));
        const String expected = Replaced(text);

        // Past the end of the input, line feeds: each one read there would
        // write six units more.
        const String source = Followed(text, Char('\n'));
        String out(expected.size() + 2 * bs::WriteRoom, Untouched<Char>);
        const Char* end = Twin::WriteReplaced(table, source.data(), source.data() + text.size(), out.data());
        EXPECT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(Shown(out.substr(0, expected.size())), Shown(expected));
        EXPECT_EQ(out.substr(expected.size() + bs::WriteRoom), String(bs::WriteRoom, Untouched<Char>));

        std::size_t added = 0;
        for (Char c : text) {
            const std::size_t with = table.Of(c).Replaced ? table.Of(c).Length : 1;
            if (with > 1) added += with - 1;
        }
        // In place, with line feeds after the input as well; they stay.
        String buffer(text.size() + added + bs::WriteRoom, Untouched<Char>);
        buffer = Followed(buffer, Char('\n'));
        Char* const input = buffer.data() + added + bs::WriteRoom;
        std::copy(text.begin(), text.end(), input);
        end = Twin::WriteReplaced(table, input, input + text.size(), buffer.data());
        EXPECT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(Shown(buffer.substr(0, expected.size())), Shown(expected));
        EXPECT_EQ(Shown(buffer.substr(buffer.size() - BeyondUnits)), Shown(String(BeyondUnits, Char('\n'))));
    }
}

TYPED_TEST(ByteScan, WriteReplacedCopyAndInPlace) {
    CheckWriteReplaced<TypeParam>(Texts<std::string>::Special());
    CheckWriteReplaced<TypeParam>(Texts<std::u16string>::Special());
}

// A replacement as long as one store of Width units fits a table, one unit
// longer does not; one of Width units is written whole, as is a removal
// beside it.
constexpr std::array<bs::Replacement, 2> Longest{{{'x', "12345678"}, {'y', ""}}};
constexpr std::array<bs::Replacement, 1> TooLong{{{'x', "123456789"}}};

template <class Twin, class String>
void CheckLongestReplacement() {
    using Char = typename String::value_type;
    const bs::ReplaceTable<2, Char> table(Longest);
    const String text = {Char('a'), Char('x'), Char('y'), Char('b'), Char('x')};
    const String expected = {Char('a'), Char('1'), Char('2'), Char('3'), Char('4'), Char('5'),
                             Char('6'), Char('7'), Char('8'), Char('b'), Char('1'), Char('2'),
                             Char('3'), Char('4'), Char('5'), Char('6'), Char('7'), Char('8')};
    String out(expected.size() + bs::WriteRoom, Untouched<Char>);
    const Char* const end = Twin::WriteReplaced(table, text.data(), text.data() + text.size(), out.data());
    EXPECT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(Shown(out.substr(0, expected.size())), Shown(expected));
}

TYPED_TEST(ByteScan, ReplacementsUpToOneStoreLong) {
    EXPECT_TRUE(bs::ReplaceTable<2>::Fits(Longest));
    EXPECT_FALSE(bs::ReplaceTable<1>::Fits(TooLong));
    CheckLongestReplacement<TypeParam, std::string>();
    CheckLongestReplacement<TypeParam, std::u16string>();
}

// The WTF-8 length as Utf16ToWtf8 writes it: a pair taken as one step of
// four bytes and skipped, anything else by its value.
std::size_t PlainWtf8Length(const std::u16string& units) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            length += 4;
            ++i;
        } else {
            length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    return length;
}

// Units at each border of a length, and surrogates in every arrangement:
// a pair, a high one before another high one, a low one alone.
constexpr char16_t LengthBorders[] = {0x00,   0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800, 0xDBFF,
                                      0xDC00, 0xDFFF, 0xE000, 0xFFFF, 0xD83D, 0xDE00, 0x0A3C};

TYPED_TEST(ByteScan, Wtf8LengthCountsPairsAcrossBlocks) {
    std::vector<std::u16string> texts =
        TextsStoppedBy<std::u16string>({0xD83D, 0xDE00, 0x80, 0x800, 0x7F},
                                       [](std::size_t i) { return LengthBorders[i * 7 % std::size(LengthBorders)]; });
    // A pair at every place, its high unit ending a block and its low one
    // starting the next among them; a run of pairs and a run of high units.
    for (std::size_t at = 0; at + 1 < MaxLength; ++at) {
        std::u16string text(MaxLength, u'a');
        text[at] = 0xDBFF;
        text[at + 1] = 0xDC00;
        texts.push_back(text);
    }
    std::u16string pairs, highs;
    for (std::size_t i = 0; i < MaxLength; ++i) {
        pairs += static_cast<char16_t>(i % 2 == 0 ? 0xD800 : 0xDFFF);
        highs += static_cast<char16_t>(0xD800 + i);
    }
    texts.push_back(pairs);
    texts.push_back(pairs.substr(1));
    texts.push_back(highs);
    for (const std::u16string& units : texts) {
        SCOPED_TRACE(Units(units));
        EXPECT_EQ(TypeParam::Wtf8Length(units.data(), units.data() + units.size()), PlainWtf8Length(units));
        // Past the end, low surrogates: a high one ending the text is
        // unpaired, though a read past the end would pair it.
        const std::u16string buffer = Followed(units, static_cast<char16_t>(0xDC00));
        EXPECT_EQ(TypeParam::Wtf8Length(buffer.data(), buffer.data() + units.size()), PlainWtf8Length(units));
    }
}

// Long texts: the lanes' counts are summed before they wrap.
TYPED_TEST(ByteScan, Wtf8LengthOfLongRuns) {
    for (std::size_t length : {std::size_t{8 * 8191}, std::size_t{8 * 8191 * 4 + 9}}) {
        for (char16_t fill : {u'a', static_cast<char16_t>(0xD800), static_cast<char16_t>(0x3042)}) {
            std::u16string units(length, fill);
            // Every other unit a low surrogate: pairs throughout after a high fill.
            for (std::size_t i = 1; i < length; i += 2) units[i] = fill == 0xD800 ? 0xDC00 : u'\x7F';
            SCOPED_TRACE(static_cast<unsigned>(fill));
            EXPECT_EQ(TypeParam::Wtf8Length(units.data(), units.data() + units.size()), PlainWtf8Length(units));
        }
    }
}

// ASCII bytes in an order that puts 0x00 and 0x7F beside others.
char AsciiByte(std::size_t i) { return static_cast<char>(i * 13 % 128); }
char16_t AsciiUnit(std::size_t i) { return static_cast<char16_t>(i * 13 % 128); }

TYPED_TEST(ByteScan, AsciiRunsEndAtTheFirstOtherByte) {
    const auto texts = TextsStoppedBy<std::string>({'\x80', '\xC3', '\xFF'}, AsciiByte);
    for (const std::string& text : texts) {
        SCOPED_TRACE(Hex(text));
        std::size_t expected = 0;
        while (expected < text.size() && static_cast<unsigned char>(text[expected]) < 0x80) ++expected;
        // Past the end, more ASCII, which a read there would run on into.
        const std::string buffer = Followed(text, 'a');
        const auto* const p = reinterpret_cast<const unsigned char*>(buffer.data());
        EXPECT_EQ(TypeParam::SkipAscii(p, p + text.size()) - p, static_cast<std::ptrdiff_t>(expected));

        // Widened exactly: a sentinel right after the run stays.
        std::u16string out(text.size() + 1, u'\xFFFF');
        char16_t* o = out.data();
        EXPECT_EQ(TypeParam::WidenAscii(p, p + text.size(), o) - p, static_cast<std::ptrdiff_t>(expected));
        EXPECT_EQ(o - out.data(), static_cast<std::ptrdiff_t>(expected));
        std::u16string widened;
        for (std::size_t i = 0; i < expected; ++i) widened += static_cast<char16_t>(text[i]);
        widened.append(text.size() + 1 - expected, u'\xFFFF');
        EXPECT_EQ(Units(out), Units(widened));
    }
}

TYPED_TEST(ByteScan, AsciiUnitsNarrowUpToTheFirstOtherUnit) {
    // 0x100 and 0xFF80 fit a byte only when the test of a unit is wrong.
    const auto texts = TextsStoppedBy<std::u16string>({0x80, 0xFF, 0x100, 0xFF80, 0xD800}, AsciiUnit);
    for (const std::u16string& units : texts) {
        SCOPED_TRACE(Units(units));
        // Past the end, more ASCII, which a read there would narrow.
        const std::u16string buffer = Followed(units, u'a');
        const std::u16string_view view(buffer.data(), units.size());
        for (std::size_t from : {std::size_t{0}, std::min<std::size_t>(3, units.size())}) {
            std::size_t expected = from;
            while (expected < units.size() && units[expected] < 0x80) ++expected;
            // Narrowed exactly: a sentinel right after the run stays.
            std::string out(units.size() + 1, '\x5A');
            char* o = out.data();
            EXPECT_EQ(TypeParam::NarrowAscii(view, from, o), expected);
            EXPECT_EQ(o - out.data(), static_cast<std::ptrdiff_t>(expected - from));
            std::string narrowed;
            for (std::size_t i = from; i < expected; ++i) narrowed += static_cast<char>(units[i]);
            narrowed.append(units.size() + 1 - (expected - from), '\x5A');
            EXPECT_EQ(Hex(out), Hex(narrowed));
        }
    }
}

TYPED_TEST(ByteScan, AsciiMatchesUnitsUpToTheFirstDifferenceEitherWay) {
    const auto texts = TextsStoppedBy<std::string>({'\x80', '\xFF'}, AsciiByte);
    for (const std::string& text : texts) {
        std::u16string same;
        for (char c : text) same += static_cast<char16_t>(static_cast<unsigned char>(c));
        // The units the same as the bytes, then each changed at every place,
        // to another ASCII unit and to one whose low byte is the byte's;
        // and the units cut short.
        std::vector<std::u16string> unitTexts{same, same.substr(0, same.size() / 2)};
        // Changed at every place only where no stop byte was put.
        const bool plain =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        for (std::size_t at = 0; plain && at < same.size(); ++at) {
            for (char16_t other : {static_cast<char16_t>(same[at] ^ 1), static_cast<char16_t>(same[at] | 0x100)}) {
                std::u16string changed = same;
                changed[at] = other;
                unitTexts.push_back(changed);
            }
            unitTexts.push_back(same.substr(0, at));
        }
        for (const std::u16string& units : unitTexts) {
            SCOPED_TRACE(Hex(text) + " against " + Units(units));
            std::size_t expected = 0;
            while (expected < text.size() && expected < units.size() &&
                   static_cast<unsigned char>(text[expected]) < 0x80 && units[expected] == text[expected])
                ++expected;
            // Past either end, what would go on matching: the units go on
            // as the bytes, and both then as the same ASCII.
            const std::string bytes = Followed(text, 'a');
            std::u16string unitBuffer = units;
            if (units.size() < same.size()) unitBuffer += same.substr(units.size());
            unitBuffer = Followed(unitBuffer, u'a');
            const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
            const char16_t* u = unitBuffer.data();
            EXPECT_EQ(TypeParam::MatchAscii(p, p + text.size(), u, unitBuffer.data() + units.size()) - p,
                      static_cast<std::ptrdiff_t>(expected));
            EXPECT_EQ(u - unitBuffer.data(), static_cast<std::ptrdiff_t>(expected));
        }
        // From the ends back: the same units, each changed, and cut short at
        // their front; before either start, what would go on matching.
        std::vector<std::u16string> tails{same, same.substr(same.size() / 2)};
        for (std::size_t at = 0; plain && at < same.size(); ++at) {
            std::u16string changed = same;
            changed[at] = static_cast<char16_t>(same[at] | 0x100);
            tails.push_back(changed);
            tails.push_back(same.substr(at + 1));
        }
        for (const std::u16string& units : tails) {
            SCOPED_TRACE(Hex(text) + " back against " + Units(units));
            std::size_t expected = 0;
            while (expected < text.size() && expected < units.size() &&
                   static_cast<unsigned char>(text[text.size() - 1 - expected]) < 0x80 &&
                   units[units.size() - 1 - expected] == text[text.size() - 1 - expected])
                ++expected;
            const std::string bytes = std::string(32, 'a') + text;
            const std::u16string unitBuffer = std::u16string(32 + same.size() - units.size(), u'a') + units;
            const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data()) + 32;
            const char16_t* const uBegin = unitBuffer.data() + unitBuffer.size() - units.size();
            const char16_t* u = uBegin + units.size();
            EXPECT_EQ(begin + text.size() - TypeParam::MatchAsciiBack(begin, begin + text.size(), uBegin, u),
                      static_cast<std::ptrdiff_t>(expected));
            EXPECT_EQ(uBegin + units.size() - u, static_cast<std::ptrdiff_t>(expected));
        }
    }
}

// A new text's pages are touched, by one thread or by two, at the first byte
// of every page and nowhere else: below, at and past the size from which two
// threads share them, with the halves meeting in an odd and an even number of
// pages and a last page of one byte.
TEST(TouchPages, OneByteOfEveryPageAndNoOther) {
    using br_conv::detail::PageBytes;
    using br_conv::detail::TouchedByTwoBytes;
    for (const std::size_t size : {std::size_t{1}, PageBytes, PageBytes + 1, TouchedByTwoBytes - 1, TouchedByTwoBytes,
                                   TouchedByTwoBytes + PageBytes, TouchedByTwoBytes + 2 * PageBytes + 1}) {
        SCOPED_TRACE(size);
        std::vector<char> bytes(size + PageBytes, 'x');
        br_conv::detail::TouchPages(bytes.data(), size);
        std::size_t wrong = 0;
        for (std::size_t at = 0; at < bytes.size(); ++at)
            if (bytes[at] != (at < size && at % PageBytes == 0 ? 0 : 'x')) ++wrong;
        EXPECT_EQ(wrong, 0u);
    }
    // UTF-16 units: pages of their bytes, not of units.
    std::vector<char16_t> units(TouchedByTwoBytes, u'x');
    br_conv::detail::TouchPages(units.data(), TouchedByTwoBytes / 2 + 1);
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < units.size(); ++at)
        if (units[at] != (at <= TouchedByTwoBytes / 2 && at * 2 % PageBytes == 0 ? 0 : u'x')) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace brhtml
