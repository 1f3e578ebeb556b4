// The real brhtml.exe under Wine as a Western system (LC_ALL=en_US.UTF-8,
// ANSI code page 1252), started as Explorer starts a program: CreateProcessW
// with a Unicode command line. Every box is read as Unicode and compared
// with the Japanese text written here independently of the program's own
// constants, so a text shown from the wrong code page fails.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/version.h"
#include "harness.h"
#include "page_frame.h"
#include "premises.h"
#include "unicode_prompts.h"
#include "unicode_report.h"

namespace brhtml::e2e {
namespace {

// The clipboard scenarios put data on the clipboard and read it back after the run, while the file
// scenarios pass a quoted path and, where a page is expected, compare it byte for byte. A handler
// answers the program's boxes as they appear, and the run keeps them in order for checking
// afterwards. The exit state and the number of boxes are asserted first, because the later checks
// index into the boxes. All file scenarios share one work folder, so those expecting a page delete
// an old one first; a page found afterwards then comes from this run.
std::wstring W(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

using test::Units;

const std::wstring Caption = W(unicode_prompts::Caption);

// A folder of the test's own, with a trailing backslash.
std::wstring WorkFolder() { return TempFolderW() + L"brhtml western\\"; }

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to end the test as well.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(path, bytes)) << "cannot write " << Units(path);
}

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string Utf8Page(const std::string& title, const std::string& body) {
    return test::ExpectedPage(title, body, "UTF-8");
}

std::wstring Confirmation(const std::wstring& source, const std::wstring& output) {
    return W(unicode_prompts::FileConfirmation(std::u16string(source.begin(), source.end()),
                                               std::u16string(output.begin(), output.end())));
}

const std::wstring TitleQuestion = W(unicode_prompts::TitleQuestion);

// Answering No keeps the title to the file name, so the expected page does not depend on where the
// temporary folder lies.
int NoToTheTitle(const Box& box) { return box.TextW == TitleQuestion ? IDNO : IDYES; }

class WesternSystem : public testing::Test {
protected:
    void SetUp() override {
        SkipWithout({Premise::WesternSystem});
        // A skip inside SkipWithout returns only from that helper, so SetUp has to stop by itself.
        if (IsSkipped()) return;
        // The result is ignored because the call fails harmlessly when an earlier test has already
        // made the folder.
        CreateDirectoryW(WorkFolder().c_str(), nullptr);
    }
};

void ExpectQuestion(const Box& box, const std::wstring& text) {
    EXPECT_EQ(Units(box.CaptionW), Units(Caption));
    EXPECT_EQ(Units(box.TextW), Units(text));
    EXPECT_EQ(box.Buttons, (std::vector<int>{IDYES, IDNO}));
}

TEST_F(WesternSystem, ClipboardQuestionsAndAJapaneseTextConvertedWhole) {
    const std::u16string text = u"日本語のテキスト\r\nhttp://x.jp/";
    ASSERT_TRUE(
        PutClipboard({{CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)}}))
        << "the clipboard could not be prepared";
    const RunResult run = RunBrhtmlW(L"", Script({IDYES, IDYES}));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 2u);
    ExpectQuestion(run.Boxes[0], W(unicode_prompts::LineBreakQuestion));
    ExpectQuestion(run.Boxes[1], W(unicode_prompts::UrlQuestion(u"http://x.jp/")));

    const std::optional<std::string> data = ClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(data.has_value());
    std::wstring written(reinterpret_cast<const wchar_t*>(data->data()), data->size() / 2);
    written = written.substr(0, written.find(L'\0'));
    EXPECT_EQ(Units(written), Units(W(u"日本語のテキスト<br>\r\n<a href=\"http://x.jp/\">http://x.jp/</a>")));
}

// Code page 1252 turns the full-width ＜ and － into "<" and "-" by best
// fit: markup around the fragment written with them must not become markers
// when the fragment is cut.
TEST_F(WesternSystem, LookAlikeMarkersAroundAFragmentAreNotMarkers) {
    const std::string body =
        U8(u8"<div title=\"＜!－－StartFragment－－＞<i>INJECTED</i>\"><!--StartFragment-->ok<!--EndFragment--></div>");
    const std::string html = HtmlData(body);
    const std::u16string text = u"ok";
    ASSERT_TRUE(
        PutClipboard({{CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)},
                      {HtmlFormat(), html}}))
        << "the clipboard could not be prepared";
    const RunResult run = RunBrhtmlW(L"", Script({IDYES}));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    ExpectQuestion(run.Boxes[0], W(unicode_prompts::HtmlOfferQuestion));
    const std::optional<std::string> data = ClipboardData(CF_TEXT);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(Hex(data->substr(0, data->find('\0'))), Hex("ok"));
}

TEST_F(WesternSystem, FileWithAJapaneseName) {
    const std::wstring source = WorkFolder() + W(u"メモ.txt");
    const std::wstring output = WorkFolder() + W(u"メモ.html");
    DeleteFileW(output.c_str());
    ASSERT_NO_FATAL_FAILURE(WriteBytes(source, "hello\r\n"));
    const RunResult run = RunBrhtmlW(L" \"" + source + L"\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 3u);
    const std::wstring& proposed = run.Boxes[2].FileNameW;
    ExpectQuestion(run.Boxes[0], Confirmation(source, output));
    ExpectQuestion(run.Boxes[1], TitleQuestion);
    EXPECT_EQ(Units(run.Boxes[2].CaptionW), Units(W(unicode_prompts::SaveDialogTitle)));
    EXPECT_EQ(Units(proposed), Units(W(u"メモ.html")));
    EXPECT_EQ(ReadWholeFile(output), std::optional<std::string>(Utf8Page(U8(u8"メモ.txt"), "hello<br>\r\n")));
    DeleteFileW(source.c_str());
    DeleteFileW(output.c_str());
}

// The old page under a Japanese name goes to a backup beside it, made in
// UTF-16, which is removed once the new page is in place: nothing is left
// beside the page.
TEST_F(WesternSystem, AJapaneseNamedPageReplacedLeavesNothingBeside) {
    const std::wstring source = WorkFolder() + W(u"置換.txt");
    const std::wstring output = WorkFolder() + W(u"置換.html");
    ASSERT_NO_FATAL_FAILURE(WriteBytes(source, "new\r\n"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(output, "old"));
    const RunResult run = RunBrhtmlW(L" \"" + source + L"\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 4u);  // the confirmation, the title, the dialog, its overwrite question
    EXPECT_EQ(ReadWholeFile(output), std::optional<std::string>(Utf8Page(U8(u8"置換.txt"), "new<br>\r\n")));
    std::vector<std::wstring> beside;
    WIN32_FIND_DATAW found;
    if (const HANDLE search = FindFirstFileW((WorkFolder() + L"~*").c_str(), &found); search != INVALID_HANDLE_VALUE) {
        do beside.push_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    for (const std::wstring& name : beside) DeleteFileW((WorkFolder() + name).c_str());
    EXPECT_TRUE(beside.empty()) << Units(beside.front());
    DeleteFileW(source.c_str());
    DeleteFileW(output.c_str());
}

TEST_F(WesternSystem, ReportNamesAMissingFile) {
    const std::wstring source = WorkFolder() + W(u"無い.txt");
    // The source is never created: Yes accepts the conversion, and OK closes the report that
    // follows.
    const RunResult run = RunBrhtmlW(L" \"" + source + L"\"", Script({IDYES, IDOK}));
    ASSERT_EQ(RunFaults(run, 1), "");
    ASSERT_EQ(run.Boxes.size(), 2u);
    ExpectOpenErrorReport(run.Boxes[1], source);
}

// The report made at start-up for when no other can be built is Japanese
// in Unicode, converted from the program's own code page, not the system's.
TEST_F(WesternSystem, FixedReportInTheProgramsOwnCodePage) {
    const RunResult run = RunExe(TestPath("BRHTML_FAULT_PROBE_EXE", "fault_probe.exe"), " report", Script({IDOK}));
    ASSERT_EQ(RunFaults(run, 1), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(Units(run.Boxes[0].CaptionW), Units(W(unicode_prompts::ErrorReportCaption)));
    EXPECT_EQ(Units(run.Boxes[0].TextW), Units(W(unicode_prompts::FixedErrorReport)));
    EXPECT_EQ(run.Boxes[0].Buttons, (std::vector<int>{IDOK}));
}

TEST_F(WesternSystem, Utf8FileWithAnAsciiName) {
    const std::wstring source = WorkFolder() + L"utf8.txt";
    const std::wstring output = WorkFolder() + L"utf8.html";
    DeleteFileW(output.c_str());
    // Outside the macros: code page 932 lacks the emoji for their texts.
    const std::string text = U8(u8"日本語 😀 café");
    ASSERT_NO_FATAL_FAILURE(WriteBytes(source, text));
    const RunResult run = RunBrhtmlW(L" \"" + source + L"\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 3u);
    ExpectQuestion(run.Boxes[0], Confirmation(source, output));
    // The text has no line break or special character, so its UTF-8 bytes are expected unchanged
    // as the body.
    const std::string page = Utf8Page("utf8.txt", text);
    EXPECT_EQ(ReadWholeFile(output), std::optional<std::string>(page));
    DeleteFileW(source.c_str());
    DeleteFileW(output.c_str());
}

}  // namespace
}  // namespace brhtml::e2e
