/*
 * Runs RunClipboardMode against an in-memory FakeWorld and checks which questions it asks, what it
 * writes and how it leaves the clipboard. Tables of scenarios give the formats listed, the answers
 * and the outcome expected. RunScenario plays a row and checks it, for code pages 932 and 1252
 * with one table and for UTF-8 with another. Separate tests cover what the tables don't: the
 * memory a text is written from, and runs that end in an exception, after which the clipboard must
 * keep its content or have had nothing written.
 */
#include <gtest/gtest.h>

#include "app/clipboard_mode.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/unicode.h"
#include "fakes/fake_platform.h"
#include "mapped_text.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::ExpectRaises;
using test::FakeClipboard;
using test::FakeFormat;
using test::FakePrompts;
using test::FakeWorld;
using test::Hex;
using test::PromptEvent;
using test::PromptKind;

// The id alone does not make a format HTML. Scenarios that list this id under the name "html
// format", or with a blank added, expect no HTML offer, so it is the name that must match.
constexpr unsigned Html = 0xC0F1;  // a registered format's id
constexpr unsigned Bitmap = 2;     // CF_BITMAP
// A second id that can carry the same format name, for the scenario where two formats are both
// called HTML Format and the one listed first must be used.
constexpr unsigned Private = 0xC0F2;

using test::Info;
using test::Q;
using test::Url;

// The bytes go in as given, embedded NULs included. That lets a scenario put seven bytes with a
// NUL in the middle on the clipboard and expect only the part before it to be converted.
FakeFormat TextFormat(const Text& text) { return {ClipboardTextFormat, "", text}; }
// Unpaired surrogates are allowed in the text. RunScenario builds its expected bytes with the same
// Utf16Bytes helper, so both sides of the comparison have the same layout.
FakeFormat UnicodeFormat(std::u16string_view text) { return {ClipboardUnicodeTextFormat, "", test::Utf16Bytes(text)}; }
// Passing another name keeps the id and changes only the name, which is how the scenarios for
// near-miss names are made.
FakeFormat HtmlFormat(const Text& data, const Text& name = HtmlFormatName) { return {Html, name, data}; }
// A u8 literal is UTF-8 whatever character set plain literals are compiled in; the scenarios use
// plain literals for Japanese text in Shift-JIS. The cast is needed because char8_t pointers do
// not convert to char pointers. The text ends at the first NUL, so a scenario that needs a NUL
// inside has to append it separately.
Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Rows are filled in by position, so changing the order of the fields changes the meaning of every
// row. WrittenFormat comes last so that a row expecting CF_TEXT can leave it out.
struct Scenario {
    const char* Shows;
    // The order counts: it tells which program's text came first. It is also the content expected
    // afterwards when nothing is to be written.
    std::vector<FakeFormat> Clipboard;
    // One answer for each yes/no question, in the order asked. A message that only informs takes
    // none: the scenario without a start marker has two prompts but a single answer.
    std::deque<bool> Answers;
    std::vector<PromptEvent> Prompts;
    // An empty string differs from nothing: it expects a write of an empty text, as when the HTML
    // fragment is empty. Line ends in converted text are a break tag plus CR LF, whether the
    // source had LF or CR LF.
    std::optional<Text> Written;  // nothing: the clipboard is left as it was
    // CF_UNICODETEXT: Written is UTF-8 (unpaired surrogates in their own form).
    unsigned WrittenFormat = ClipboardTextFormat;
};

constexpr unsigned Unicode = ClipboardUnicodeTextFormat;

// clang-format off
const Scenario Scenarios[] = {
    {"no text: nothing asked", {{Bitmap, "", "bits"}}, {}, {}, std::nullopt},
    {"HTML Format without text: nothing asked", {HtmlFormat("<!--StartFragment-->x<!--EndFragment-->")}, {}, {},
     std::nullopt},
    {"typical run", {TextFormat("a\r\nhttp://x.jp/\r\nb")}, {true, true},
     {Q(LineBreakQuestion), Url("http://x.jp/")},
     "a<br>\r\n<a href=\"http://x.jp/\">http://x.jp/</a><br>\r\nb"},
    {"No to the line breaks", {TextFormat("a\nb")}, {false}, {Q(LineBreakQuestion)}, std::nullopt},
    {"special characters escaped", {TextFormat("<&>\"")}, {true, true},
     {Q(LineBreakQuestion), Q(ClipboardSpecialCharsQuestion)}, "&lt;&amp;&gt;&quot;"},
    {"special characters kept, lines still converted", {TextFormat("a<b\n")}, {true, false},
     {Q(LineBreakQuestion), Q(ClipboardSpecialCharsQuestion)}, "a<b<br>\r\n"},
    {"no special characters: no question", {TextFormat("plain")}, {true}, {Q(LineBreakQuestion)}, "plain"},
    {"escaped URL in quotes", {TextFormat("\"http://x.jp/\"")}, {true, true, true},
     {Q(LineBreakQuestion), Q(ClipboardSpecialCharsQuestion), Url("http://x.jp/")},
     "&quot;<a href=\"http://x.jp/\">http://x.jp/</a>&quot;"},
    {"empty text is still asked about", {TextFormat("")}, {true}, {Q(LineBreakQuestion)}, ""},
    {"HTML offer taken", {TextFormat("t"), {Bitmap, "", "b"}, HtmlFormat(Utf8(u8"h<!--StartFragment-->日本\n<!--EndFragment-->t"))},
     {true}, {Q(HtmlOfferQuestion)}, "日本\n"},
    // As Wine's bridge leaves LibreOffice Writer's markup: its closing NUL
    // before the end marker.
    {"HTML data read across a NUL, which is dropped",
     {TextFormat("t"), HtmlFormat(Utf8(u8"<!--StartFragment--><b>日本</b>") + std::string(1, '\0') + "\n<!--EndFragment-->")},
     {true}, {Q(HtmlOfferQuestion)}, "<b>日本</b>\n"},
    {"a text up to its first NUL", {TextFormat(std::string("a\nb\0c\nd", 7))}, {true}, {Q(LineBreakQuestion)},
     "a<br>\r\nb"},
    {"HTML offer declined: the text goes on", {TextFormat("t\n"), HtmlFormat("<!--StartFragment-->x<!--EndFragment-->")},
     {false, true}, {Q(HtmlOfferQuestion), Q(LineBreakQuestion)}, "t<br>\r\n"},
    {"HTML offer declined, then No", {TextFormat("t"), HtmlFormat("<!--StartFragment-->x<!--EndFragment-->")},
     {false, false}, {Q(HtmlOfferQuestion), Q(LineBreakQuestion)}, std::nullopt},
    {"empty fragment is written", {TextFormat("t"), HtmlFormat("<!--StartFragment--><!--EndFragment-->")}, {true},
     {Q(HtmlOfferQuestion)}, ""},
    {"no start marker: clipboard kept", {TextFormat("t"), HtmlFormat("<b>x</b><!--EndFragment-->")}, {true},
     {Q(HtmlOfferQuestion), Info(NoFragmentMessage)}, std::nullopt},
    {"no end marker: clipboard kept", {TextFormat("t"), HtmlFormat("<!--StartFragment-->x")}, {true},
     {Q(HtmlOfferQuestion), Info(NoFragmentMessage)}, std::nullopt},
    {"not UTF-8: clipboard kept", {TextFormat("t"), HtmlFormat("<!--StartFragment-->\x93\xFA<!--EndFragment-->")},
     {true}, {Q(HtmlOfferQuestion), Info(NoFragmentMessage)}, std::nullopt},
    {"HTML data cannot be had: clipboard kept", {TextFormat("t"), {Html, HtmlFormatName, std::nullopt}}, {true},
     {Q(HtmlOfferQuestion), Info(NoFragmentMessage)}, std::nullopt},
    {"fragment with a character the code page lacks: Unicode",
     {TextFormat("t"), HtmlFormat(Utf8(u8"h😀<!--StartFragment-->a😀b 日本<!--EndFragment-->"))}, {true},
     {Q(HtmlOfferQuestion)}, Utf8(u8"a😀b 日本"), Unicode},
    {"lossy header, fragment the code page holds: ANSI",
     {TextFormat("t"), HtmlFormat(Utf8(u8"h😀<!--StartFragment-->日本<!--EndFragment-->"))}, {true},
     {Q(HtmlOfferQuestion)}, "日本"},
    {"name in other letter case is not HTML Format",
     {TextFormat("t"), HtmlFormat("<!--StartFragment-->x<!--EndFragment-->", "html format")}, {false},
     {Q(LineBreakQuestion)}, std::nullopt},
    {"name with a blank added is not HTML Format",
     {TextFormat("t"), HtmlFormat("<!--StartFragment-->x<!--EndFragment-->", "HTML Format ")}, {false},
     {Q(LineBreakQuestion)}, std::nullopt},
    // Unicode text on the clipboard. A Unicode writer's text comes before
    // the CF_TEXT the system derives, an ANSI writer's after it.
    {"Unicode text the code page lacks: converted in Unicode",
     {UnicodeFormat(u"café <b>😀</b> 한국어\r\nhttp://x.jp/?a&b"), TextFormat("cafe <b>?\?</b> ?\?\?\r\nhttp://x.jp/?a&b")},
     {true, true, true}, {Q(LineBreakQuestion), Q(ClipboardSpecialCharsQuestion), Url("http://x.jp/?a&b")},
     Utf8(u8"café &lt;b&gt;😀&lt;/b&gt; 한국어<br>\r\n<a href=\"http://x.jp/?a&b\">http://x.jp/?a&amp;b</a>"), Unicode},
    {"a URL after あ: no lead bytes in a Unicode text", {UnicodeFormat(u"😀あhttp://x.jp/"), TextFormat("?\x82\xA0http://x.jp/")},
     {true, true}, {Q(LineBreakQuestion), Url("http://x.jp/")},
     Utf8(u8"😀あ<a href=\"http://x.jp/\">http://x.jp/</a>"), Unicode},
    {"unpaired surrogates survive", {UnicodeFormat(u"\xDC00" u"a\xD800\r\nb"), TextFormat("?a?\r\nb")}, {true},
     {Q(LineBreakQuestion)}, "\xED\xB0\x80" "a\xED\xA0\x80<br>\r\nb", Unicode},
    {"Unicode text declined: nothing written", {UnicodeFormat(u"😀\n"), TextFormat("?\n")}, {false},
     {Q(LineBreakQuestion)}, std::nullopt},
    {"Unicode text the code page holds: ANSI as before", {UnicodeFormat(u"日本\n"), TextFormat("日本\n")}, {true},
     {Q(LineBreakQuestion)}, "日本<br>\r\n"},
    {"an ANSI writer's text is the truth", {TextFormat("cafe\n"), UnicodeFormat(u"caf\u00E9\n")}, {true},
     {Q(LineBreakQuestion)}, "cafe<br>\r\n"},
    {"Unicode data that cannot be had: ANSI", {{Unicode, "", std::nullopt}, TextFormat("cafe")}, {true},
     {Q(LineBreakQuestion)}, "cafe"},
    {"look-alike markers around the fragment are not markers",
     {TextFormat("t"),
      HtmlFormat(Utf8(u8"<div title=\"＜!－－StartFragment－－＞<i>X</i>\"><!--StartFragment-->ok<!--EndFragment--></div>"))},
     {true}, {Q(HtmlOfferQuestion)}, "ok"},
    {"a format number above 0xFFFF",
     {TextFormat("t"), {0x1C0F1, HtmlFormatName, "<!--StartFragment-->x<!--EndFragment-->"}}, {true},
     {Q(HtmlOfferQuestion)}, "x"},
    {"first HTML Format wins",
     {TextFormat("t"), HtmlFormat("<!--StartFragment-->1<!--EndFragment-->"),
      {Private, HtmlFormatName, "<!--StartFragment-->2<!--EndFragment-->"}},
     {true}, {Q(HtmlOfferQuestion)}, "1"},
};
// clang-format on

void RunScenario(const Scenario& s, unsigned codePage) {
    SCOPED_TRACE(s.Shows);
    FakeWorld world(s.Answers, s.Clipboard);
    // Only the id changes between 932 and 1252; both runs get the lead bytes of 932 below. This is
    // why one table of expected results can serve both.
    world.Ansi.Id = codePage;
    Platform platform = world.View();
    FakePrompts& prompts = world.Prompt;
    FakeClipboard& clipboard = world.Clipboard;

    // The system gives no lead bytes for the UTF-8 code page.
    RunClipboardMode(platform, codePage == Utf8CodePage ? LeadByteSet() : LeadByteSet::Cp932());

    // Compares the whole list, so a question that is missing, extra, out of order or about another
    // URL fails the scenario.
    EXPECT_EQ(prompts.Shown, s.Prompts);
    // An answer left over means the row supplies more answers than the run had questions.
    EXPECT_EQ(prompts.Unanswered(), 0u);
    EXPECT_FALSE(clipboard.IsOpen());
    // Holding the clipboard open from reading to writing keeps other programs from changing it
    // while the user answers. Closing and opening again between the two would show up as a second
    // opening.
    EXPECT_EQ(clipboard.SystemOpenings, 1) << "one opening for the whole run";
    EXPECT_EQ(clipboard.SystemClosings, 1);
    EXPECT_LE(clipboard.Enumerations, 1) << "the formats listed once for the whole run";
    // Data is asked for only in a format the clipboard lists: asking for
    // another makes the system derive it, or a program render it.
    for (const unsigned format : clipboard.AskedFor) {
        // Only membership is checked, so asking twice for a listed format passes. A format listed
        // without data counts as listed too, and asking for it is allowed.
        EXPECT_TRUE(std::any_of(s.Clipboard.begin(), s.Clipboard.end(),
                                [format](const FakeFormat& f) { return f.Id == format; }))
            << "asked for format " << format << ", which the clipboard does not list";
    }
    if (s.Written) {
        // ASSERT rather than EXPECT, because the next line reads the first element. On failure it
        // returns from this function only, and the caller's loop goes on to the next scenario.
        ASSERT_EQ(clipboard.Writes.size(), 1u);
        // Writes are compared in their UTF-8 form even when the format is CF_UNICODETEXT. Hex
        // makes a failure readable when the bytes are control characters or not valid text.
        EXPECT_EQ(Hex(clipboard.Writes[0]), Hex(*s.Written));
        // For a Unicode write the expected bytes are rebuilt as UTF-16. Surrogates in their own
        // three-byte form must survive this: ED A0 80 becomes the single unit D800, and ED B0 80
        // becomes DC00.
        const Text data = s.WrittenFormat == Unicode ? test::Utf16Bytes(Wtf8ToUtf16(*s.Written)) : *s.Written;
        const FakeFormat written{s.WrittenFormat, "", data};
        const FakeFormat locale{ClipboardLocaleFormat, "", test::FakeLocaleData};
        // The content must be exactly these two formats in this order. Whatever else was listed
        // before, such as the bitmap beside the HTML offer, has to be gone.
        EXPECT_EQ(clipboard.Content, (std::vector<FakeFormat>{written, locale}));
        EXPECT_EQ(clipboard.Emptyings, 1);
    } else {
        EXPECT_TRUE(clipboard.Writes.empty());
        EXPECT_EQ(clipboard.Content, s.Clipboard);
    }
}

// The same under code page 1252: only the UTF-8 code page changes the route.
TEST(ClipboardMode, Scenarios) {
    for (const unsigned codePage : {932u, 1252u}) {
        SCOPED_TRACE(codePage);
        // Each call builds a new FakeWorld, so no scenario sees what an earlier one left behind.
        for (const auto& s : Scenarios) RunScenario(s, codePage);
    }
}

// Under the UTF-8 ANSI code page (65001), every text goes out as
// CF_UNICODETEXT: other programs would read a UTF-8 CF_TEXT through the code
// page of its locale (932 for Japanese) and get mojibake. A CF_TEXT derived
// from a Unicode writer's text is in that code page too.
// clang-format off
const Scenario Utf8Scenarios[] = {
    {"a fragment with characters of every kind",
     {TextFormat("t"), HtmlFormat(Utf8(u8"<!--StartFragment--><p>Grüße 😀 日本 한</p><!--EndFragment-->"))}, {true},
     {Q(HtmlOfferQuestion)}, Utf8(u8"<p>Grüße 😀 日本 한</p>"), Unicode},
    {"an ASCII fragment", {TextFormat("t"), HtmlFormat("<!--StartFragment-->x<!--EndFragment-->")}, {true},
     {Q(HtmlOfferQuestion)}, "x", Unicode},
    {"a Unicode writer's ASCII text", {UnicodeFormat(u"a\nb"), TextFormat("a\nb")}, {true}, {Q(LineBreakQuestion)},
     "a<br>\r\nb", Unicode},
    {"a Unicode writer's Japanese text, its CF_TEXT in code page 932", {UnicodeFormat(u"日本\n"), TextFormat("日本\n")},
     {true}, {Q(LineBreakQuestion)}, Utf8(u8"日本<br>\r\n"), Unicode},
    {"emoji and hangul", {UnicodeFormat(u"😀 한\nhttp://x.jp/"), TextFormat("?? ?\nhttp://x.jp/")}, {true, true},
     {Q(LineBreakQuestion), Url("http://x.jp/")},
     Utf8(u8"😀 한<br>\r\n<a href=\"http://x.jp/\">http://x.jp/</a>"), Unicode},
    {"unpaired surrogates survive", {UnicodeFormat(u"\xD800" u"a"), TextFormat("?a")}, {true}, {Q(LineBreakQuestion)},
     "\xED\xA0\x80" "a", Unicode},
    {"a UTF-8 program's CF_TEXT is the truth, not its code page 932 reading",
     {TextFormat(Utf8(u8"Grüße\n")), UnicodeFormat(u"Grﾃｼﾃ歹\n")}, {true}, {Q(LineBreakQuestion)},
     Utf8(u8"Grüße<br>\r\n"), Unicode},
    {"an older program's Shift-JIS CF_TEXT: the Unicode form its locale gives",
     {TextFormat("日本\n"), UnicodeFormat(u"日本\n")}, {true}, {Q(LineBreakQuestion)}, Utf8(u8"日本<br>\r\n"), Unicode},
    {"Shift-JIS without a Unicode form: its bytes as they are",
     {TextFormat("日本\n"), {Unicode, "", std::nullopt}}, {true}, {Q(LineBreakQuestion)}, "日本<br>\r\n"},
    {"Shift-JIS with no Unicode format listed: its bytes as they are, no Unicode text asked for",
     {TextFormat("日本\n")}, {true}, {Q(LineBreakQuestion)}, "日本<br>\r\n"},
    {"declined: nothing written", {UnicodeFormat(u"😀\n"), TextFormat("?\n")}, {false}, {Q(LineBreakQuestion)},
     std::nullopt},
};
// clang-format on

TEST(ClipboardMode, Utf8AnsiCodePage) {
    // This code page makes RunScenario pass an empty LeadByteSet. The rows that expect a write yet
    // leave out WrittenFormat still want CF_TEXT: they are the two Shift-JIS texts for which no
    // Unicode data can be had.
    for (const auto& s : Utf8Scenarios) RunScenario(s, Utf8CodePage);
}

// The text converted goes on the clipboard in the memory its conversion
// wrote it in, from the clipboard's own memory, without another copy:
// whichever writer put it, and also with links. Only the data read is
// asked for again, to go back should the write fail.
TEST(ClipboardMode, ConvertedTextGoesOutInTheMemoryItWasWrittenIn) {
    // At 49 characters the line is too long for the buffer that common string implementations keep
    // inside the object. A shorter text would be copied when its string is moved, its address
    // would change, and the check for writing in place would mean nothing.
    const Text line = "a line long enough to be kept outside its string\n";
    // Widens byte by byte, which gives the right text only while the line stays ASCII.
    const std::u16string unicodeLine(line.begin(), line.end());
    struct Case {
        const char* Shows;
        std::vector<FakeFormat> Clipboard;
        // The format named "Rich Text Format" brings no HTML offer, so its case needs just the
        // answer about line breaks. The case with a link needs a second one for the URL.
        std::deque<bool> Answers;
        unsigned WrittenFormat;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"an ANSI writer's text", {TextFormat(line + line), HtmlFormat("h", "Rich Text Format")}, {true},
         ClipboardTextFormat},
        {"with a link", {TextFormat(line + "http://x.jp/")}, {true, true}, ClipboardTextFormat},
        {"a Unicode writer's text", {UnicodeFormat(u"😀 " + unicodeLine), TextFormat("?? " + line)}, {true},
         Unicode},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world(c.Answers, c.Clipboard);
        Platform platform = world.View();
        RunClipboardMode(platform, LeadByteSet::Cp932());
        // Checks the number of writes and the format at once. A failure here ends the whole test,
        // so the cases after it do not run.
        ASSERT_EQ(world.Clipboard.WriteFormats, (std::vector<unsigned>{c.WrittenFormat}));
        EXPECT_EQ(world.Clipboard.WrittenInPlace, (std::vector<bool>{true}));
        EXPECT_EQ(world.Clipboard.Emptyings, 1);
    }
}

// The run has to fail on opening, before it reads or asks anything, so the world gets no answers.
TEST(ClipboardMode, HeldByAnotherProgram) {
    FakeWorld world({}, {TextFormat("t")});
    world.Clipboard.HeldByAnotherProgram = true;
    Platform platform = world.View();
    ExpectRaises<Exception>(ClipboardOpenMessage, [&] { RunClipboardMode(platform, LeadByteSet::Cp932()); });
    EXPECT_TRUE(world.Prompt.Shown.empty());
    EXPECT_EQ(world.Clipboard.Content, (std::vector<FakeFormat>{TextFormat("t")}));
}

// A listed CF_TEXT without data is an error here. Missing HTML data, by contrast, only brings a
// message, and missing Unicode data falls back to the ANSI text.
TEST(ClipboardMode, TextThatCannotBeHadRaisesAndLeavesTheClipboard) {
    const std::vector<FakeFormat> before = {{ClipboardTextFormat, "", std::nullopt}, {Bitmap, "", "b"}};
    FakeWorld world({}, before);
    Platform platform = world.View();
    ExpectRaises<Exception>(ClipboardTextUnavailableMessage, [&] { RunClipboardMode(platform, LeadByteSet::Cp932()); });
    EXPECT_TRUE(world.Prompt.Shown.empty());
    EXPECT_EQ(world.Clipboard.Content, before);
    EXPECT_FALSE(world.Clipboard.IsOpen()) << "closed while the error leaves the mode";
}

// A Unicode text too long in the form the conversions check, put first by
// its writer beside a short ANSI text it does not decode to: the run raises
// as it reads it, before the first question, and leaves the clipboard.
TEST(ClipboardMode, UnicodeTextPastTheLimitRaisesBeforeAnyQuestion) {
#ifdef _WIN32
    GTEST_SKIP() << "the text past the limit is mapped with Linux calls; the check is the same code";
#else
    // U+3042 takes three bytes in UTF-8. Were the limit 10, this would give 4 units and 12 bytes,
    // while 3 units and 9 bytes would still fit; the same holds whatever remainder the division
    // leaves.
    constexpr std::size_t Units = MaxTextLength / 3 + 1;  // three bytes each: one unit past the limit
    // Must outlive the run, since the clipboard is given only a view of it. Declared before world,
    // it is destroyed after it.
    const test::RepeatedUnits<char16_t> memory(0x3042, Units);
    // The content listed stays tiny, and so cheap to compare afterwards; the long text is handed
    // over separately below.
    const std::vector<FakeFormat> before = {UnicodeFormat(u"\u3042"), TextFormat("?")};
    // Two answers are ready although none should be used. Were the length checked too late, the
    // run could go on past its questions, and the check for prompts shown would catch it.
    FakeWorld world({true, true}, before);
    world.Clipboard.UnicodeHeldElsewhere = std::u16string_view(memory.Data(), Units);
    Platform platform = world.View();
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { RunClipboardMode(platform, LeadByteSet::Cp932()); });
    EXPECT_TRUE(world.Prompt.Shown.empty());
    EXPECT_EQ(world.Clipboard.Content, before);
    EXPECT_FALSE(world.Clipboard.IsOpen());
#endif
}

// A prompt that fails (as a box that cannot be created might) leaves the
// clipboard closed and unwritten.
class FailingPrompts final : public Prompts {
public:
    // Has no return value to give: it relies on RaiseOutOfMemory throwing and not coming back.
    bool AskYesNo(const UserText&) override { RaiseOutOfMemory(); }
    void Inform(const UserText&) override {}
};

// The text is read and the clipboard is open when the first question throws, so the closing has to
// happen while the exception passes through.
TEST(ClipboardMode, ErrorAtAQuestionClosesTheClipboard) {
    FakeWorld world({}, {TextFormat("t")});
    FailingPrompts prompts;
    // Put together by hand so that the failing prompts take the place of the world's own. The
    // clipboard is still the world's, which lets the checks below see its state.
    Platform platform{prompts, world.Clipboard, world.Ansi, world.FileSystem, world.Dialog};
    ExpectRaises<EOutOfMemory>(OutOfMemoryMessage, [&] { RunClipboardMode(platform, LeadByteSet::Cp932()); });
    EXPECT_FALSE(world.Clipboard.IsOpen());
    EXPECT_TRUE(world.Clipboard.Writes.empty());
}

}  // namespace
}  // namespace brhtml
