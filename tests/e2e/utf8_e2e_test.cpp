// The test build with the UTF-8 active code page (utf8/brhtml.exe, whose
// manifest sets it) on the Japanese system (LC_ALL=ja_JP.UTF-8): GetACP()
// in the program is 65001, as on a Windows set to UTF-8. Every row first
// asks the running program for its code page, so the suite fails at once
// when the manifest entry stops working. What the program writes to the
// clipboard must be CF_UNICODETEXT (another program reads a CF_TEXT through
// the code page of its locale, 932 here), and a Shift-JIS file must give a
// UTF-8 page with its characters. Boxes are read as Unicode and compared
// with texts written here independently of the program's own constants.

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/version.h"
#include "harness.h"
#include "page_frame.h"
#include "premises.h"
#include "unicode_prompts.h"
#include "unicode_report.h"

namespace brhtml::e2e {
namespace {

using test::Units;

std::wstring W(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
std::string Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Runs the test build: BRHTML_UTF8_EXE, else <build>\utf8\brhtml.exe. A
// BRHTML_EXE meant for the other suites does not change it.
class Utf8Exe : public testing::Environment {
public:
    void SetUp() override {
        SetEnvironmentVariableA("BRHTML_EXE", TestPath("BRHTML_UTF8_EXE", "..\\..\\utf8\\brhtml.exe").c_str());
    }
};

const auto* const UseUtf8Exe = testing::AddGlobalTestEnvironment(new Utf8Exe);

// The ANSI code page of the process that shows the window, asked in that
// process: GetACP run there as a thread, whose exit code is its result; 0
// when it cannot be asked. The module that holds GetACP lies at an address
// of its own in each process, so the function is found by its offset.
UINT CodePageOfProgramOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(
        PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
        FALSE, processId);
    if (process == nullptr) return 0;
    const auto local = reinterpret_cast<const char*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetACP")));
    HMODULE localModule = nullptr;
    wchar_t name[MAX_PATH] = {};
    UINT codePage = 0;
    if (local != nullptr &&
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(local), &localModule) &&
        GetModuleBaseNameW(GetCurrentProcess(), localModule, name, MAX_PATH) > 0) {
        HMODULE modules[1024] = {};
        DWORD needed = 0;
        if (EnumProcessModulesEx(process, modules, sizeof modules, &needed, LIST_MODULES_ALL)) {
            for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < std::size(modules); ++i) {
                wchar_t other[MAX_PATH] = {};
                if (GetModuleBaseNameW(process, modules[i], other, MAX_PATH) == 0 || _wcsicmp(other, name) != 0)
                    continue;
                const char* remote =
                    reinterpret_cast<const char*>(modules[i]) + (local - reinterpret_cast<const char*>(localModule));
                const HANDLE thread = CreateRemoteThread(
                    process, nullptr, 0,
                    reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(const_cast<char*>(remote))),
                    nullptr, 0, nullptr);
                if (thread == nullptr) break;
                DWORD exitCode = 0;
                if (WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, &exitCode))
                    codePage = exitCode;
                CloseHandle(thread);
                break;
            }
        }
    }
    CloseHandle(process);
    return codePage;
}

// The handler, after the code page of the program was asked at its first
// box.
BoxHandler AskingCodePage(BoxHandler handler, UINT& codePage) {
    return [handler = std::move(handler), &codePage](const Box& box, HWND window) {
        if (codePage == 0) codePage = CodePageOfProgramOf(window);
        return handler(box, window);
    };
}

const std::wstring Caption = W(unicode_prompts::Caption);
const std::wstring LineBreakQuestion = W(unicode_prompts::LineBreakQuestion);
const std::wstring SpecialCharsQuestion = W(unicode_prompts::ClipboardSpecialCharsQuestion);
const std::wstring HtmlOfferQuestion = W(unicode_prompts::HtmlOfferQuestion);
const std::wstring TitleQuestion = W(unicode_prompts::TitleQuestion);

std::wstring UrlQuestion(const std::wstring& url) {
    return W(unicode_prompts::UrlQuestion(std::u16string(url.begin(), url.end())));
}

std::wstring Confirmation(const std::wstring& source, const std::wstring& output) {
    return W(unicode_prompts::FileConfirmation(std::u16string(source.begin(), source.end()),
                                               std::u16string(output.begin(), output.end())));
}

void ExpectQuestion(const Box& box, const std::wstring& text) {
    EXPECT_EQ(Units(box.CaptionW), Units(Caption));
    EXPECT_EQ(Units(box.TextW), Units(text));
    EXPECT_EQ(box.Buttons, (std::vector<int>{IDYES, IDNO}));
}

// The clipboard's CF_UNICODETEXT up to its NUL.
std::wstring ClipboardUnicodeText() {
    const std::optional<std::string> data = ClipboardData(CF_UNICODETEXT);
    if (!data) return L"(no CF_UNICODETEXT)";
    const std::wstring text(reinterpret_cast<const wchar_t*>(data->data()), data->size() / 2);
    return text.substr(0, text.find(L'\0'));
}

// Whether the program wrote CF_UNICODETEXT itself: the system lists the
// formats it derives after the locale, the written one first.
std::string WrittenFormat() {
    const std::vector<UINT> formats = ClipboardFormats();
    if (formats.empty()) return "an empty clipboard";
    return formats.front() == CF_UNICODETEXT ? "CF_UNICODETEXT" : "format " + std::to_string(formats.front());
}

std::wstring WorkFolder() { return TempFolderW() + L"brhtml utf8\\"; }

std::string Page(const std::string& title, const std::string& body, const std::string& label = "UTF-8") {
    return test::ExpectedPage(title, body, label.c_str());
}

int NoToTheTitle(const Box& box) { return box.TextW == TitleQuestion ? IDNO : IDYES; }

struct FileRow;

class Utf8System : public testing::Test {
protected:
    // Runs each file through the program and checks the page it saved.
    void ExpectPages(std::initializer_list<FileRow> rows);

    void SetUp() override {
        SkipWithout({Premise::JapaneseSystem});
        if (IsSkipped()) return;
        CreateDirectoryW(WorkFolder().c_str(), nullptr);
    }

    // Runs the program with the Unicode command line and checks that it ran
    // under the UTF-8 code page and ended with the exit code.
    RunResult Run(const std::wstring& arguments, BoxHandler handler, DWORD exitCode = 0) {
        UINT codePage = 0;
        RunResult run = RunBrhtmlW(arguments, AskingCodePage(std::move(handler), codePage));
        EXPECT_EQ(RunFaults(run, exitCode), "");
        EXPECT_EQ(codePage, 65001u) << "the program did not run under the UTF-8 code page";
        return run;
    }
};

TEST_F(Utf8System, JapaneseClipboardTextWrittenAsUnicode) {
    ASSERT_TRUE(PutClipboard({{CF_UNICODETEXT, Bytes(u"日本語のテキスト\r\nhttp://x.jp/")}}))
        << "the clipboard could not be prepared";
    const RunResult run = Run(L"", Script({IDYES, IDYES}));
    ASSERT_EQ(run.Boxes.size(), 2u);
    ExpectQuestion(run.Boxes[0], LineBreakQuestion);
    ExpectQuestion(run.Boxes[1], UrlQuestion(L"http://x.jp/"));
    EXPECT_EQ(WrittenFormat(), "CF_UNICODETEXT");
    EXPECT_EQ(Units(ClipboardUnicodeText()),
              Units(W(u"日本語のテキスト<br>\r\n<a href=\"http://x.jp/\">http://x.jp/</a>")));
}

TEST_F(Utf8System, EmojiClipboardTextWrittenAsUnicode) {
    // Outside the macros: code page 932 lacks the emoji for their texts.
    const std::string copied = Bytes(u"😀 한국 Grüße\r\n<b>");
    const std::wstring converted = W(u"😀 한국 Grüße<br>\r\n&lt;b&gt;");
    ASSERT_TRUE(PutClipboard({{CF_UNICODETEXT, copied}})) << "the clipboard could not be prepared";
    const RunResult run = Run(L"", Script({IDYES, IDYES}));
    ASSERT_EQ(run.Boxes.size(), 2u);
    ExpectQuestion(run.Boxes[0], LineBreakQuestion);
    ExpectQuestion(run.Boxes[1], SpecialCharsQuestion);
    EXPECT_EQ(WrittenFormat(), "CF_UNICODETEXT");
    EXPECT_EQ(Units(ClipboardUnicodeText()), Units(converted));
}

// "HTML Format" as a browser writes it, the offsets counted in bytes.
std::string HtmlDataWithOffsets(const std::string& fragment) {
    const std::string head = "<html><body>\r\n<!--StartFragment-->";
    const std::string tail = "<!--EndFragment-->\r\n</body></html>";
    char header[160];
    const int headerSize = 97;  // the header below, with its 8-digit numbers
    const int startHtml = headerSize, startFragment = headerSize + static_cast<int>(head.size());
    const int endFragment = startFragment + static_cast<int>(fragment.size());
    const int endHtml = endFragment + static_cast<int>(tail.size());
    std::snprintf(header, sizeof header,
                  "Version:0.9\r\nStartHTML:%08d\r\nEndHTML:%08d\r\nStartFragment:%08d\r\nEndFragment:%08d\r\n",
                  startHtml, endHtml, startFragment, endFragment);
    return header + head + fragment + tail;
}

struct FragmentRow {
    const char* Shows;
    std::string Fragment;  // UTF-8
    std::u16string Written;
};

// Both fragments went out as CF_TEXT in UTF-8, with the locale of code page
// 932 beside it, before the program knew the UTF-8 code page; readers got
// "<p>Grﾃｼﾃ歹 …". Under code page 932 the second goes out as CF_TEXT.
TEST_F(Utf8System, FragmentsWrittenAsUnicode) {
    const FragmentRow rows[] = {
        {"characters of every kind", U8(u8"<p>Grüße 😀 日本 한</p>"), u"<p>Grüße 😀 日本 한</p>"},
        {"characters code page 932 holds", U8(u8"<p>日本語</p>"), u"<p>日本語</p>"},
    };
    for (const FragmentRow& row : rows) {
        SCOPED_TRACE(row.Shows);
        ASSERT_TRUE(
            PutClipboard({{CF_UNICODETEXT, Bytes(u"copied")}, {HtmlFormat(), HtmlDataWithOffsets(row.Fragment)}}))
            << "the clipboard could not be prepared";
        const RunResult run = Run(L"", Script({IDYES}));
        ASSERT_EQ(run.Boxes.size(), 1u);
        ExpectQuestion(run.Boxes[0], HtmlOfferQuestion);
        EXPECT_EQ(WrittenFormat(), "CF_UNICODETEXT");
        EXPECT_EQ(Units(ClipboardUnicodeText()), Units(W(row.Written)));
    }
}

// Pages for the browser check (tests/browser_check.sh): beside each,
// "<name>.expected" holds the title and body text a browser must show.
void WriteForBrowser(const std::string& name, const std::string& page, const std::string& title,
                     const std::string& body) {
    const std::string folder = BrowserPagesFolder() + "\\";
    CreateDirectoryA(BrowserPagesFolder().c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder + name + ".html", page)) << "cannot write the page for the browser";
    ASSERT_TRUE(WriteWholeFile(folder + name + ".expected", title + "\n" + body + "\n"));
}

struct FileRow {
    const char* Shows;
    std::u16string Name;  // in the work folder
    std::string Content;
    std::string Page;
    const char* BrowserPage = nullptr;  // the name it is checked under in Chromium
    std::string BrowserBody;            // UTF-8, as Chromium shows the body's markup
};

std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + Bytes(text); }

TEST_F(Utf8System, FilesGiveUtf8Pages) {
    // clang-format off
    ExpectPages({
        {"UTF-8", u"utf8.txt", U8(u8"Grüße 😀 日本 한\r\n"), Page("utf8.txt", U8(u8"Grüße 😀 日本 한<br>\r\n")), nullptr, ""},
        {"UTF-16", u"utf16.txt", Utf16File(u"한국 😀 „ok“"), Page("utf16.txt", U8(u8"한국 😀 „ok“")), nullptr, ""},
    });
    // clang-format on
}

// Files of older programs are Shift-JIS, the code page of the user's
// language; a page must still be UTF-8 through and through. The string
// literals of this file are code page 932.
TEST_F(Utf8System, ShiftJisFilesGiveUtf8Pages) {
    SkipWithout({Premise::JapaneseUserLocale});
    if (IsSkipped()) return;
    ExpectPages({
        // 表示 is 95 5C 8E A6: its first character ends in a backslash.
        {"Shift-JIS", u"sjis.txt", "表示のテスト ｱｲｳ\r\n", Page("sjis.txt", U8(u8"表示のテスト ｱｲｳ<br>\r\n")),
         "utf8-shift-jis", U8(u8"表示のテスト ｱｲｳ<br>")},
        {"Shift-JIS under a Japanese name", u"メモ.txt", "日本語のメモ", Page(U8(u8"メモ.txt"), U8(u8"日本語のメモ")),
         "utf8-memo", U8(u8"日本語のメモ")},
    });
}

void Utf8System::ExpectPages(std::initializer_list<FileRow> rows) {
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.Shows);
        const std::wstring source = WorkFolder() + W(row.Name);
        const std::wstring output = source.substr(0, source.size() - 4) + L".html";
        DeleteFileW(output.c_str());
        ASSERT_TRUE(WriteWholeFile(source, row.Content)) << "cannot write the source";
        const RunResult run = Run(L" \"" + source + L"\"", SavingAs("", NoToTheTitle));
        ASSERT_EQ(run.Boxes.size(), 3u);
        ExpectQuestion(run.Boxes[0], Confirmation(source, output));
        ExpectQuestion(run.Boxes[1], TitleQuestion);
        EXPECT_EQ(Units(run.Boxes[2].FileNameW), Units(W(row.Name.substr(0, row.Name.size() - 4)) + L".html"));
        const std::optional<std::string> page = ReadWholeFile(output);
        ASSERT_TRUE(page.has_value()) << "no page written";
        EXPECT_EQ(Hex(*page), Hex(row.Page));
        if (row.BrowserPage != nullptr) {
            const std::string title = row.Page.substr(row.Page.find("<title>") + 7);
            ASSERT_NO_FATAL_FAILURE(
                WriteForBrowser(row.BrowserPage, *page, title.substr(0, title.find('<')), row.BrowserBody));
        }
        DeleteFileW(source.c_str());
        DeleteFileW(output.c_str());
    }
}

// Bytes that are not characters of code page 932 (a lead byte before a
// space) would have to be replaced to make UTF-8: they stay as they are, in
// a page that declares Shift_JIS.
TEST_F(Utf8System, FileCodePage932DoesNotHoldKeepsItsBytes) {
    SkipWithout({Premise::JapaneseUserLocale});
    if (IsSkipped()) return;
    const std::wstring source = WorkFolder() + L"broken.txt";
    const std::wstring output = WorkFolder() + L"broken.html";
    DeleteFileW(output.c_str());
    const std::string content = "日本 \x81 end";
    ASSERT_TRUE(WriteWholeFile(source, content)) << "cannot write the source";
    const RunResult run = Run(L" \"" + source + L"\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(run.Boxes.size(), 3u);
    const std::optional<std::string> page = ReadWholeFile(output);
    ASSERT_TRUE(page.has_value()) << "no page written";
    EXPECT_EQ(Hex(*page), Hex(Page("broken.txt", content, "Shift_JIS")));
    DeleteFileW(source.c_str());
    DeleteFileW(output.c_str());
}

TEST_F(Utf8System, ReportNamesAMissingFile) {
    const std::wstring source = WorkFolder() + W(u"無い한.txt");
    const RunResult run = Run(L" \"" + source + L"\"", Script({IDYES, IDOK}), 1);
    ASSERT_EQ(run.Boxes.size(), 2u);
    ExpectOpenErrorReport(run.Boxes[1], source);
}

}  // namespace
}  // namespace brhtml::e2e
