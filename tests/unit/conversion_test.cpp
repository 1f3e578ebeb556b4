// The conversion both modes make: which questions come, in which order, and
// what the text becomes in each of its forms.

#include <gtest/gtest.h>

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
