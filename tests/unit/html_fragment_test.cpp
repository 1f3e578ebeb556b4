/*
 * Runs byte strings through DecodeUtf8, ExtractFragment and FragmentOfHtmlData and compares what
 * comes back with tables of expected results. The first two are tested alone, one turning UTF-8
 * into UTF-16 and one cutting out the bytes between the fragment markers; the third takes a whole
 * memory block and gives the decoded fragment. Each returns an optional, and an empty one stands
 * for refused input, which the tests keep apart from an empty text. The rows pin lenient behaviour
 * as well as strict, so a stricter decoder would fail here.
 */
#include <gtest/gtest.h>

#include "core/html_fragment.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;

// An Out of u"" is a successful decoding to no units, while std::nullopt means that the bytes were
// refused as a whole, with no partial text.
struct DecodeCase {
    const char* Shows;
    Text In;
    std::optional<std::u16string> Out;
};

// clang-format off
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
// clang-format on

TEST(DecodeUtf8, Cases) {
    for (const auto& c : DecodeCases) {
        SCOPED_TRACE(c.Shows);
        const auto got = DecodeUtf8(c.In);
        // ASSERT_EQ leaves the test at the first row where one side has a value and the other has
        // none, so the comparison below can dereference both optionals. Rows after such a failure
        // do not run.
        ASSERT_EQ(got.has_value(), c.Out.has_value());
        if (got) {
            EXPECT_EQ(test::Units(*got), test::Units(*c.Out));
        }
    }
}

// Out holds bytes, not UTF-16 units: this step cuts the fragment out without decoding it. Markers
// side by side give an empty fragment, which differs from the std::nullopt of a missing marker.
struct FragmentCase {
    const char* Shows;
    Text In;
    std::optional<Text> Out;
};

// The row with the whole paragraph catches a failed search used as a position. The start marker
// has 20 bytes, and npos + 20 wraps round to 19; the end marker stands at 36 there, so a search
// from 19 would find it and return a wrong fragment. In the row before it the end marker stands at
// 8, ahead of 19.
const FragmentCase FragmentCases[] = {
    {"between the markers", "Version:1.0\r\n<html><!--StartFragment--><b>x</b><!--EndFragment--></html>", "<b>x</b>"},
    {"spaced start form", "<!--StartFragment -->y<!--EndFragment-->", "y"},
    {"unspaced form wins though later", "<!--StartFragment -->a<!--StartFragment-->b<!--EndFragment-->", "b"},
    {"markers side by side", "<!--StartFragment--><!--EndFragment-->", ""},
    {"first end marker after the start", "<!--StartFragment-->a<!--EndFragment-->b<!--EndFragment-->", "a"},
    {"line breaks arrive as they are", "<!--StartFragment-->a\r\nb<!--EndFragment-->", "a\r\nb"},
    {"no start marker", "<b>x</b><!--EndFragment-->", std::nullopt},
    {"no start marker, the end marker farther in than a start marker is long",
     "<html><body><p>a whole paragraph</p><!--EndFragment-->", std::nullopt},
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

// The data a writer put into its memory block: "HTML Format" data is read to
// the block's end, never past it.
struct HtmlDataCase {
    const char* Shows;
    // Rows with a NUL use the s suffix, which keeps the literal's full length. A plain literal
    // turned into a string would stop at the first NUL, and the row would test a shorter block.
    std::string Block;
    std::optional<std::u16string> Fragment;
};

using namespace std::string_literals;

// clang-format off
const HtmlDataCase HtmlDataCases[] = {
    {"no NUL: the whole block", "v<!--StartFragment-->a<!--EndFragment-->b", u"a"},
    {"up to the first NUL when that holds the fragment",
     "<!--StartFragment-->a<!--EndFragment-->\0<!--StartFragment-->b<!--EndFragment-->"s, u"a"},
    {"the writer's closing NUL and padding after it",
     "<!--StartFragment-->a<!--EndFragment-->\0\xFF\xFE\0"s, u"a"},
    // Wine's bridge keeps LibreOffice Writer's closing NUL, which stands
    // before the end marker it adds.
    {"a NUL inside the fragment is dropped",
     "Version:0.9\r\n<!--StartFragment--><b>\xE6\x97\xA5</b>\0\n<!--EndFragment-->\r\n"s, u"<b>日</b>\n"},
    {"every NUL inside is dropped", "<!--StartFragment-->a\0\0b\0<!--EndFragment-->"s, u"ab"},
    {"a NUL before the start marker", "Version:0.9\0<!--StartFragment-->a<!--EndFragment-->"s, u"a"},
    {"the first end marker after the start, across NULs",
     "<!--StartFragment-->a\0<!--EndFragment-->b<!--EndFragment-->\0"s, u"a"},
    {"padding that is not UTF-8 after the last end marker",
     "<!--StartFragment-->a\0<!--EndFragment-->\0\x93\xFA"s, u"a"},
    {"not UTF-8 before the end marker", "<!--StartFragment-->\x93\0<!--EndFragment-->"s, std::nullopt},
    {"a NUL inside a multi-byte character is no continuation byte",
     "<!--StartFragment-->\xE6\0\x97\xA5<!--EndFragment-->"s, std::nullopt},
    {"no end marker after the NUL", "<!--StartFragment-->a\0b"s, std::nullopt},
    {"the end marker only before the NUL, data after it not UTF-8",
     "<!--StartFragment-->a<!--EndFragment-->\x93\0"s, std::nullopt},
    {"no start marker across NULs", "a\0<!--EndFragment-->"s, std::nullopt},
    // Only a NUL byte in the memory makes it read on.
    {"an overlong NUL ends the text", "<!--StartFragment-->a\xC0\x80" "b<!--EndFragment-->", std::nullopt},
    {"an overlong NUL across NULs is dropped", "<!--StartFragment-->a\xC0\x80\0b<!--EndFragment-->"s, u"ab"},
    {"an empty block", "", std::nullopt},
    {"only NULs", "\0\0"s, std::nullopt},
};
// clang-format on

TEST(FragmentOfHtmlData, Cases) {
    for (const auto& c : HtmlDataCases) {
        SCOPED_TRACE(c.Shows);
        // NULs have to go after decoding, not before: dropping the one in E6 00 97 A5 first would
        // join the rest into a valid character, where the row expects a refusal. C0 80 decodes to
        // a NUL unit too, but it leads to reading on only when the block also holds a real NUL
        // byte.
        const auto got = FragmentOfHtmlData(c.Block);
        ASSERT_EQ(got.has_value(), c.Fragment.has_value());
        if (got) {
            EXPECT_EQ(test::Units(*got), test::Units(*c.Fragment));
        }
    }
}

// The block is read to its end and no further: a view that ends inside a
// longer buffer finds no end marker beyond it.
TEST(FragmentOfHtmlData, EndsWithItsBlock) {
    const std::string buffer = "<!--StartFragment-->a\0<!--EndFragment-->"s;
    // Leaving off the last byte takes the closing > from the end marker. That byte still lies in
    // memory right behind the view, so a search running past the view would complete the marker.
    const std::string_view block(buffer.data(), buffer.size() - 1);
    EXPECT_EQ(FragmentOfHtmlData(block), std::nullopt);
    // The same buffer with its last byte gives the fragment, so that one byte alone accounts for
    // the refusal above.
    EXPECT_EQ(FragmentOfHtmlData(buffer), std::optional<std::u16string>(u"a"));
}

}  // namespace
}  // namespace brhtml
