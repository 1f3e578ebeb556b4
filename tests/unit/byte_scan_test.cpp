// Each twin of core/byte_scan.h that this build has, against plain loops:
// the scalar twin always, the SIMD twin where it is built, so that there
// both are held to the same results on the same inputs. The inputs are
// texts of every length up to 64, a block and a half past the longest
// vector, with the bytes that stop a loop at every position.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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
    template <std::size_t N>
    static const char* FindAny(const bs::ByteSet<N>& set, const char* p, const char* end) {
        return bs::scalar::FindAny(set, p, end);
    }
    template <std::size_t N>
    static const char* CopyUntilAny(const bs::ByteSet<N>& set, const char* p, const char* end, char*& out) {
        return bs::scalar::CopyUntilAny(set, p, end, out);
    }
    template <std::size_t N>
    static std::array<std::size_t, N> CountEach(const bs::ByteSet<N>& set, const char* p, const char* end) {
        return bs::scalar::CountEach(set, p, end);
    }
    template <std::size_t N>
    static char* WriteReplaced(const bs::ReplaceTable<N>& table, const char* p, const char* end, char* out) {
        return bs::scalar::WriteReplaced(table, p, end, out);
    }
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
};

#if BRHTML_SCAN_SIMD
struct Simd {
    static constexpr const char* Name = "simd";
    template <std::size_t N>
    static const char* FindAny(const bs::ByteSet<N>& set, const char* p, const char* end) {
        return bs::simd::FindAny(set, p, end);
    }
    template <std::size_t N>
    static const char* CopyUntilAny(const bs::ByteSet<N>& set, const char* p, const char* end, char*& out) {
        return bs::simd::CopyUntilAny(set, p, end, out);
    }
    template <std::size_t N>
    static std::array<std::size_t, N> CountEach(const bs::ByteSet<N>& set, const char* p, const char* end) {
        return bs::simd::CountEach(set, p, end);
    }
    template <std::size_t N>
    static char* WriteReplaced(const bs::ReplaceTable<N>& table, const char* p, const char* end, char* out) {
        return bs::simd::WriteReplaced(table, p, end, out);
    }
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

// Every byte value but those of the entities and line breaks, in an order
// that puts high and low bytes side by side.
char NotSpecial(std::size_t i) {
    for (auto value = static_cast<unsigned char>(i * 37 + 11);; ++value) {
        if (std::string_view("\"&<>\n\r").find(static_cast<char>(value)) == std::string_view::npos)
            return static_cast<char>(value);
    }
}

char NotNul(std::size_t i) { return static_cast<char>(i * 37 % 255 + 1); }

// The set and the table br_conv escapes and converts line breaks with.
constexpr std::array<bs::Replacement, 6> Replacements{{
    {'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\n', "<br>\r\n"}, {'\r', ""},
}};
const bs::ReplaceTable<6> Table(Replacements);
constexpr bs::ByteSet<1> NulSet{0};

const std::vector<std::string>& SpecialTexts() {
    static const auto texts = TextsStoppedBy<std::string>({'"', '&', '<', '>', '\n', '\r'}, NotSpecial);
    return texts;
}

const std::vector<std::string>& NulTexts() {
    static const auto texts = TextsStoppedBy<std::string>({'\0'}, NotNul);
    return texts;
}

template <class Twin, std::size_t N>
void CheckFindAndCopy(const bs::ByteSet<N>& set, const std::vector<std::string>& texts) {
    const std::string_view setBytes(reinterpret_cast<const char*>(set.data()), N);
    for (const std::string& text : texts) {
        SCOPED_TRACE(Hex(text));
        const std::size_t expected = std::min(text.find_first_of(setBytes), text.size());
        const char* const end = text.data() + text.size();
        EXPECT_EQ(Twin::FindAny(set, text.data(), end) - text.data(), static_cast<std::ptrdiff_t>(expected));

        // The copy may overwrite WriteRoom bytes past its end, and no more.
        std::string out(text.size() + 2 * bs::WriteRoom, '\x5A');
        char* o = out.data();
        EXPECT_EQ(Twin::CopyUntilAny(set, text.data(), end, o) - text.data(), static_cast<std::ptrdiff_t>(expected));
        EXPECT_EQ(o - out.data(), static_cast<std::ptrdiff_t>(expected));
        EXPECT_EQ(Hex(out.substr(0, expected)), Hex(text.substr(0, expected)));
        EXPECT_EQ(out.substr(expected + bs::WriteRoom), std::string(text.size() + bs::WriteRoom - expected, '\x5A'));

        const auto counts = Twin::CountEach(set, text.data(), end);
        for (std::size_t i = 0; i < N; ++i) {
            const auto expectedCount = std::count(text.begin(), text.end(), static_cast<char>(set[i]));
            EXPECT_EQ(counts[i], static_cast<std::size_t>(expectedCount));
        }
    }
}

TYPED_TEST(ByteScan, FindCopyAndCountStopAtEveryPosition) {
    CheckFindAndCopy<TypeParam>(Table.Bytes(), SpecialTexts());
    CheckFindAndCopy<TypeParam>(NulSet, NulTexts());
}

// Long runs of one byte: a counter per byte lane must be emptied before it
// wraps at 256. The line feeds fall in one lane of sixteen, so the others
// see nothing but ampersands.
TYPED_TEST(ByteScan, CountEachPastAByteLaneOfHits) {
    for (std::size_t length : {std::size_t{16 * 255}, std::size_t{16 * 256}, std::size_t{16 * 256 * 3 + 7}}) {
        SCOPED_TRACE(length);
        std::string text(length, '&');
        for (std::size_t i = 0; i < length; i += 16 * 7) text[i] = '\n';
        const auto counts = TypeParam::CountEach(Table.Bytes(), text.data(), text.data() + text.size());
        EXPECT_EQ(counts[1], static_cast<std::size_t>(std::count(text.begin(), text.end(), '&')));
        EXPECT_EQ(counts[4], static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
        EXPECT_EQ(counts[0] + counts[2] + counts[3] + counts[5], 0u);
    }
}

std::string Replaced(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto* r = std::find_if(Replacements.begin(), Replacements.end(),
                                     [c](const bs::Replacement& x) { return x.Byte == static_cast<unsigned char>(c); });
        if (r == Replacements.end()) {
            out += c;
        } else {
            out += r->With;
        }
    }
    return out;
}

// Into a new buffer, and in place with the input placed as br_conv places
// it: WriteRoom plus every byte the replacements add after the output.
TYPED_TEST(ByteScan, WriteReplacedCopyAndInPlace) {
    std::vector<std::string> texts = SpecialTexts();
    // Runs that grow a lot before they shrink, and the reverse.
    texts.push_back(std::string(40, '\n') + std::string(40, '\r') + "x");
    texts.push_back(std::string(40, '\r') + std::string(40, '"') + std::string(40, '\n'));
    for (const std::string& text : texts) {
        SCOPED_TRACE(Hex(text));
        const std::string expected = Replaced(text);

        std::string out(expected.size() + 2 * bs::WriteRoom, '\x5A');
        const char* end = TypeParam::WriteReplaced(Table, text.data(), text.data() + text.size(), out.data());
        EXPECT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(Hex(out.substr(0, expected.size())), Hex(expected));
        EXPECT_EQ(out.substr(expected.size() + bs::WriteRoom), std::string(bs::WriteRoom, '\x5A'));

        std::size_t added = 0;
        for (char c : text) {
            const std::size_t with = Table.Of(c).Replaced ? Table.Of(c).Length : 1;
            if (with > 1) added += with - 1;
        }
        std::string buffer(text.size() + added + bs::WriteRoom, '\x5A');
        char* const input = buffer.data() + added + bs::WriteRoom;
        std::copy(text.begin(), text.end(), input);
        end = TypeParam::WriteReplaced(Table, input, input + text.size(), buffer.data());
        EXPECT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(Hex(buffer.substr(0, expected.size())), Hex(expected));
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
        const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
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
        for (std::size_t from : {std::size_t{0}, std::min<std::size_t>(3, units.size())}) {
            std::size_t expected = from;
            while (expected < units.size() && units[expected] < 0x80) ++expected;
            // Narrowed exactly: a sentinel right after the run stays.
            std::string out(units.size() + 1, '\x5A');
            char* o = out.data();
            EXPECT_EQ(TypeParam::NarrowAscii(units, from, o), expected);
            EXPECT_EQ(o - out.data(), static_cast<std::ptrdiff_t>(expected - from));
            std::string narrowed;
            for (std::size_t i = from; i < expected; ++i) narrowed += static_cast<char>(units[i]);
            narrowed.append(units.size() + 1 - (expected - from), '\x5A');
            EXPECT_EQ(Hex(out), Hex(narrowed));
        }
    }
}

TYPED_TEST(ByteScan, AsciiMatchesUnitsUpToTheFirstDifference) {
    const auto texts = TextsStoppedBy<std::string>({'\x80', '\xFF'}, AsciiByte);
    for (const std::string& text : texts) {
        std::u16string same;
        for (char c : text) same += static_cast<char16_t>(static_cast<unsigned char>(c));
        // The units the same as the bytes, then each changed at every place,
        // to another ASCII unit and to one whose low byte is the byte's;
        // and the units cut short.
        std::vector<std::u16string> unitTexts{same, same.substr(0, same.size() / 2)};
        // Changed at every place only where no stop byte was put.
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
            const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
            const char16_t* u = units.data();
            EXPECT_EQ(TypeParam::MatchAscii(p, p + text.size(), u, units.data() + units.size()) - p,
                      static_cast<std::ptrdiff_t>(expected));
            EXPECT_EQ(u - units.data(), static_cast<std::ptrdiff_t>(expected));
        }
    }
}

}  // namespace
}  // namespace brhtml
