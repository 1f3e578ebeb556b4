/*
 * Checks, from two tables, how UTF-8 bytes become UTF-16 and how the part between the fragment
 * markers is cut out of HTML text. Each row pairs an input with the result expected, or with
 * nullopt where the input must be refused. Both loops compare first whether there is a result and
 * only then its content.
 */
#include <gtest/gtest.h>

#include "core/html_fragment.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;

struct DecodeCase {
    const char* Shows;
    Text In;
    // nullopt refuses the whole input: "ab" followed by a cut sequence yields nothing, not "ab".
    std::optional<std::u16string> Out;
};

// Malformed input is often decoded by plain bit arithmetic: F8 80 80 keeps the low four bits of
// F8, and 8 << 12 gives U+8000. The expected U+0000 is built by count, since a literal would end
// at its zero.
const DecodeCase DecodeCases[] = {
    {"empty", "", u""},
    {"ASCII with CR LF", "a\r\n", u"a\r\n"},
    {"two bytes", "\xC3\xA9", u"\u00E9"},
    {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"日本"},
    {"four bytes: a surrogate pair", "a\xF0\x9F\x98\x80" "b", u"a\U0001F600b"},
    {"four bytes: U+10000, the first above the BMP", "\xF0\x90\x80\x80", u"\U00010000"},
    {"four bytes: U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"four bytes above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
    {"overlong four bytes of U+FFFF: one unit", "\xF0\x8F\xBF\xBF", u"\uFFFF"},
    {"F7 first byte", "\xF7\xBF\xBF\xBF", u"\uFFFD"},
    {"overlong two bytes decode", "\xC0\x80", std::u16string(1, u'\0')},
    {"overlong four bytes decode", "\xF0\x80\x81\x81", u"A"},
    {"continuation byte as first byte: two-byte rule", "\x80\x80", std::u16string(1, u'\0')},
    {"F8 first byte: three-byte rule", "\xF8\x80\x80", u"\u8000"},
    {"missing continuation byte", "\xE6\x97" "a", std::nullopt},
    {"data ends inside a sequence", "ab\xE6\x97", std::nullopt},
    {"four-byte form cut short", "\xF0\x9F\x98", std::nullopt},
    {"Shift-JIS bytes are not UTF-8", "\x93\xFA\x96\x7B", std::nullopt},
};

TEST(DecodeUtf8, Cases) {
    for (const auto& c : DecodeCases) {
        SCOPED_TRACE(c.Shows);
        const auto got = DecodeUtf8(c.In);
        // A mismatch ends the test here, so neither optional is dereferenced below while empty.
        ASSERT_EQ(got.has_value(), c.Out.has_value());
        if (got) {
            EXPECT_EQ(test::Units(*got), test::Units(*c.Out));
        }
    }
}

struct FragmentCase {
    const char* Shows;
    Text In;
    // An empty text is a fragment found with nothing in it; nullopt means no usable pair of
    // markers.
    std::optional<Text> Out;
};

// The spaced start form counts only where the unspaced one is absent, and the end marker is sought
// after the start.
const FragmentCase FragmentCases[] = {
    {"between the markers", "Version:1.0\r\n<html><!--StartFragment--><b>x</b><!--EndFragment--></html>", "<b>x</b>"},
    {"spaced start form", "<!--StartFragment -->y<!--EndFragment-->", "y"},
    {"unspaced form wins though later", "<!--StartFragment -->a<!--StartFragment-->b<!--EndFragment-->", "b"},
    {"markers side by side", "<!--StartFragment--><!--EndFragment-->", ""},
    {"first end marker after the start", "<!--StartFragment-->a<!--EndFragment-->b<!--EndFragment-->", "a"},
    {"line breaks arrive as they are", "<!--StartFragment-->a\r\nb<!--EndFragment-->", "a\r\nb"},
    {"no start marker", "<b>x</b><!--EndFragment-->", std::nullopt},
    {"end marker only before the start", "<!--EndFragment--><!--StartFragment-->x", std::nullopt},
    {"no end marker", "<!--StartFragment-->x", std::nullopt},
    {"end marker with a blank is not one", "<!--StartFragment-->x<!--EndFragment -->", std::nullopt},
    {"empty", "", std::nullopt},
};

TEST(ExtractFragment, Cases) {
    for (const auto& c : FragmentCases) {
        SCOPED_TRACE(c.Shows);
        const auto got = ExtractFragment(c.In, LeadByteSet::Cp932());
        ASSERT_EQ(got.has_value(), c.Out.has_value());
        if (got) {
            EXPECT_EQ(Hex(*got), Hex(*c.Out));
        }
    }
}

}  // namespace
}  // namespace brhtml
