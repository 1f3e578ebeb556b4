// The conversion both modes make: which questions come, in which order, and
// what the text becomes in each of its forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "app/conversion.h"
#include "app/messages.h"
#include "fakes/fake_platform.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;
using test::PromptEvent;
using test::Q;
using test::Url;

constexpr char Special[] = "special?";

struct ConversionCase {
    const char* Shows;
    Text In;
    TextForm Form;
    std::deque<bool> Answers;
    std::vector<PromptEvent> Prompts;
    Text Out;
};

TEST(ConvertText, Cases) {
    // clang-format off
    const std::vector<ConversionCase> cases = {
        {"escaped, then line breaks, then the link", "<a>\r\nhttp://x.jp/?a&b", TextForm::Ansi, {true, true},
         {Q(Special), Url("http://x.jp/?a&b")}, "&lt;a&gt;<br>\r\n<a href=\"http://x.jp/?a&b\">http://x.jp/?a&amp;b</a>"},
        {"not escaped: the line breaks still", "a<b\n", TextForm::Ansi, {false}, {Q(Special)}, "a<b<br>\r\n"},
        {"no special character: no question", "a\nb", TextForm::Ansi, {}, {}, "a<br>\r\nb"},
        {"a URL after a lead byte is no URL in the ANSI code page",
         "\x83" "http://x", TextForm::Ansi, {}, {}, "\x83" "http://x"},
        {"the same bytes in UTF-8 hold a URL", "\x83" "http://x", TextForm::Utf8, {true}, {Url("http://x")},
         "\x83<a href=\"http://x\">http://x</a>"},
    };
    // clang-format on
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        test::FakePrompts prompts(c.Answers);
        EncodedText text{c.In, c.Form};
        ConvertText(text, prompts, Special, LeadByteSet::Cp932());
        EXPECT_EQ(prompts.Shown, c.Prompts);
        EXPECT_EQ(prompts.Unanswered(), 0u);
        EXPECT_EQ(Hex(text.Bytes), Hex(c.Out));
        EXPECT_EQ(text.Form, c.Form) << "converted in its own form";
    }
}

// A text held elsewhere (the clipboard's, where the system holds it) is
// converted into the memory given, with the questions and the result of the
// in-place route, in one allocation, links and all; an ASCII text as UTF-16
// code units gives the units of the same text.
bool IsAscii(const Text& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(ConvertText, IntoMemoryGivenAsInPlace) {
    struct Case {
        const char* Shows;
        Text In;
        std::deque<bool> Answers;
        int Allocations;
    };
    const Text longText = "a long line that does not fit inside a string object\r\n";
    // clang-format off
    const std::vector<Case> cases = {
        {"line breaks only", longText + longText, {}, 1},
        {"escaped", "<b> & " + longText, {true}, 1},
        {"not escaped", "<b> & " + longText, {false}, 1},
        {"a link declined", longText + "http://x.jp/", {false}, 1},
        {"a link taken: still one allocation", longText + "http://x.jp/?a", {true}, 1},
        {"a URL after a lead byte is no URL", longText + "\x83" "http://x", {}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shows);
        test::FakePrompts inPlacePrompts(c.Answers);
        EncodedText expected{c.In, TextForm::Ansi};
        ConvertText(expected, inPlacePrompts, Special, LeadByteSet::Cp932());

        test::FakePrompts prompts(c.Answers);
        test::CountingMemory memory;
        const std::pmr::string converted = ConvertText(c.In, prompts, Special, LeadByteSet::Cp932(), &memory);
        EXPECT_EQ(Hex(Text(converted)), Hex(expected.Bytes));
        EXPECT_EQ(prompts.Shown, inPlacePrompts.Shown);
        EXPECT_TRUE(memory.Holds(converted.data())) << "the result is in the memory given";
        EXPECT_EQ(memory.Allocations, c.Allocations);

        // The same text as ASCII code units, where it is ASCII.
        if (!IsAscii(c.In)) continue;
        test::FakePrompts unitPrompts(c.Answers);
        test::CountingMemory unitMemory;
        const std::pmr::u16string convertedUnits =
            ConvertText(std::u16string(c.In.begin(), c.In.end()), unitPrompts, Special, &unitMemory);
        EXPECT_EQ(test::Units(std::u16string(convertedUnits)),
                  test::Units(std::u16string(expected.Bytes.begin(), expected.Bytes.end())));
        EXPECT_EQ(unitPrompts.Shown, inPlacePrompts.Shown);
        EXPECT_EQ(unitMemory.Allocations, c.Allocations);
        EXPECT_TRUE(unitMemory.Holds(convertedUnits.data()));
    }
}

// The URL question in code page 932 (a build that lost its character-set
// flag fails here), the href form alone on its second line.
TEST(ConvertText, UrlQuestionIsCp932WithTheHrefOnItsOwnLine) {
    test::FakePrompts prompts({false});
    EncodedText text{"http://a", TextForm::Ansi};
    ConvertText(text, prompts, Special, LeadByteSet::Cp932());
    ASSERT_EQ(prompts.Shown.size(), 1u);
    // "URLが見つかりました。タグに変換しますか？" CR LF, then the href form
    EXPECT_EQ(Hex(prompts.Shown[0].Message),
              Hex("URL\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81\x42"
                  "\x83^\x83O\x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H"
                  "\r\nhttp://a"));
}

}  // namespace
}  // namespace brhtml
