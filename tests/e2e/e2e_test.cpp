// The real brhtml.exe under Wine with a Japanese system locale: each scenario
// prepares the clipboard, starts the program with a command line, checks and
// answers every box, and checks the exit code and what the clipboard holds.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/messages.h"
#include "core/br_conv.h"
#include "core/errors.h"
#include "harness.h"
#include "premises.h"

namespace brhtml::e2e {
namespace {

enum class BoxKind { Question, Information, ErrorReport };

struct ExpectedBox {
    BoxKind Kind;
    std::string Text;  // for an error report: the message
    int Answer;
    std::string ReportKind = "Exception";  // for an error report: the kind it names
};

ExpectedBox Ask(std::string text, int answer) { return {BoxKind::Question, std::move(text), answer}; }
ExpectedBox Info(std::string text) { return {BoxKind::Information, std::move(text), IDOK}; }
ExpectedBox Report(std::string message, std::string kind = "Exception") {
    return {BoxKind::ErrorReport, std::move(message), IDOK, std::move(kind)};
}
ExpectedBox UrlAsk(const std::string& href, int answer) { return Ask(UrlQuestion + href, answer); }

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

struct Scenario {
    const char* Shows;
    std::string Arguments;  // after the quoted path of the exe
    std::vector<ClipFormat> Clipboard;
    std::vector<ExpectedBox> Boxes;
    DWORD ExitCode;
    std::optional<std::string> Result;  // the text written; nothing: clipboard unchanged
    // How long another program holds the clipboard from before the start.
    DWORD Hold = 0;
    // A call of the program's own made to fail: faults/brhtml.exe, the
    // released program's code with BRHTML_INJECT set to this.
    const char* Inject = nullptr;
};

constexpr DWORD WholeRun = INFINITE;

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.Shows; }

UINT PrivateFormat() { return RegisterClipboardFormatA("brhtml e2e private"); }

std::vector<Scenario> Scenarios() {
    const UINT html = HtmlFormat();
    const std::string sample = "Line one\r\nsee http://example.com/a\r\nline three";
    // clang-format off
    return {
        {"typical run: line breaks and one link", "", {{CF_TEXT, sample}},
         {Ask(LineBreakQuestion, IDYES), UrlAsk("http://example.com/a", IDYES)}, 0,
         "Line one<br>\r\nsee <a href=\"http://example.com/a\">http://example.com/a</a><br>\r\nline three"},
        {"No to the line breaks writes nothing", "", {{CF_TEXT, sample}}, {Ask(LineBreakQuestion, IDNO)}, 0,
         std::nullopt},
        {"Yes to escaping", "", {{CF_TEXT, "a<b & \"c\"\r\n"}},
         {Ask(LineBreakQuestion, IDYES), Ask(ClipboardSpecialCharsQuestion, IDYES)}, 0,
         "a&lt;b &amp; &quot;c&quot;<br>\r\n"},
        {"No to escaping still converts", "", {{CF_TEXT, "a<b\n"}},
         {Ask(LineBreakQuestion, IDYES), Ask(ClipboardSpecialCharsQuestion, IDNO)}, 0, "a<b<br>\r\n"},
        {"No to a link leaves the URL", "", {{CF_TEXT, "http://x.jp/ and ftp://y.jp/"}},
         {Ask(LineBreakQuestion, IDYES), UrlAsk("http://x.jp/", IDNO), UrlAsk("ftp://y.jp/", IDYES)}, 0,
         "http://x.jp/ and <a href=\"ftp://y.jp/\">ftp://y.jp/</a>"},
        {"Japanese text passes whole", "", {{CF_TEXT, "ソフト表\r\n"}}, {Ask(LineBreakQuestion, IDYES)}, 0,
         "ソフト表<br>\r\n"},
        {"empty text still asks", "", {{CF_TEXT, ""}}, {Ask(LineBreakQuestion, IDYES)}, 0, ""},
        {"no text: no box", "", {{PrivateFormat(), "data"}}, {}, 0, std::nullopt},
        {"HTML Format without text: no box", "", {{html, HtmlData("<!--StartFragment-->x<!--EndFragment-->")}},
         {}, 0, std::nullopt},
        {"HTML fragment taken", "",
         {{CF_TEXT, "plain"},
          {html, HtmlData(Utf8(u8"<!--StartFragment--><b>日本語</b> & x\r\n<!--EndFragment-->"))}},
         {Ask(HtmlOfferQuestion, IDYES)}, 0, "<b>日本語</b> & x\r\n"},
        // As Wine's bridge leaves LibreOffice Writer's markup: its closing
        // NUL inside the data, before the end marker.
        {"HTML data read across a NUL, which is dropped", "",
         {{CF_TEXT, "plain"},
          {html, HtmlData(Utf8(u8"<!--StartFragment--><b>日本語</b>") + std::string(1, '\0') + "\n<!--EndFragment-->")}},
         {Ask(HtmlOfferQuestion, IDYES)}, 0, "<b>日本語</b>\n"},
        {"HTML fragment declined: the text is converted", "",
         {{CF_TEXT, "plain\n"}, {html, HtmlData("<!--StartFragment-->x<!--EndFragment-->")}},
         {Ask(HtmlOfferQuestion, IDNO), Ask(LineBreakQuestion, IDYES)}, 0, "plain<br>\r\n"},
        {"spaced start marker", "",
         {{CF_TEXT, "plain"}, {html, HtmlData("<!--StartFragment -->y<!--EndFragment-->")}},
         {Ask(HtmlOfferQuestion, IDYES)}, 0, "y"},
        {"a fragment of one letter goes out as the ANSI text it is", "",
         {{CF_TEXT, "plain"}, {html, HtmlData("<!--StartFragment-->x<!--EndFragment-->")}},
         {Ask(HtmlOfferQuestion, IDYES)}, 0, "x"},
        {"empty fragment is written", "",
         {{CF_TEXT, "plain"}, {html, HtmlData("<!--StartFragment--><!--EndFragment-->")}},
         {Ask(HtmlOfferQuestion, IDYES)}, 0, ""},
        {"no markers: clipboard unchanged", "", {{CF_TEXT, "plain"}, {html, HtmlData("<b>x</b>")}},
         {Ask(HtmlOfferQuestion, IDYES), Info(NoFragmentMessage)}, 0, std::nullopt},
        {"no end marker: clipboard unchanged", "",
         {{CF_TEXT, "plain"}, {html, HtmlData("<!--StartFragment-->x")}},
         {Ask(HtmlOfferQuestion, IDYES), Info(NoFragmentMessage)}, 0, std::nullopt},
        {"not UTF-8: clipboard unchanged", "",
         {{CF_TEXT, "plain"}, {html, HtmlData("<!--StartFragment-->\x93\xFA<!--EndFragment-->")}},
         {Ask(HtmlOfferQuestion, IDYES), Info(NoFragmentMessage)}, 0, std::nullopt},
        {"command line \"\" means clipboard mode", " \"\"", {{CF_TEXT, sample}}, {Ask(LineBreakQuestion, IDNO)}, 0,
         std::nullopt},
        {"lone double quote means clipboard mode", " \"", {{CF_TEXT, sample}}, {Ask(LineBreakQuestion, IDNO)}, 0,
         std::nullopt},
        {"lone lead byte at the end", "", {{CF_TEXT, "ab\x83"}}, {Ask(LineBreakQuestion, IDYES)}, 0, "ab\x83"},
        {"text up to its first NUL", "", {{CF_TEXT, std::string("a\nb\0c\nd", 7)}},
         {Ask(LineBreakQuestion, IDYES)}, 0, "a<br>\r\nb"},
        {"clipboard held by another program for the whole run", "", {{CF_TEXT, sample}},
         {Report(ClipboardOpenMessage)}, 1, std::nullopt, WholeRun},
        {"clipboard held for the first 500 ms, as clipboard managers do", "", {{CF_TEXT, sample}},
         {Ask(LineBreakQuestion, IDYES), UrlAsk("http://example.com/a", IDYES)}, 0,
         "Line one<br>\r\nsee <a href=\"http://example.com/a\">http://example.com/a</a><br>\r\nline three", 500},
        {"text that is never rendered", "", {{CF_TEXT, std::nullopt}},
         {Report(ClipboardTextUnavailableMessage)}, 1, std::nullopt},
        // Failures no Windows gives on demand, in the test build whose own
        // calls fail as asked.
        {"no window: the report before anything is read", "", {{CF_TEXT, "a\nb"}}, {Report(WindowCreateFailedMessage)},
         1, std::nullopt, 0, "CreateWindowExA@1"},
        {"no memory for the text to put: the report, the clipboard as it was", "", {{CF_TEXT, "a\nb"}},
         {Ask(LineBreakQuestion, IDYES), Report(OutOfMemoryMessage, "EOutOfMemory")}, 1, std::nullopt, 0,
         "GlobalAlloc@1"},
        {"no memory for the locale beside the text: the report, the clipboard as it was", "", {{CF_TEXT, "a\nb"}},
         {Ask(LineBreakQuestion, IDYES), Report(OutOfMemoryMessage, "EOutOfMemory")}, 1, std::nullopt, 0,
         "GlobalAlloc@2"},
        {"a processor fault inside the program: the report, the clipboard free", "", {{CF_TEXT, "a\nb"}},
         {Report(AccessViolationMessage, "EAccessViolation")}, 1, std::nullopt, 0, "IsClipboardFormatAvailable@1"},
        {"the clipboard's text cannot be locked: the report, the clipboard as it was", "", {{CF_TEXT, "a\nb"}},
         {Report(ClipboardTextUnavailableMessage)}, 1, std::nullopt, 0, "GlobalLock@1"},
        {"memory for the locale that cannot be locked: the report, the clipboard as it was", "", {{CF_TEXT, "a\nb"}},
         {Ask(LineBreakQuestion, IDYES), Report(OutOfMemoryMessage, "EOutOfMemory")}, 1, std::nullopt, 0,
         "GlobalLock#3"},
        {"memory for the converted text that cannot be locked: the report, the clipboard as it was", "",
         {{CF_TEXT, "a line long enough for memory of its own\n"}},
         {Ask(LineBreakQuestion, IDYES), Report(OutOfMemoryMessage, "EOutOfMemory")}, 1, std::nullopt, 0,
         "GlobalLock@2"},
        // The Unicode text, read after the ANSI one, cannot be had: the ANSI
        // text is converted.
        {"a Unicode text that cannot be locked: the ANSI text is converted", "",
         {{CF_UNICODETEXT, std::string("a\0\n\0b\0", 6)}}, {Ask(LineBreakQuestion, IDYES)}, 0, "a<br>\r\nb", 0,
         "GlobalLock#2"},
        // The thread that would report a stack overflow waits for an event
        // that could not be made: without it, nothing is reported at all.
        {"no event for reporting a stack overflow: the run as ever", "", {{CF_TEXT, "a\nb"}},
         {Ask(LineBreakQuestion, IDYES)}, 0, "a<br>\r\nb", 0, "CreateEventA@1"},
        // Code page 932 missing: the program's texts are shown through the
        // ANSI code page, here 932 itself.
        {"no code page 932 installed: the boxes through the ANSI code page", "", {{CF_TEXT, sample}},
         {Ask(LineBreakQuestion, IDYES), UrlAsk("http://example.com/a", IDYES)}, 0,
         "Line one<br>\r\nsee <a href=\"http://example.com/a\">http://example.com/a</a><br>\r\nline three", 0,
         "MultiByteToWideChar@1"},
        // Memory as it may come, holding what it held before: the text put
        // ends at its NUL all the same, copied or made in that memory.
        {"memory that held something: a short text still ends at its NUL", "", {{CF_TEXT, "a\nb"}},
         {Ask(LineBreakQuestion, IDYES)}, 0, "a<br>\r\nb", 0, "DirtyGlobalAlloc@1"},
        {"memory that held something: a converted text still ends at its NUL", "",
         {{CF_TEXT, "a line long enough for memory of its own\n"}}, {Ask(LineBreakQuestion, IDYES)}, 0,
         "a line long enough for memory of its own<br>\r\n", 0, "DirtyGlobalAlloc@1"},
        // Wine takes format numbers beyond the 16 bits of registered ones.
        {"a format number above 0xFFFF beside the text", "", {{CF_TEXT, "a\nb"}, {0x1C0F1, "private"}},
         {Ask(LineBreakQuestion, IDYES)}, 0, "a<br>\r\nb"},
    };
    // clang-format on
}

// "<kind> がモジュール <module> の XXXXXXXX で発生しました。" CR LF "<message>." CR LF,
// with any eight upper-case hex digits as the offset and the module's name
// in any case.
void ExpectReportText(const std::string& kind, const std::string& message, const std::string& got,
                      const std::string& module = "brhtml.exe") {
    const std::string before = kind + " がモジュール ";
    const std::string after = " の ";
    const std::string tail = " で発生しました。\r\n" + message + ".\r\n";
    const std::size_t offsetAt = before.size() + module.size() + after.size();
    ASSERT_EQ(got.size(), offsetAt + 8 + tail.size()) << Hex(got);
    EXPECT_EQ(Hex(got.substr(0, before.size())), Hex(before));
    EXPECT_TRUE(SameModuleName<char>(std::string_view(got).substr(before.size(), module.size()), module))
        << "module " << got.substr(before.size(), module.size()) << ", expected " << module;
    EXPECT_EQ(Hex(got.substr(before.size() + module.size(), after.size())), Hex(after));
    EXPECT_EQ(got.substr(offsetAt, 8).find_first_not_of("0123456789ABCDEF"), std::string::npos) << Hex(got);
    EXPECT_EQ(Hex(got.substr(offsetAt + 8)), Hex(tail));
}

TEST(ModuleNames, CompareWithoutCase) {
    const struct {
        const char* Shows;
        std::string_view A, B;
        bool Same;
    } cases[] = {
        {"Windows' spelling is Wine's", "KERNELBASE.dll", "kernelbase.dll", true},
        {"the same spelling", "brhtml.exe", "brhtml.exe", true},
        {"a letter differs", "kernelbase.dll", "kernelbasf.dll", false},
        {"one name longer", "brhtml.exe", "brhtml.exe2", false},
        // Folding by setting bit 5 would take [ for {, and @ for `.
        {"only letters fold", "a[b@", "A{B`", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(SameModuleName(c.A, c.B), c.Same);
    }
}

void CheckBox(const ExpectedBox& want, const Box& got) {
    EXPECT_FALSE(got.HasOwner);
    switch (want.Kind) {
    case BoxKind::Question:
        EXPECT_EQ(Hex(got.Caption), Hex(AppTitle));
        EXPECT_EQ(Hex(got.Text), Hex(want.Text));
        EXPECT_EQ(got.Buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(got.DefaultButton, IDYES);
        break;
    case BoxKind::Information:
        EXPECT_EQ(Hex(got.Caption), Hex(AppTitle));
        EXPECT_EQ(Hex(got.Text), Hex(want.Text));
        EXPECT_EQ(got.Buttons, (std::vector<int>{IDOK}));
        break;
    case BoxKind::ErrorReport:
        EXPECT_EQ(Hex(got.Caption), Hex(ErrorReportCaption));
        ExpectReportText(want.ReportKind, want.Text, got.Text);
        EXPECT_EQ(got.Buttons, (std::vector<int>{IDOK}));
        break;
    }
}

std::string TextOf(const std::optional<std::string>& data) {
    return data ? data->substr(0, data->find('\0')) : "<none>";
}

// The texts are Japanese in code page 932, and the program writes the user
// locale beside them.
class ClipboardScenario : public testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { SkipWithout({Premise::JapaneseSystem, Premise::JapaneseUserLocale}); }
};

// The boxes' texts are Japanese in code page 932.
class ClipboardMode : public Needing<Premise::JapaneseSystem> {};
class ErrorReport : public Needing<Premise::JapaneseSystem> {};

TEST_P(ClipboardScenario, Runs) {
    const Scenario& s = GetParam();
    ASSERT_TRUE(PutClipboard(s.Clipboard)) << "the clipboard could not be prepared";
    const std::vector<UINT> formatsBefore = ClipboardFormats();
    const DWORD sequenceBefore = GetClipboardSequenceNumber();

    std::optional<ClipboardHold> hold;
    if (s.Hold == WholeRun) hold.emplace();
    if (s.Hold != 0 && s.Hold != WholeRun) hold.emplace(s.Hold);
    if (hold) {
        ASSERT_TRUE(hold->Held()) << "the clipboard could not be held";
    }

    std::size_t index = 0;
    std::vector<bool> clipboardFreeAtBox;
    const BoxHandler answer = [&](const Box&, HWND) {
        clipboardFreeAtBox.push_back(ClipboardIsFree());
        return index < s.Boxes.size() ? s.Boxes[index++].Answer : Unscripted;
    };
    std::optional<InjectedFailure> injected;
    if (s.Inject != nullptr) injected.emplace(s.Inject);
    RunResult run = injected ? RunExe(FaultsBuildPath(), s.Arguments, answer) : RunBrhtml(s.Arguments, answer);
    injected.reset();
    hold.reset();

    ASSERT_EQ(RunFaults(run, s.ExitCode), "");
    ASSERT_EQ(run.Boxes.size(), s.Boxes.size());
    for (std::size_t i = 0; i < s.Boxes.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        CheckBox(s.Boxes[i], run.Boxes[i]);
        // The run holds the clipboard through its questions; an error frees
        // it before the report waits for the user.
        if (s.Hold != WholeRun) {
            EXPECT_EQ(clipboardFreeAtBox[i], s.Boxes[i].Kind == BoxKind::ErrorReport);
        }
    }

    if (!s.Result) {
        EXPECT_EQ(GetClipboardSequenceNumber(), sequenceBefore) << "the clipboard was written";
        EXPECT_EQ(ClipboardFormats(), formatsBefore);
        return;
    }
    const std::optional<std::string> written = ClipboardData(CF_TEXT);
    EXPECT_EQ(Hex(TextOf(written)), Hex(*s.Result));
    // The memory after the text's NUL holds nothing, whatever it held
    // before: no other data goes out with the text.
    if (written) {
        const std::size_t end = written->find('\0');
        EXPECT_TRUE(end == std::string::npos || written->find_first_not_of('\0', end) == std::string::npos)
            << Hex(*written);
    }
    // Written as the ANSI text it is: the system lists the format a text
    // was written in before those it derives from it.
    const std::vector<UINT> formatsAfter = ClipboardFormats();
    EXPECT_TRUE(!formatsAfter.empty() && formatsAfter.front() == CF_TEXT)
        << "the text went out as format " << (formatsAfter.empty() ? 0 : formatsAfter.front());
    // One text and what the system derives from it; nothing of before.
    for (UINT format : formatsAfter) {
        EXPECT_TRUE(format == CF_TEXT || format == CF_LOCALE || format == CF_UNICODETEXT || format == CF_OEMTEXT)
            << "format " << format << " left on the clipboard";
    }
    const std::optional<std::string> locale = ClipboardData(CF_LOCALE);
    ASSERT_TRUE(locale.has_value());
    // One LCID, as readers of the format take it.
    ASSERT_EQ(locale->size(), sizeof(LCID));
    LCID lcid = 0;
    std::memcpy(&lcid, locale->data(), sizeof lcid);
    EXPECT_EQ(lcid, 0x411u) << "the locale of code page 932";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ClipboardScenario, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& param) {
                             static const std::vector<std::string> names = RowNames(Scenarios());
                             return names.at(param.index);
                         });

// UTF-16 as clipboard bytes, and CF_UNICODETEXT data back up to its first NUL.
std::string Utf16Bytes(std::u16string_view units) {
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

std::u16string UnicodeTextOf(const std::optional<std::string>& data) {
    std::u16string units;
    if (!data) return units;
    for (std::size_t i = 0; i + 1 < data->size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>((*data)[i]) |
                                                static_cast<unsigned char>((*data)[i + 1]) << 8);
        if (unit == 0) break;
        units += unit;
    }
    return units;
}

struct UnicodeScenario {
    const char* Shows;
    std::vector<ClipFormat> Clipboard;  // as a Unicode program writes it
    std::vector<ExpectedBox> Boxes;
    std::optional<std::u16string> Unicode;  // written as CF_UNICODETEXT
    std::optional<std::string> Ansi;        // written as CF_TEXT, byte for byte
};

ClipFormat UnicodeText(std::u16string_view text) { return {CF_UNICODETEXT, Utf16Bytes(text)}; }

// Text that a Unicode program put on the clipboard: what code page 932
// lacks or only approximates comes back whole, as Unicode; what it holds
// takes the ANSI route as before.
TEST_F(ClipboardMode, UnicodeText) {
    // What a reader gets as CF_TEXT beside CF_UNICODETEXT is converted in
    // the code page of the clipboard's locale.
    SkipWithout({Premise::JapaneseUserLocale});
    if (IsSkipped()) return;
    // Long enough that two threads compare the texts, each from its own end
    // to the middle, where the character the code page lacks is.
    std::u16string lines;
    std::u16string linesConverted;
    std::string linesAnsi;
    for (int i = 0; i < 30000; ++i) {
        lines += u"日本語のテキストです。\r\n";
        linesConverted += u"日本語のテキストです。<br>\r\n";
        linesAnsi += "日本語のテキストです。<br>\r\n";
    }
    // clang-format off
    const std::vector<UnicodeScenario> scenarios = {
        {"a long text with an emoji in its middle", {UnicodeText(lines + u"😀" + lines)},
         {Ask(LineBreakQuestion, IDYES)}, linesConverted + u"😀" + linesConverted, std::nullopt},
        {"a long text the code page holds: CF_TEXT as before", {UnicodeText(lines + lines)},
         {Ask(LineBreakQuestion, IDYES)}, std::nullopt, linesAnsi + linesAnsi},
        {"emoji, hangul and accented letters", {UnicodeText(u"café <b>😀</b> 한국어\r\nhttp://x.jp/")},
         {Ask(LineBreakQuestion, IDYES), Ask(ClipboardSpecialCharsQuestion, IDYES), UrlAsk("http://x.jp/", IDYES)},
         u"café &lt;b&gt;😀&lt;/b&gt; 한국어<br>\r\n<a href=\"http://x.jp/\">http://x.jp/</a>", std::nullopt},
        {"letters the code page only approximates", {UnicodeText(u"naïve résumé: „Straße“ – ok")},
         {Ask(LineBreakQuestion, IDYES)}, u"naïve résumé: „Straße“ – ok", std::nullopt},
        {"an unpaired surrogate survives", {UnicodeText(u"a\xD800" u"b\n")}, {Ask(LineBreakQuestion, IDYES)},
         u"a\xD800" u"b<br>\r\n", std::nullopt},
        {"Japanese text the code page holds: CF_TEXT as before", {UnicodeText(u"日本語 ソフト\r\n")},
         {Ask(LineBreakQuestion, IDYES)}, std::nullopt, "日本語 ソフト<br>\r\n"},
        {"one character the code page holds: CF_TEXT as before", {UnicodeText(u"日")},
         {Ask(LineBreakQuestion, IDYES)}, std::nullopt, "日"},
        {"declined: nothing changes", {UnicodeText(u"😀 한\r\n")}, {Ask(LineBreakQuestion, IDNO)}, std::nullopt,
         std::nullopt},
        {"a fragment with emoji and hangul",
         {UnicodeText(u"Grüße 😀 日本 한"),
          {HtmlFormat(), HtmlData(Utf8(u8"<!--StartFragment--><p>Grüße 😀 日本 한</p><!--EndFragment-->"))}},
         {Ask(HtmlOfferQuestion, IDYES)}, u"<p>Grüße 😀 日本 한</p>", std::nullopt},
    };
    // clang-format on
    for (const UnicodeScenario& s : scenarios) {
        SCOPED_TRACE(s.Shows);
        ASSERT_TRUE(PutClipboard(s.Clipboard)) << "the clipboard could not be prepared";
        const DWORD sequenceBefore = GetClipboardSequenceNumber();
        std::size_t index = 0;
        const RunResult run = RunBrhtml(
            "", [&](const Box&, HWND) { return index < s.Boxes.size() ? s.Boxes[index++].Answer : Unscripted; });
        ASSERT_EQ(RunFaults(run, 0), "");
        ASSERT_EQ(run.Boxes.size(), s.Boxes.size());
        for (std::size_t i = 0; i < s.Boxes.size(); ++i) CheckBox(s.Boxes[i], run.Boxes[i]);

        if (s.Unicode) {
            EXPECT_EQ(test::Units(UnicodeTextOf(ClipboardData(CF_UNICODETEXT))), test::Units(*s.Unicode));
            const std::vector<UINT> formats = ClipboardFormats();
            ASSERT_FALSE(formats.empty());
            EXPECT_EQ(formats.front(), static_cast<UINT>(CF_UNICODETEXT)) << "the text itself comes first";
        } else if (s.Ansi) {
            EXPECT_EQ(Hex(TextOf(ClipboardData(CF_TEXT))), Hex(*s.Ansi));
            const std::vector<UINT> formats = ClipboardFormats();
            ASSERT_FALSE(formats.empty());
            EXPECT_EQ(formats.front(), static_cast<UINT>(CF_TEXT)) << "the text itself comes first";
        } else {
            EXPECT_EQ(GetClipboardSequenceNumber(), sequenceBefore) << "the clipboard was written";
        }
    }
}

TEST_F(ClipboardMode, UnicodeTextOfTheResultIsRight) {
    SkipWithout({Premise::JapaneseUserLocale});
    if (IsSkipped()) return;
    ASSERT_TRUE(PutClipboard({{CF_TEXT, "日本語"}}));
    const RunResult run = RunBrhtml("", Script({IDYES}));
    ASSERT_EQ(RunFaults(run, 0), "");
    const std::optional<std::string> unicode = ClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(unicode.has_value());
    const std::u16string want = u"日本語";
    ASSERT_GE(unicode->size(), want.size() * 2);
    EXPECT_EQ(std::memcmp(unicode->data(), want.data(), want.size() * 2), 0);
}

// The emptied clipboard refuses the converted text (faults/brhtml.exe, the
// first SetClipboardData failing): what the run read goes back byte for
// byte, in its place at the front, and the report names what did not.
TEST_F(ClipboardMode, ATextTheClipboardRefusesLeavesWhatWasRead) {
    SkipWithout({Premise::JapaneseUserLocale});
    if (IsSkipped()) return;
    // A name of one letter is a name all the same.
    const UINT oneLetter = RegisterClipboardFormatA("Z");
    ASSERT_NE(oneLetter, 0u);
    const struct {
        const char* Shows;
        std::vector<ClipFormat> Clipboard;
        std::string Message;
    } cases[] = {
        {"the text alone: all of it back", {{CF_TEXT, "a\nb"}}, ClipboardSetFailedMessage},
        {"a format the run did not read is lost, by name",
         {{CF_TEXT, "a\nb"}, {oneLetter, "data"}},
         ClipboardDataLostMessage({"Z"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        ASSERT_TRUE(PutClipboard(c.Clipboard)) << "the clipboard could not be prepared";
        const std::optional<std::string> textBefore = ClipboardData(CF_TEXT);
        ASSERT_TRUE(textBefore.has_value());
        std::optional<InjectedFailure> injected;
        injected.emplace("SetClipboardData#1");
        const RunResult run = RunExe(FaultsBuildPath(), "", Script({IDYES, IDOK}));
        injected.reset();
        ASSERT_EQ(RunFaults(run, 1), "");
        ASSERT_EQ(run.Boxes.size(), 2u);
        CheckBox(Ask(LineBreakQuestion, IDYES), run.Boxes[0]);
        CheckBox(Report(c.Message), run.Boxes[1]);
        EXPECT_EQ(Hex(ClipboardData(CF_TEXT).value_or("<none>")), Hex(*textBefore));
        const std::vector<UINT> formats = ClipboardFormats();
        EXPECT_TRUE(!formats.empty() && formats.front() == CF_TEXT)
            << "format " << (formats.empty() ? 0 : formats.front()) << " first";
        EXPECT_EQ(ClipboardData(oneLetter), std::nullopt);
    }
}

// Listing the formats once per format made a full clipboard hang the run
// for minutes, the clipboard held all the while. The limit only guards
// against that hang.
TEST_F(ClipboardMode, ThousandsOfFormatsBesideTheText) {
    std::vector<ClipFormat> formats = {{CF_TEXT, "a\nhttp://x.jp/"}};
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "brhtml e2e format " + std::to_string(i);
        const UINT format = RegisterClipboardFormatA(name.c_str());
        ASSERT_NE(format, 0u) << "cannot register " << name;
        formats.push_back({format, std::to_string(i)});
    }
    ASSERT_TRUE(PutClipboard(formats)) << "the clipboard could not be prepared";
    const RunResult run = RunExe(BrhtmlPath(), "", Script({IDYES, IDYES}), "", 20000);
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 2u);
    CheckBox(Ask(LineBreakQuestion, IDYES), run.Boxes[0]);
    CheckBox(UrlAsk("http://x.jp/", IDYES), run.Boxes[1]);
    EXPECT_EQ(Hex(TextOf(ClipboardData(CF_TEXT))), Hex("a<br>\r\n<a href=\"http://x.jp/\">http://x.jp/</a>"));
}

// Office programs, remote-desktop and virtual-machine clipboards offer many
// formats that they render only when asked, each taking its time (on
// Windows up to 30 s before the system gives up on it). The run reads the
// text alone: the copying program is never asked to render the others, the
// run ends as soon as its one question is answered, and the text replaces
// them all.
TEST_F(ClipboardMode, FormatsRenderedOnRequestAreNeverAskedFor) {
    const RenderingClipboardOwner owner("a\nb", 12, 1500, false);
    ASSERT_TRUE(owner.Owns()) << "the copy could not be made";
    std::vector<long> requestsAtBox;
    const RunResult run = RunExe(BrhtmlPath(), "", [&](const Box&, HWND) {
        requestsAtBox.push_back(owner.RenderRequests());
        return IDYES;
    });
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    CheckBox(Ask(LineBreakQuestion, IDYES), run.Boxes[0]);
    EXPECT_EQ(requestsAtBox, (std::vector<long>{0})) << "rendering asked for before the question";
    EXPECT_EQ(owner.RenderRequests(), 0) << "the run took " << run.Seconds << " s";
    EXPECT_EQ(Hex(TextOf(ClipboardData(CF_TEXT))), Hex("a<br>\r\nb"));
    for (const UINT format : owner.Offered())
        EXPECT_EQ(ClipboardData(format), std::nullopt) << "format " << format << " was left beside the text";
}

// A program that answers messages but never finishes rendering one of its
// formats: the run never asks for it, so it converts the text and frees the
// clipboard instead of waiting for that format without end.
TEST_F(ClipboardMode, AFormatNeverRenderedDoesNotHoldTheRun) {
    const RenderingClipboardOwner owner("a\nb", 3, 0, true);
    ASSERT_TRUE(owner.Owns()) << "the copy could not be made";
    const RunResult run = RunExe(BrhtmlPath(), "", Script({IDYES}), "", 30000);
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(owner.RenderRequests(), 0);
    EXPECT_TRUE(ClipboardIsFree());
    EXPECT_EQ(Hex(TextOf(ClipboardData(CF_TEXT))), Hex("a<br>\r\nb"));
}

// On Windows GetClipboardData gives up on a format its owner does not
// render after about 30 s; Wine waits without limit. An owner that answers
// messages but never renders the Unicode text it offered before the ANSI
// one: the run waits out that limit once at most, well within the
// harness's 60 s, and converts the ANSI text.
TEST_F(ClipboardMode, UnicodeTextNeverRenderedCostsTheSystemsLimitOnly) {
    if (const std::optional<std::string> missing = MissingPremise(Premise::RealWindows))
        GTEST_SKIP() << *missing << "; Wine's GetClipboardData waits without limit for a format never rendered";
    const RenderingClipboardOwner owner("a\nb", 0, 0, false, CF_UNICODETEXT);
    ASSERT_TRUE(owner.Owns()) << "the copy could not be made";
    const RunResult run = RunExe(BrhtmlPath(), "", Script({IDYES}));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    CheckBox(Ask(LineBreakQuestion, IDYES), run.Boxes[0]);
    EXPECT_GE(owner.RenderRequests(), 1) << "the Unicode text was never asked for: the row showed nothing";
    EXPECT_EQ(Hex(TextOf(ClipboardData(CF_TEXT))), Hex("a<br>\r\nb"));
}

// A program that copied by delayed rendering and then hung: asking it for
// the text would wait for it without end. The run ends in the report
// within seconds instead, the clipboard free and as it was.
TEST_F(ClipboardMode, HungOwnerEndsInTheReport) {
    const HungClipboardOwner owner;
    ASSERT_TRUE(owner.Owns()) << "the hung program's copy could not be made";
    const DWORD sequence = GetClipboardSequenceNumber();
    const std::vector<UINT> formats = ClipboardFormats();
    std::vector<bool> clipboardFree;
    const RunResult run = RunExe(
        BrhtmlPath(), "",
        [&](const Box&, HWND) {
            clipboardFree.push_back(ClipboardIsFree());
            return IDOK;
        },
        "", 30000);
    ASSERT_EQ(RunFaults(run, 1), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    CheckBox(Report(ClipboardOwnerNotRespondingMessage), run.Boxes[0]);
    EXPECT_EQ(clipboardFree, (std::vector<bool>{true}));
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was written";
    EXPECT_EQ(ClipboardFormats(), formats);
}

// The fault probe fails on purpose with brhtml's own reporting installed,
// each time while it holds the clipboard; every failure ends in one report
// with an OK button and exit code 1.
struct FaultCase {
    const char* Shows;
    const char* Argument;  // after the quoted path of the probe
    const char* Kind;      // nothing: the fixed report
    std::string Message;
    const char* Module;
    // The fault filter frees the clipboard before the report waits for the
    // user, as no destructor will. (Wine 8 shows it free at the box even
    // when the filter leaves it open.)
    bool ClipboardFreeAtBox;
    const char* Offset = nullptr;  // nothing: any eight hex digits
    const char* Inject = nullptr;  // a call of the probe's own made to fail
};

// The program that faults on purpose: BRHTML_FAULT_PROBE_EXE, else the one
// beside this test program.
std::string FaultProbePath() { return TestPath("BRHTML_FAULT_PROBE_EXE", "fault_probe.exe"); }

const FaultCase FaultCases[] = {
    {"a processor fault is reported", "", "EAccessViolation", AccessViolationMessage, "fault_probe.exe", true},
    // A stack overflow leaves the faulting thread almost no stack: the
    // report still comes, from the stack kept in reserve for it.
    {"a stack overflow is reported", " stack", "EStackOverflow", StackOverflowMessage, "fault_probe.exe", true},
    // A file read through a view whose disk or share fails mid-copy raises
    // an in-page error; the probe raises it with RaiseException, which lies
    // in kernelbase.dll (KERNELBASE.dll on Windows).
    {"an in-page error is the read error it is", " inpage", "EReadError", ReadErrorMessage, "kernelbase.dll", false},
    // Every allocation failing while the report is built ends in the fixed
    // report, not in a second, foreign error.
    {"a failure while reporting gives the fixed report", " report", nullptr, "", "", false},
    {"a processor fault whose report cannot be built gives the fixed report", " nomemory", nullptr, "", "", false},
    {"a stack overflow whose report cannot be built gives the fixed report", " stack nomemory", nullptr, "", "", false},
    // An address in no module is told as the program's, at its start.
    // Made at start-up through the ANSI code page when code page 932 is
    // missing.
    {"without code page 932 the fixed report comes through the ANSI code page", " report", nullptr, "", "", false,
     nullptr, "MultiByteToWideChar@1"},
    {"a fault outside every module: the program at offset 0", " nowhere", "EAccessViolation", AccessViolationMessage,
     "fault_probe.exe", true, "00000000"},
};

TEST_F(ErrorReport, FaultsAreReported) {
    for (const auto& c : FaultCases) {
        SCOPED_TRACE(c.Shows);
        std::vector<bool> clipboardFree;
        int answered = 0;
        std::optional<InjectedFailure> injected;
        if (c.Inject != nullptr) injected.emplace(c.Inject);
        const RunResult run = RunExe(FaultProbePath(), c.Argument, [&](const Box&, HWND) {
            clipboardFree.push_back(ClipboardIsFree());
            return answered++ == 0 ? IDOK : Unscripted;
        });
        injected.reset();
        EXPECT_EQ(RunFaults(run, 1), "");
        if (run.Boxes.size() != 1u) {
            ADD_FAILURE() << run.Boxes.size() << " boxes instead of one report";
            continue;
        }
        EXPECT_EQ(Hex(run.Boxes[0].Caption), Hex(ErrorReportCaption));
        EXPECT_EQ(run.Boxes[0].Buttons, (std::vector<int>{IDOK}));
        if (c.Kind == nullptr) {
            EXPECT_EQ(Hex(run.Boxes[0].Text), Hex(FixedErrorReport));
        } else {
            ExpectReportText(c.Kind, c.Message, run.Boxes[0].Text, c.Module);
        }
        if (c.Offset != nullptr) {
            const std::string& text = run.Boxes[0].Text;
            const std::size_t at = text.find(" の ");
            EXPECT_EQ(at == std::string::npos ? "" : text.substr(at + std::strlen(" の "), 8), c.Offset) << Hex(text);
        }
        if (c.ClipboardFreeAtBox) {
            EXPECT_EQ(clipboardFree, (std::vector<bool>{true}));
        }
    }
}

// What a program did under a debugger (this process): the exception that
// reached the debugger after the program's own handlers, and how many
// boxes it showed meanwhile.
struct DebuggedRun {
    bool Started = false;
    bool Ended = false;
    DWORD LastChance = 0;  // the code of the exception the program left to the debugger; 0: none
    DWORD ExitCode = 0;
    int Boxes = 0;
};

BOOL CALLBACK AnswerBoxOf(HWND window, LPARAM data) {
    auto* const run = reinterpret_cast<std::pair<DWORD, DebuggedRun*>*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (process == run->first && IsWindowVisible(window) && std::strcmp(name, "#32770") == 0) {
        ++run->second->Boxes;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

// Runs the program as a debugger runs it, for at most 20 s: every exception
// goes to the program first; one it leaves unhandled ends it.
DebuggedRun RunUnderDebugger(const std::string& exePath, const std::string& arguments) {
    DebuggedRun run;
    std::string line = "\"" + exePath + "\"" + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &process))
        return run;
    run.Started = true;
    std::pair<DWORD, DebuggedRun*> boxes{process.dwProcessId, &run};
    for (DWORD waited = 0; !run.Ended && waited < 20000;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 50)) {
            waited += 50;
            // Windows of this process that the program's calls wait for.
            for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
            EnumWindows(AnswerBoxOf, reinterpret_cast<LPARAM>(&boxes));
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
            // The system's breakpoint at the start is the debugger's.
            if (code == EXCEPTION_BREAKPOINT) break;
            status = DBG_EXCEPTION_NOT_HANDLED;
            if (event.u.Exception.dwFirstChance == 0) {
                run.LastChance = code;
                TerminateProcess(process.hProcess, 0xDEB);
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            run.Ended = true;
            run.ExitCode = event.u.ExitProcess.dwExitCode;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    if (!run.Ended) TerminateProcess(process.hProcess, 0xDEB);
    DebugActiveProcessStop(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// Under a debugger an error raised is thrown on, where a developer wants
// it: no report, and the runtime ends the program, which faults nowhere.
TEST_F(ErrorReport, UnderADebuggerAnErrorIsThrownOn) {
    const InjectedFailure injected("CreateWindowExA@1");
    const DebuggedRun run = RunUnderDebugger(FaultsBuildPath(), "");
    ASSERT_TRUE(run.Started && run.Ended) << "the program did not start or did not end";
    EXPECT_EQ(run.Boxes, 0);
    EXPECT_EQ(run.LastChance, 0u) << std::hex << "exception " << run.LastChance << " left to the debugger";
    EXPECT_NE(run.ExitCode, 0u) << "the run ended as if nothing failed";
}

// The stack protector's guard is the exe's own, seeded at start from what
// differs between processes: two runs of the probe end with it (folded to
// 32 bits) as exit code, and neither is the zero of a guard never seeded.
// Its low byte is zero, a terminator that stops a string copy run over it
// and a string read of it.
TEST_F(ErrorReport, StackGuardIsSeededInEachProcess) {
    std::vector<DWORD> guards;
    for (int i = 0; i < 2; ++i) {
        const RunResult run = RunExe(FaultProbePath(), " guard", Script({}));
        ASSERT_TRUE(run.Started && !run.TimedOut && run.Problems.empty() && run.ExitCode != NoExitCode)
            << RunFaults(run, run.ExitCode);
        guards.push_back(run.ExitCode);
    }
    EXPECT_NE(guards[0], 0u);
    EXPECT_NE(guards[1], 0u);
    EXPECT_EQ(guards[0] & 0xFF, 0u) << std::hex << guards[0];
    EXPECT_EQ(guards[1] & 0xFF, 0u) << std::hex << guards[1];
    EXPECT_NE(guards[0], guards[1]) << "the same guard in two processes";
}

// The file the fault probe's DLL creates when the process detaches it: its
// detach code runs when the process ends through ExitProcess, not when it
// is terminated.
class DetachMark {
public:
    DetachMark() {
        if (const std::string temp = TempFolder(); !temp.empty()) path_ = temp + "brhtml-probe-detached";
        Clear();
        set_ = SetEnvironmentVariableA("BRHTML_DETACH_MARK", path_.c_str()) != FALSE;
    }
    ~DetachMark() {
        SetEnvironmentVariableA("BRHTML_DETACH_MARK", nullptr);
        Clear();
    }
    DetachMark(const DetachMark&) = delete;
    DetachMark& operator=(const DetachMark&) = delete;

    // Whether the mark is absent and will be asked for by the probe.
    bool Ready() const { return set_ && !path_.empty() && !Left(); }
    bool Left() const { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    void Clear() const { DeleteFileA(path_.c_str()); }

private:
    std::string path_;
    bool set_ = false;
};

// After a processor fault the process may be corrupt: once the report is
// closed, no more of its code runs, not even the detach code of its DLLs.
// The probe's DLL leaves a mark when it is detached; the "report" run, which
// ends with ExitProcess, shows that the mark does appear when detach code
// runs.
TEST_F(ErrorReport, NothingRunsAfterAProcessorFault) {
    const DetachMark mark;
    ASSERT_TRUE(mark.Ready());

    const RunResult exited = RunExe(FaultProbePath(), " report", Script({IDOK}));
    EXPECT_EQ(RunFaults(exited, 1), "");
    EXPECT_TRUE(mark.Left()) << "ExitProcess ran no detach code";
    mark.Clear();

    for (const char* fault : {"", " stack"}) {
        SCOPED_TRACE(fault);
        const RunResult run = RunExe(FaultProbePath(), fault, Script({IDOK}));
        EXPECT_EQ(RunFaults(run, 1), "");
        EXPECT_EQ(run.Boxes.size(), 1u);
        EXPECT_FALSE(mark.Left()) << "detach code ran after the report";
        mark.Clear();
    }
}

// A write past a local array reaches the stack protector's canary, which is
// found changed when the function returns: the stack above is corrupt and
// may hold addresses an attacker chose. The process ends there and then,
// with STATUS_STACK_BUFFER_OVERRUN: no report (a box of the program's own
// built inside the corrupted process), no detach code, no other code of its.
// The clipboard it held is free again. Without the protector the overrun
// would return through the overwritten address and fault elsewhere, or not
// at all.
TEST_F(ErrorReport, StackBufferOverrunEndsTheProcessAtOnce) {
    const DetachMark mark;
    ASSERT_TRUE(mark.Ready());
    // The mark does show detach code that runs.
    const RunResult exited = RunExe(FaultProbePath(), " report", Script({IDOK}));
    ASSERT_EQ(RunFaults(exited, 1), "");
    ASSERT_TRUE(mark.Left()) << "ExitProcess ran no detach code: the mark shows nothing";
    mark.Clear();

    // Any box is unscripted; the probe ends with 3 when it could not take
    // the clipboard before the overrun.
    const RunResult run = RunExe(FaultProbePath(), " smash", Script({}));
    EXPECT_EQ(RunFaults(run, STATUS_STACK_BUFFER_OVERRUN), "");
    EXPECT_TRUE(run.Boxes.empty()) << run.Boxes.size() << " boxes, the first: " << Hex(run.Boxes.at(0).Text);
    EXPECT_FALSE(mark.Left()) << "detach code ran after the overrun";
    EXPECT_TRUE(ClipboardIsFree()) << "the clipboard the probe held is still taken";
}

// A text far larger than any pasted by hand, with no line break: converted
// whole, nothing lost or cut.
TEST(ClipboardLimits, TwoHundredMiBWithoutALineBreak) {
    std::string text(std::size_t{200} << 20, 'a');
    text.replace(text.size() / 2, 16, " http://x.jp/ b ");
    ASSERT_TRUE(PutClipboard({{CF_TEXT, text}}));
    const RunResult run = RunBrhtml("", Script({IDYES, IDNO}));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 2u);  // the line breaks, the one URL
    const std::string got = TextOf(ClipboardData(CF_TEXT));
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text) << "the text came back changed";
}

// Escaping would make the text longer than a text can be: the run ends in
// the report, and the clipboard keeps what it held.
TEST(ClipboardLimits, EscapedFormTooLongForAText) {
    const std::string text(std::size_t{430} << 20, '&');  // five bytes each once escaped
    ASSERT_TRUE(PutClipboard({{CF_TEXT, text}}));
    const DWORD sequence = GetClipboardSequenceNumber();
    const RunResult run = RunBrhtml("", Script({IDYES, IDYES, IDOK}));
    ASSERT_EQ(RunFaults(run, 1), "");
    ASSERT_EQ(run.Boxes.size(), 3u);
    EXPECT_EQ(Hex(run.Boxes[2].Caption), Hex(ErrorReportCaption));
    const bool tooLong = run.Boxes[2].Text.starts_with("ERangeError") || run.Boxes[2].Text.starts_with("EOutOfMemory");
    EXPECT_TRUE(tooLong) << Hex(run.Boxes[2].Text);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was written";
}

}  // namespace
}  // namespace brhtml::e2e
