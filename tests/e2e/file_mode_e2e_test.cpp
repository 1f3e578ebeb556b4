// File mode of the real brhtml.exe under Wine: files in a folder of the
// test's own, the command line a dropped file gives, every box checked and
// answered, and the files afterwards compared byte for byte.

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <winioctl.h>

#include <memory>

#include "app/file_mode.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/errors.h"
#include "harness.h"
#include "page_frame.h"
#include "premises.h"

namespace brhtml::e2e {
namespace {

// The test's folder, with a trailing backslash; "%D%" in a scenario's
// strings stands for it.
std::string WorkFolder() { return TempFolder() + "brhtml e2e\\"; }

std::string Expand(std::string text) {
    const std::string folder = WorkFolder();
    for (std::size_t at; (at = text.find("%D%")) != std::string::npos;) text.replace(at, 3, folder);
    return text;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(path, bytes)) << "cannot write " << path;
}

// Removes the folder's files and sub-folders, one level deep.
void EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(folder + name + "\\");
            RemoveDirectoryA((folder + name).c_str());
        } else {
            SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA((folder + name).c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Makes a file refuse writing and replacing. Windows does that for the
// read-only attribute; Wine running as root ignores the attribute, so there
// the file is also made immutable (chattr +i), which needs root and ext4.
// False when the file could not be locked that way.
using UnixName = char* (*)(const wchar_t*);

UnixName WineUnixName() {
    return reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

bool RefusesWriting(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    CloseHandle(file);
    return false;
}

// Starts chattr on the file and waits until the file refuses writing, or
// accepts it again, as asked. Wine gives no handle to wait on for a Unix
// process, so the file itself tells when chattr is done.
bool Chattr(const std::string& flag, const std::string& path, bool refuse) {
    const UnixName unixName = WineUnixName();
    if (unixName == nullptr) return RefusesWriting(path) == refuse;
    wchar_t wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* name = unixName(wide);
    if (name == nullptr) return false;
    std::string command = "/usr/bin/chattr " + flag + " \"" + name + "\"";
    HeapFree(GetProcessHeap(), 0, name);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    for (int i = 0; i < 100; ++i) {
        if (RefusesWriting(path) == refuse) return true;
        Sleep(20);
    }
    return false;
}

bool MakeReadOnly(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    return Chattr("+i", path, true);
}

void MakeWritable(const std::string& path) {
    Chattr("-i", path, false);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void MakeSparse(const std::string& path, std::int64_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(sized) << "cannot make " << path << " that large";
}

// The temporary files and backups a write leaves when it fails to clean up:
// its names begin with "~".
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "~*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The page as the program writes it: an ANSI source's under code page 932
// declares Shift_JIS, a Unicode source's UTF-8.
std::string Page(const std::string& title, const std::string& body, const std::string& label = "Shift_JIS") {
    return test::ExpectedPage(title, body, label.c_str());
}

// Yes to every question (the dialog's overwrite question included) but the
// title question: the page's title is then the file's name.
int NoToTheTitle(const Box& box) { return box.Text == TitleQuestion ? IDNO : IDYES; }

enum class StepKind { Confirm, Question, SaveAs, Cancel, Overwrite, Info, Report };

struct Step {
    StepKind Kind;
    std::string Text;    // Confirm: the source path; Question, Info: the text; Report: the message
    std::string Detail;  // Confirm: the output path; SaveAs: the name typed (empty: keep); Report: the kind
    int Answer = IDYES;
};

Step Confirm(std::string source, std::string output, int answer = IDYES) {
    return {StepKind::Confirm, std::move(source), std::move(output), answer};
}
Step Ask(std::string text, int answer) { return {StepKind::Question, std::move(text), "", answer}; }
Step Save(std::string name = "") { return {StepKind::SaveAs, "", std::move(name), 0}; }
Step CancelDialog() { return {StepKind::Cancel, "", "", IDCANCEL}; }
Step Overwrite(int answer) { return {StepKind::Overwrite, "", "", answer}; }
Step Info(std::string text) { return {StepKind::Info, std::move(text), "", IDOK}; }
Step Report(std::string kind, std::string message) {
    return {StepKind::Report, std::move(message), std::move(kind), IDOK};
}

#define BUNSHO "文書"
#define MEMO "メモ"

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A text in the ANSI code page as UTF-8, as a Unicode page's title holds it.
std::string AnsiToUtf8(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                             wide.data(), static_cast<int>(wide.size()))));
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                     utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

// The bytes of a UTF-16 file as Notepad saves it, with its byte-order mark.
std::string Utf16File(std::u16string_view units, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Numbers in a row, each followed by a space (ASCII) or by 日 (in UTF-16
// and its UTF-8), to at least size bytes: a text in which a piece read from
// the wrong place of the file shows.
std::string NumberedText(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) text += std::to_string(i) + " ";
    return text;
}

struct NumberedUnicode {
    std::u16string Units;
    std::string Utf8;
};

NumberedUnicode NumberedKanji(std::size_t units) {
    NumberedUnicode text;
    for (int i = 0; text.Units.size() < units; ++i) {
        const std::string number = std::to_string(i);
        text.Units.append(number.begin(), number.end());
        text.Units += u'日';
        text.Utf8 += number + "\xE6\x97\xA5";  // 日
    }
    return text;
}

struct FileScenario {
    const char* Shows;
    std::vector<std::pair<std::string, std::string>> Files;  // relative name, content
    std::string Arguments;                                   // after the exe's quoted path
    std::vector<Step> Steps;
    DWORD ExitCode;
    std::vector<std::pair<std::string, std::optional<std::string>>> After;  // nothing: must not exist
    bool RunInFolder = false;
    std::string HeldOpen = "";  // a file another program holds open, unshared, during the run
    std::string ReadOnly = "";  // a file that refuses to be written or replaced
    std::string Sparse = "";    // a sparse file of SparseSize bytes
    std::int64_t SparseSize = 0;
    // A call of the program's own made to fail: faults/brhtml.exe, the
    // released program's code with BRHTML_INJECT set to this.
    const char* Inject = nullptr;
};

void PrintTo(const FileScenario& s, std::ostream* os) { *os << s.Shows; }

std::vector<FileScenario> Scenarios() {
    const Step noTitle = Ask(TitleQuestion, IDNO);
    const std::string bigText = NumberedText((std::size_t{9} << 20) + 3);
    const NumberedUnicode bigUnicode = NumberedKanji((std::size_t{9} << 19) + 1);
    // clang-format off
    return {
        {"the worked example", {{"memo.txt", "a<b\r\nc"}}, " \"%D%memo.txt\"",
         {Confirm("%D%memo.txt", "%D%memo.html"), Ask(FileSpecialCharsQuestion, IDYES), noTitle, Save()}, 0,
         {{"memo.html", Page("memo.txt", "a&lt;b<br>\r\nc")}}},
        {"empty source: the frame alone", {{"empty.txt", ""}}, " \"%D%empty.txt\"",
         {Confirm("%D%empty.txt", "%D%empty.html"), noTitle, Save()}, 0, {{"empty.html", Page("empty.txt", "")}}},
        {"CR LF and LF-only lines", {{"lines.txt", "a\r\nb\nc\r\n"}}, " \"%D%lines.txt\"",
         {Confirm("%D%lines.txt", "%D%lines.html"), noTitle, Save()}, 0,
         {{"lines.html", Page("lines.txt", "a<br>\r\nb<br>\r\nc<br>\r\n")}}},
        {"NUL and double-byte bytes pass", {{"bytes.txt", std::string("x\0" SO "表", 6)}}, " \"%D%bytes.txt\"",
         {Confirm("%D%bytes.txt", "%D%bytes.html"), noTitle, Save()}, 0,
         {{"bytes.html", Page("bytes.txt", std::string("x\0" SO "表", 6))}}},
        {"a link, escaped and confirmed", {{"u.txt", "\"http://x.jp/\""}}, " \"%D%u.txt\"",
         {Confirm("%D%u.txt", "%D%u.html"), Ask(FileSpecialCharsQuestion, IDYES),
          Ask(UrlQuestion + std::string("http://x.jp/"), IDYES), noTitle, Save()},
         0, {{"u.html", Page("u.txt", "&quot;<a href=\"http://x.jp/\">http://x.jp/</a>&quot;")}}},
        {"title Yes: the full path as given", {{"t.txt", "t"}}, " \"%D%t.txt\"",
         {Confirm("%D%t.txt", "%D%t.html"), Ask(TitleQuestion, IDYES), Save()}, 0,
         {{"t.html", Page(Expand("%D%t.txt"), "t")}}},
        {"title Yes with a relative argument", {{"rel.txt", "r"}}, " rel.txt",
         {Confirm("rel.txt", "rel.html"), Ask(TitleQuestion, IDYES), Save("%D%rel.html")}, 0,
         {{"rel.html", Page("rel.txt", "r")}}, true},
        {"names ending in a 0x5C byte", {{BUNSHO "\\" SO "フト.txt", "s"}}, " \"%D%" BUNSHO "\\" SO "フト.txt\"",
         {Confirm("%D%" BUNSHO "\\" SO "フト.txt", "%D%" BUNSHO "\\" SO "フト.html"), noTitle, Save()}, 0,
         {{BUNSHO "\\" SO "フト.html", Page(SO "フト.txt", "s")}}},
        {"several arguments: only the first", {{"a b.txt", "1"}, {"c.txt", "2"}}, " \"%D%a b.txt\" \"%D%c.txt\"",
         {Confirm("%D%a b.txt", "%D%a b.html"), noTitle, Save()}, 0,
         {{"a b.html", Page("a b.txt", "1")}, {"c.html", std::nullopt}}},
        {"No at the confirmation for a missing file", {}, " \"%D%missing.txt\"",
         {Confirm("%D%missing.txt", "%D%missing.html", IDNO)}, 0, {{"missing.html", std::nullopt}}},
        {"a missing source", {}, " \"%D%missing.txt\"",
         {Confirm("%D%missing.txt", "%D%missing.html"),
          Report("EFOpenError", "ファイル %D%missing.txt は開けません")},
         1, {{"missing.html", std::nullopt}}},
        {"cancel keeps an existing file", {{"k.txt", "new"}, {"k.html", "old"}}, " \"%D%k.txt\"",
         {Confirm("%D%k.txt", "%D%k.html"), noTitle, CancelDialog(), Info(CancelledMessage)}, 0,
         {{"k.html", "old"}}},
        {"a typed name lands in the initial folder", {{"i.txt", "i"}}, " \"%D%i.txt\"",
         {Confirm("%D%i.txt", "%D%i.html"), noTitle, Save("typed")}, 0,
         {{"typed", Page("i.txt", "i")}, {"i.html", std::nullopt}}},
        {"an output held open by another program", {{"h.txt", "h"}, {"h.html", "old"}}, " \"%D%h.txt\"",
         {Confirm("%D%h.txt", "%D%h.html"), noTitle, Save(), Overwrite(IDYES),
          Report("EFCreateError", "ファイル %D%h.html を作成できません")},
         1, {{"h.html", "old"}}, false, "h.html"},
        {"a read-only output", {{"r.txt", "r"}, {"r.html", "old"}}, " \"%D%r.txt\"",
         {Confirm("%D%r.txt", "%D%r.html"), noTitle, Save(), Overwrite(IDYES),
          Report("EFCreateError", "ファイル %D%r.html を作成できません")},
         1, {{"r.html", "old"}}, false, "", "r.html"},
        {"a source just over 2 GiB", {}, " \"%D%big.txt\"",
         {Confirm("%D%big.txt", "%D%big.html"), Report("ERangeError", RangeErrorMessage)}, 1,
         {{"big.html", std::nullopt}}, false, "", "", "big.txt", (std::int64_t{1} << 31) + 1},
        {"a source ending in .html is replaced by its page", {{"p.html", "<p>"}}, " \"%D%p.html\"",
         {Confirm("%D%p.html", "%D%p.html"), Ask(FileSpecialCharsQuestion, IDNO), noTitle, Save(),
          Overwrite(IDYES)},
         0, {{"p.html", Page("p.html", "<p>")}}},
        // Unicode sources give UTF-8 pages without the BOM, title included;
        // their URLs are found without lead bytes (the 0x82 of あ would hide
        // the one after it under code page 932).
        {"UTF-8 with BOM and a Japanese name, title No", {{MEMO ".txt", "\xEF\xBB\xBF" + U8(u8"日本語 あhttp://x.jp/\r\n")}},
         " \"%D%" MEMO ".txt\"",
         {Confirm("%D%" MEMO ".txt", "%D%" MEMO ".html"), Ask(UrlQuestion + std::string("http://x.jp/"), IDYES),
          noTitle, Save()},
         0,
         {{MEMO ".html",
           Page(U8(u8"メモ.txt"), U8(u8"日本語 あ<a href=\"http://x.jp/\">http://x.jp/</a><br>\r\n"), "UTF-8")}}},
        {"UTF-8 without BOM and a Japanese name, title Yes", {{MEMO "2.txt", U8(u8"café 😀 한국어")}},
         " \"%D%" MEMO "2.txt\"", {Confirm("%D%" MEMO "2.txt", "%D%" MEMO "2.html"), Ask(TitleQuestion, IDYES), Save()},
         0, {{MEMO "2.html", Page(AnsiToUtf8(Expand("%D%" MEMO "2.txt")), U8(u8"café 😀 한국어"), "UTF-8")}}},
        {"UTF-16 LE", {{"le.txt", Utf16File(u"한국어 <b>\r\n😀", false)}}, " \"%D%le.txt\"",
         {Confirm("%D%le.txt", "%D%le.html"), Ask(FileSpecialCharsQuestion, IDYES), noTitle, Save()}, 0,
         {{"le.html", Page("le.txt", U8(u8"한국어 &lt;b&gt;<br>\r\n😀"), "UTF-8")}}},
        {"UTF-16 BE", {{"be.txt", Utf16File(u"ｱｲｳ http://x.jp/ é", true)}}, " \"%D%be.txt\"",
         {Confirm("%D%be.txt", "%D%be.html"), Ask(UrlQuestion + std::string("http://x.jp/"), IDNO), noTitle,
          Save()},
         0, {{"be.html", Page("be.txt", U8(u8"ｱｲｳ http://x.jp/ é"), "UTF-8")}}},
        // Read through several views of the file, the first from its third
        // byte (after the two that tell UTF-16), the last cut short. Only
        // those two bytes are read with ReadFile, made to give half from its
        // second call on.
        {"a file of 9 MiB read through views", {{"big.txt", bigText}}, " \"%D%big.txt\"",
         {Confirm("%D%big.txt", "%D%big.html"), noTitle, Save()}, 0, {{"big.html", Page("big.txt", bigText)}}, false,
         "", "", "", 0, "ReadFile@2"},
        {"a UTF-16 file of 9 MiB made UTF-8 in place", {{"big16.txt", Utf16File(bigUnicode.Units, false)}},
         " \"%D%big16.txt\"", {Confirm("%D%big16.txt", "%D%big16.html"), noTitle, Save()}, 0,
         {{"big16.html", Page("big16.txt", bigUnicode.Utf8, "UTF-8")}}},
        {"a Shift-JIS file: the Shift_JIS page, bytes as they are", {{"kana.txt", "ｱｲｳ 日本"}}, " \"%D%kana.txt\"",
         {Confirm("%D%kana.txt", "%D%kana.html"), noTitle, Save()}, 0, {{"kana.html", Page("kana.txt", "ｱｲｳ 日本")}}},
        // Failures no Windows gives on demand, in the test build whose own
        // calls fail as asked.
        {"a write that says it wrote half: the write error, the old page kept", {{"w.txt", "w"}, {"w.html", "old"}},
         " \"%D%w.txt\"",
         {Confirm("%D%w.txt", "%D%w.html"), noTitle, Save(), Overwrite(IDYES), Report("EWriteError", WriteErrorMessage)},
         1, {{"w.html", "old"}}, false, "", "", "", 0, "WriteFile@1"},
        {"a view that cannot be made part-way: the rest is read, the page whole", {{"v.txt", bigText}},
         " \"%D%v.txt\"", {Confirm("%D%v.txt", "%D%v.html"), noTitle, Save()}, 0, {{"v.html", Page("v.txt", bigText)}},
         false, "", "", "", 0, "MapViewOfFile@2"},
        {"a file that cannot be mapped: read without views, the page whole", {{"m.txt", bigText}}, " \"%D%m.txt\"",
         {Confirm("%D%m.txt", "%D%m.html"), noTitle, Save()}, 0, {{"m.html", Page("m.txt", bigText)}}, false, "", "",
         "", 0, "CreateFileMappingA@1"},
        // The save dialog's library from System32 by its full path, where
        // the system rejects the flag that names the folder.
        {"a system without the flag for System32: the dialog's library by its full path", {{"l.txt", "l"}},
         " \"%D%l.txt\"", {Confirm("%D%l.txt", "%D%l.html"), noTitle, Save()}, 0, {{"l.html", Page("l.txt", "l")}},
         false, "", "", "", 0, "LoadLibraryExW#1"},
        // The source is opened first; the first temporary name beside the
        // page then counts as taken, as another program's file would.
        {"a temporary name taken: the next is tried, the page written", {{"n.txt", "n"}}, " \"%D%n.txt\"",
         {Confirm("%D%n.txt", "%D%n.html"), noTitle, Save()}, 0, {{"n.html", Page("n.txt", "n")}}, false, "", "", "",
         0, "CreateFileA#2"},
        {"a read that gives half the bytes asked for: the read error, no page", {{"s.txt", "short"}}, " \"%D%s.txt\"",
         {Confirm("%D%s.txt", "%D%s.html"), Report("EReadError", ReadErrorMessage)}, 1, {{"s.html", std::nullopt}},
         false, "", "", "", 0, "ReadFile@1"},
        {"written bytes that never reach the disk: the write error, no page", {{"f.txt", "f"}}, " \"%D%f.txt\"",
         {Confirm("%D%f.txt", "%D%f.html"), noTitle, Save(), Report("EWriteError", WriteErrorMessage)}, 1,
         {{"f.html", std::nullopt}}, false, "", "", "", 0, "FlushFileBuffers@1"},
        {"the dialog's library that cannot be loaded at all: the report with the system's code", {{"d.txt", "d"}},
         " \"%D%d.txt\"",
         {Confirm("%D%d.txt", "%D%d.html"), noTitle,
          Report("Exception", SaveDialogFailedMessage(ERROR_INVALID_PARAMETER))},
         1, {{"d.html", std::nullopt}}, false, "", "", "", 0, "LoadLibraryExW@1"},
        // Only the rejected flag is worth the second try by full path: a
        // library the system does not find is the dialog's error.
        {"the dialog's library not found in System32: the report with the system's code, no other try",
         {{"g.txt", "g"}}, " \"%D%g.txt\"",
         {Confirm("%D%g.txt", "%D%g.html"), noTitle, Report("Exception", SaveDialogFailedMessage(ERROR_MOD_NOT_FOUND))},
         1, {{"g.html", std::nullopt}}, false, "", "", "", 0, "MissingLoadLibraryExW#1"},
        // No room in the path for the library's name: nothing is loaded from
        // a path without the system folder.
        {"a system folder too long to name the dialog's library in: the report", {{"y.txt", "y"}}, " \"%D%y.txt\"",
         {Confirm("%D%y.txt", "%D%y.html"), noTitle,
          Report("Exception", SaveDialogFailedMessage(ERROR_INVALID_PARAMETER))},
         1, {{"y.html", std::nullopt}}, false, "", "", "", 0, "LoadLibraryExW#1,GetSystemDirectoryW@1"},
        // The third lookup, after SetDefaultDllDirectories and
        // GetSaveFileNameW: a library without it is no dialog's.
        {"a dialog library without CommDlgExtendedError: the report with the system's code", {{"e.txt", "e"}},
         " \"%D%e.txt\"",
         {Confirm("%D%e.txt", "%D%e.html"), noTitle, Report("Exception", SaveDialogFailedMessage(ERROR_PROC_NOT_FOUND))},
         1, {{"e.html", std::nullopt}}, false, "", "", "", 0, "GetProcAddress#3"},
        // Only a name taken is worth another try; a folder that refuses the
        // first temporary file refuses them all.
        {"a temporary file refused: the report at once, no other name tried", {{"q.txt", "q"}}, " \"%D%q.txt\"",
         {Confirm("%D%q.txt", "%D%q.html"), noTitle, Save(),
          Report("EFCreateError", "ファイル %D%q.html を作成できません")},
         1, {{"q.html", std::nullopt}}, false, "", "", "", 0, "DeniedCreateFileA#2"},
        {"a target whose presence cannot be told: the report, no page", {{"g.txt", "g"}}, " \"%D%g.txt\"",
         {Confirm("%D%g.txt", "%D%g.html"), noTitle, Save(),
          Report("EFCreateError", "ファイル %D%g.html を作成できません")},
         1, {{"g.html", std::nullopt}}, false, "", "", "", 0, "GetFileAttributesA@1"},
    };
    // clang-format on
}

class FileModeScenario : public testing::TestWithParam<FileScenario> {
protected:
    void SetUp() override {
        // The files, names and boxes are Japanese in code page 932.
        SkipWithout({Premise::JapaneseSystem});
        if (IsSkipped()) return;
        CreateDirectoryA(WorkFolder().c_str(), nullptr);
        EmptyFolder(WorkFolder());
        CreateDirectoryA((WorkFolder() + BUNSHO).c_str(), nullptr);
    }
    void TearDown() override { EmptyFolder(WorkFolder()); }
};

void CheckStep(const Step& want, const Box& got) {
    switch (want.Kind) {
    case StepKind::Confirm:
        EXPECT_EQ(Hex(got.Caption), Hex(AppTitle));
        EXPECT_EQ(Hex(got.Text), Hex(FileConfirmation(Expand(want.Text), Expand(want.Detail)).Bytes()));
        EXPECT_EQ(got.Buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_FALSE(got.HasOwner);
        break;
    case StepKind::Question:
        EXPECT_EQ(Hex(got.Caption), Hex(AppTitle));
        EXPECT_EQ(Hex(got.Text), Hex(want.Text));
        EXPECT_EQ(got.Buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_FALSE(got.HasOwner);
        break;
    case StepKind::SaveAs:
    case StepKind::Cancel:
        EXPECT_TRUE(got.IsSaveDialog);
        EXPECT_EQ(Hex(got.Caption), Hex(SaveDialogTitle));
        EXPECT_EQ(got.FileTypes, (std::vector<std::string>{"HTML File(*.html;*.htm;*.shtml)"}));
        EXPECT_TRUE(got.HasOwner) << "owned by the hidden application window";
        EXPECT_FALSE(got.OwnerSeen) << "the application window is shown or has an area";
        break;
    case StepKind::Overwrite:
        // The dialog's own question, in the system's words: a message box
        // with Yes and No, or on Windows a task dialog, whose buttons no
        // window holds to be read.
        if (!got.IsTaskDialog) {
            EXPECT_EQ(got.Buttons, (std::vector<int>{IDYES, IDNO}));
        }
        break;
    case StepKind::Info:
        EXPECT_EQ(Hex(got.Caption), Hex(AppTitle));
        EXPECT_EQ(Hex(got.Text), Hex(want.Text));
        EXPECT_EQ(got.Buttons, (std::vector<int>{IDOK}));
        break;
    case StepKind::Report: {
        EXPECT_EQ(Hex(got.Caption), Hex(ErrorReportCaption));
        const std::string head = want.Detail + " がモジュール brhtml.exe の ";
        const std::string tail = " で発生しました。\r\n" + Expand(want.Text) + ".\r\n";
        ASSERT_EQ(got.Text.size(), head.size() + 8 + tail.size()) << Hex(got.Text);
        EXPECT_EQ(Hex(got.Text.substr(0, head.size())), Hex(head));
        EXPECT_EQ(Hex(got.Text.substr(head.size() + 8)), Hex(tail));
        break;
    }
    }
}

TEST_P(FileModeScenario, Runs) {
    const FileScenario& s = GetParam();
    for (const auto& [name, content] : s.Files) {
        ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + name, content));
    }
    if (!s.Sparse.empty()) {
        ASSERT_NO_FATAL_FAILURE(MakeSparse(WorkFolder() + s.Sparse, s.SparseSize));
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    if (!s.HeldOpen.empty()) {
        held = CreateFileA((WorkFolder() + s.HeldOpen).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << "cannot hold " << s.HeldOpen << " open";
    }
    if (!s.ReadOnly.empty() && !MakeReadOnly(WorkFolder() + s.ReadOnly)) {
        MakeWritable(WorkFolder() + s.ReadOnly);
        GTEST_SKIP() << "cannot make a file refuse writing here (chattr +i needs root and ext4)";
    }

    std::size_t index = 0;
    std::optional<InjectedFailure> injected;
    if (s.Inject != nullptr) injected.emplace(s.Inject);
    const RunResult run = RunExe(
        s.Inject != nullptr ? FaultsBuildPath() : BrhtmlPath(), Expand(s.Arguments),
        [&](const Box&, HWND window) {
            if (index >= s.Steps.size()) return Unscripted;
            const Step& step = s.Steps[index++];
            if (step.Kind == StepKind::SaveAs) {
                SaveAs(window, Expand(step.Detail));
                return 0;
            }
            return step.Answer;
        },
        s.RunInFolder ? WorkFolder() : "");
    injected.reset();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (!s.ReadOnly.empty()) MakeWritable(WorkFolder() + s.ReadOnly);

    ASSERT_EQ(RunFaults(run, s.ExitCode), "");
    EXPECT_EQ(Leftovers(WorkFolder()), std::vector<std::string>{});
    ASSERT_EQ(run.Boxes.size(), s.Steps.size());
    for (std::size_t i = 0; i < s.Steps.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        CheckStep(s.Steps[i], run.Boxes[i]);
    }
    for (const auto& [name, content] : s.After) {
        SCOPED_TRACE(name);
        const std::optional<std::string> got = ReadWholeFile(WorkFolder() + name);
        ASSERT_EQ(got.has_value(), content.has_value());
        if (got) {
            EXPECT_EQ(Hex(*got), Hex(*content));
        }
    }
}

// A file far larger than any written by hand converts whole.
TEST_F(FileModeScenario, TwoHundredMiBFile) {
    std::string text;
    text.reserve(std::size_t{200} << 20);
    while (text.size() < (std::size_t{200} << 20)) text += "line\r\n";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "big.txt", text));
    const RunResult run = RunBrhtml(" \"" + WorkFolder() + "big.txt\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    std::string body;
    body.reserve(text.size() / 6 * 10);
    for (std::size_t i = 0; i < text.size(); i += 6) body += "line<br>\r\n";
    const std::optional<std::string> page = ReadWholeFile(WorkFolder() + "big.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->size(), Page("big.txt", body).size());
    EXPECT_TRUE(*page == Page("big.txt", body)) << "the page differs";
}

// A folder of 248 characters, the most CreateDirectory takes, receives the
// page: the proposed path has 258 characters, within MAX_PATH, and the
// temporary file beside it must fit there too.
TEST_F(FileModeScenario, DeepFolderReceivesThePage) {
    std::string folder = WorkFolder();
    folder += std::string(248 - folder.size(), 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << "cannot make the folder";
    const std::string source = folder + "\\page.txt";
    const std::string output = folder + "\\page.html";
    ASSERT_EQ(output.size(), 258u);
    ASSERT_NO_FATAL_FAILURE(WriteBytes(source, "deep"));
    const RunResult run = RunBrhtml(" \"" + source + "\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 3u);  // the confirmation, the title, the dialog
    EXPECT_EQ(Hex(run.Boxes[0].Text), Hex(FileConfirmation(source, output).Bytes()));
    EXPECT_EQ(ReadWholeFile(output), std::optional<std::string>(Page("page.txt", "deep")));
    EXPECT_EQ(Leftovers(folder + "\\"), std::vector<std::string>{});
}

// A page with a Japanese name of two characters (four bytes in code page
// 932) where the folder leaves room for just those two: its temporary file
// beside it takes a name of two characters too, not of four, which would
// make a path longer than the system takes. CreateDirectory takes at most
// 248 characters; renamed, the folder grows to 256.
TEST_F(FileModeScenario, JapaneseNameAtThePathLimit) {
    const std::string made = WorkFolder() + std::string(248 - WorkFolder().size(), 'd');
    ASSERT_TRUE(CreateDirectoryA(made.c_str(), nullptr)) << "cannot make the folder";
    const std::string folder = made + std::string(8, 'e');
    ASSERT_TRUE(MoveFileA(made.c_str(), folder.c_str())) << "cannot rename the folder";
    const std::string source = WorkFolder() + "n.txt";
    const std::string output = folder + "\\日本";
    ASSERT_EQ(output.size(), 256u + 1 + 4);  // 259 characters
    ASSERT_NO_FATAL_FAILURE(WriteBytes(source, "x"));
    const RunResult run = RunBrhtml(" \"" + source + "\"", SavingAs(output, NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 3u);  // the confirmation, the title, the dialog
    EXPECT_EQ(ReadWholeFile(output), std::optional<std::string>(Page("n.txt", "x")));
    EXPECT_EQ(Leftovers(folder + "\\"), std::vector<std::string>{});
}

// Replacing a file keeps what it carried: a hidden file stays hidden.
TEST_F(FileModeScenario, ReplacingAHiddenFileKeepsItHidden) {
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "h.txt", "new"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "h.html", "old"));
    ASSERT_TRUE(SetFileAttributesA((WorkFolder() + "h.html").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_NE(GetFileAttributesA((WorkFolder() + "h.html").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u)
        << "the file system keeps no hidden attribute here";
    const RunResult run = RunBrhtml(" \"" + WorkFolder() + "h.txt\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    EXPECT_EQ(ReadWholeFile(WorkFolder() + "h.html"), std::optional<std::string>(Page("h.txt", "new")));
    const DWORD attributes = GetFileAttributesA((WorkFolder() + "h.html").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    if (RunningUnderWine()) {
        // Wine's ReplaceFile (8.0) only moves the new file over the old one
        // and keeps none of the old file's attributes: the page comes out
        // with the new file's own. Windows keeps them.
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "Wine keeps the attribute now: check it as on Windows";
    } else {
        EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "attributes now " << attributes;
    }
    EXPECT_EQ(Leftovers(WorkFolder()), std::vector<std::string>{});
}

// Whether the file's own access list holds an entry, not inherited, that
// allows everyone to read it.
bool AllowsEveryoneToRead(const std::string& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    bool found = false;
    if (acl != nullptr && AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        for (DWORD i = 0; i < acl->AceCount && !found; ++i) {
            ACE_HEADER* header = nullptr;
            if (!GetAce(acl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
                (header->AceFlags & INHERITED_ACE) != 0)
                continue;
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            found = EqualSid(&ace->SidStart, everyone) && (ace->Mask & FILE_GENERIC_READ) == FILE_GENERIC_READ;
        }
        FreeSid(everyone);
    }
    LocalFree(descriptor);
    return found;
}

// Adds an entry to the file's access list that allows everyone to read it.
bool AllowEveryoneToRead(const std::string& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    char everyoneName[] = "EVERYONE";  // the name BuildExplicitAccessWithName takes for the world SID
    EXPLICIT_ACCESSA access{};
    BuildExplicitAccessWithNameA(&access, everyoneName, FILE_GENERIC_READ, GRANT_ACCESS, NO_INHERITANCE);
    PACL widened = nullptr;
    bool set = SetEntriesInAclA(1, &access, acl, &widened) == ERROR_SUCCESS &&
               SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, widened, nullptr) == ERROR_SUCCESS;
    LocalFree(widened);
    LocalFree(descriptor);
    return set && AllowsEveryoneToRead(path);
}

// Replacing a page keeps what the old one carried besides its bytes: its
// attributes, the entries of its access list and its alternate data
// streams (a note another program keeps beside the page, a download's zone
// mark). Overwritten through the save dialog's own question.
TEST_F(FileModeScenario, ReplacingAPageKeepsItsAccessListAndStreams) {
    if (const std::optional<std::string> missing = MissingPremise(Premise::RealWindows))
        GTEST_SKIP() << *missing
                     << "; Wine's ReplaceFile (8.0) moves the new file over the old one and keeps none "
                        "of the old file's attributes, access list or streams";
    const std::string page = WorkFolder() + "p.html";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "p.txt", "new"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(page, "old"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(page + ":note", "kept"));
    ASSERT_TRUE(AllowEveryoneToRead(page)) << "cannot add an entry to the page's access list";
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    ASSERT_TRUE(SetFileAttributesA(page.c_str(), kept));
    ASSERT_EQ(GetFileAttributesA(page.c_str()) & kept, kept) << "the file system keeps no such attributes here";

    int systemQuestions = 0;  // the dialog's own, whether to overwrite
    const RunResult run = RunBrhtml(" \"" + WorkFolder() + "p.txt\"", SavingAs("", [&](const Box& box) {
                                        if (box.Caption != AppTitle) ++systemQuestions;
                                        return NoToTheTitle(box);
                                    }));
    ASSERT_EQ(RunFaults(run, 0), "");
    EXPECT_EQ(systemQuestions, 1) << "the dialog did not ask whether to overwrite";
    EXPECT_EQ(ReadWholeFile(page), std::optional<std::string>(Page("p.txt", "new")));
    const DWORD attributes = GetFileAttributesA(page.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & kept, kept) << "attributes now " << attributes;
    EXPECT_EQ(ReadWholeFile(page + ":note"), std::optional<std::string>("kept")) << "the stream was lost";
    EXPECT_TRUE(AllowsEveryoneToRead(page)) << "the access list lost its entry";
    EXPECT_EQ(Leftovers(WorkFolder()), std::vector<std::string>{});
}

// The program loads the system's DLLs from System32 only, so a DLL of that
// name planted beside it (in a downloads folder) is never loaded. The
// planted version.dll is the probe's DLL, which leaves a mark when the
// process that loaded it ends; beside a copy of brhtml.exe it must leave
// none, and the run must still do its work. (It has none of the real DLL's
// functions: taken by a system DLL that needs them, it fails that DLL's
// loading, and the run with it.)
TEST_F(FileModeScenario, PlantedSystemDllIsNotLoaded) {
    if (const std::optional<std::string> missing = MissingPremise(Premise::RealWindows))
        GTEST_SKIP() << *missing << "; which version.dll the save dialog's DLLs take is Windows' loader's choice";
    const std::string folder = WorkFolder() + "downloads\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << "cannot make the folder";
    ASSERT_TRUE(CopyFileA(BrhtmlPath().c_str(), (folder + "brhtml.exe").c_str(), FALSE)) << "cannot copy the exe";
    const std::string markDll = TestPath(nullptr, "detach_mark.dll");
    ASSERT_TRUE(CopyFileA(markDll.c_str(), (folder + "version.dll").c_str(), FALSE)) << "cannot plant " << markDll;
    const std::string mark = WorkFolder() + "loaded";
    ASSERT_TRUE(SetEnvironmentVariableA("BRHTML_DETACH_MARK", mark.c_str()));
    const std::shared_ptr<void> unset(nullptr, [](void*) { SetEnvironmentVariableA("BRHTML_DETACH_MARK", nullptr); });
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "v.txt", "v"));

    const RunResult run = RunExe(folder + "brhtml.exe", " \"" + WorkFolder() + "v.txt\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    EXPECT_EQ(ReadWholeFile(WorkFolder() + "v.html"), std::optional<std::string>(Page("v.txt", "v")));
    EXPECT_EQ(GetFileAttributesA(mark.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted version.dll was loaded";
}

// The dialog opens in the folder of the proposed page even after the user
// saved elsewhere once: Windows' dialog remembers the last folder a program
// saved in and may prefer it to the one the program proposes. The second
// run keeps the proposed name; where the page lands is the folder the
// dialog showed.
TEST_F(FileModeScenario, DialogOpensInTheProposedFolderAfterSavingElsewhere) {
    if (const std::optional<std::string> missing = MissingPremise(Premise::RealWindows))
        GTEST_SKIP() << *missing
                     << "; the folder kept between runs is that of Windows' Common Item Dialog, "
                        "and Wine shows the classic dialog";
    const std::string elsewhere = WorkFolder() + "elsewhere\\";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr)) << "cannot make the folder";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "f.txt", "f"));
    const std::string arguments = " \"" + WorkFolder() + "f.txt\"";

    const RunResult first = RunBrhtml(arguments, SavingAs(elsewhere + "f.html", NoToTheTitle));
    ASSERT_EQ(RunFaults(first, 0), "");
    ASSERT_TRUE(ReadWholeFile(elsewhere + "f.html").has_value()) << "the first run saved nothing elsewhere";
    ASSERT_TRUE(DeleteFileA((elsewhere + "f.html").c_str()));

    const RunResult second = RunBrhtml(arguments, SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(second, 0), "");
    EXPECT_EQ(ReadWholeFile(WorkFolder() + "f.html"), std::optional<std::string>(Page("f.txt", "f")));
    EXPECT_FALSE(ReadWholeFile(elsewhere + "f.html").has_value()) << "the dialog opened in the folder saved in before";
}

// A name code page 932 lacks (hangul, an emoji), dropped as Explorer drops
// it: the program works on the Unicode name, shows it whole and writes a
// UTF-8 page, the Shift-JIS text converted for it.
TEST_F(FileModeScenario, NameTheCodePageLacks) {
    const std::string ansiFolder = WorkFolder();
    const std::wstring folder(ansiFolder.begin(), ansiFolder.end());  // an ASCII folder
    const std::u16string name = u"한국😀";
    const std::wstring source = folder + std::wstring(name.begin(), name.end()) + L".txt";
    const std::wstring output = folder + std::wstring(name.begin(), name.end()) + L".html";
    ASSERT_TRUE(WriteWholeFile(source, "ｱｲｳ")) << "cannot write the source";  // half-width katakana in code page 932

    const RunResult run = RunBrhtmlW(L" \"" + source + L"\"", SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 3u);
    const std::wstring& proposed = run.Boxes[2].FileNameW;
    const std::u16string confirmation = u"ファイル\"" + std::u16string(source.begin(), source.end()) +
                                        u"\"をHTMLに変換し、\r\n\"" + std::u16string(output.begin(), output.end()) +
                                        u"\"に出力します。\r\nよろしいですか？";
    EXPECT_TRUE(run.Boxes[0].TextW == std::wstring(confirmation.begin(), confirmation.end()))
        << "the confirmation does not show the name whole";
    EXPECT_TRUE(proposed == std::wstring(name.begin(), name.end()) + L".html") << "the proposed name is not whole";

    const std::optional<std::string> bytes = ReadWholeFile(output);
    ASSERT_TRUE(bytes.has_value()) << "no page written";
    const std::string expected = Page(U8(u8"한국😀.txt"), U8(u8"ｱｲｳ"), "UTF-8");
    EXPECT_EQ(Hex(*bytes), Hex(expected));
    DeleteFileW(source.c_str());
    DeleteFileW(output.c_str());
}

// Explorer passes every selected file, and the program's own path comes
// first: neither a further file named in hangul nor a folder of the
// program's named so changes how the first file is read. Its page is the
// one it gets dropped alone, a Shift_JIS page of its own bytes; a page made
// from a Unicode reading of its name would turn 0xA0 into U+F8F0 and a lone
// lead byte into ・ and swallow the line feed after it.
TEST_F(FileModeScenario, FirstDroppedFileDecidesAlone) {
    const std::string ansiFolder = WorkFolder();
    const std::wstring folder(ansiFolder.begin(), ansiFolder.end());  // an ASCII folder
    const std::string source = "日本語\xA0" MEMO "\r\nx\x81\nend";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "sj.txt", source));
    const std::wstring hangulFile = folder + L"한.txt";
    const std::wstring hangulPage = folder + L"한.html";
    const std::wstring hangulFolder = folder + L"한";
    const std::wstring copiedExe = hangulFolder + L"\\brhtml.exe";
    const std::string exe = BrhtmlPath();
    // Names the work folder's own clean-up (ANSI) cannot reach, removed
    // before and after, also after a failed check.
    const auto removeHangulNames = [&] {
        DeleteFileW(hangulFile.c_str());
        DeleteFileW(hangulPage.c_str());
        DeleteFileW(copiedExe.c_str());
        RemoveDirectoryW(hangulFolder.c_str());
    };
    removeHangulNames();
    const std::shared_ptr<void> removeAtEnd(nullptr, [&](void*) { removeHangulNames(); });
    ASSERT_TRUE(WriteWholeFile(hangulFile, "second")) << "cannot write the second file";
    ASSERT_TRUE(CreateDirectoryW(hangulFolder.c_str(), nullptr)) << "cannot make the folder";
    ASSERT_TRUE(CopyFileW(std::wstring(exe.begin(), exe.end()).c_str(), copiedExe.c_str(), TRUE))
        << "cannot copy the exe";
    const std::wstring firstFile = L" \"" + folder + L"sj.txt\"";

    const RunResult alone = RunBrhtmlW(firstFile, SavingAs("", NoToTheTitle));
    ASSERT_EQ(RunFaults(alone, 0), "");
    ASSERT_EQ(alone.Boxes.size(), 3u);  // the confirmation, the title, the dialog
    const std::optional<std::string> page = ReadWholeFile(WorkFolder() + "sj.html");
    ASSERT_TRUE(page.has_value()) << "no page written";
    EXPECT_EQ(Hex(*page), Hex(Page("sj.txt", "日本語\xA0" MEMO "<br>\r\nx\x81<br>\r\nend")));
    ASSERT_TRUE(DeleteFileA((WorkFolder() + "sj.html").c_str()));

    // clang-format off
    const struct {
        const char* Shows;
        std::wstring Exe;
        std::wstring Arguments;
    } drops[] = {
        {"a second file named in hangul", std::wstring(exe.begin(), exe.end()), firstFile + L" \"" + hangulFile + L"\""},
        {"the program in a folder named in hangul", copiedExe, firstFile},
    };
    // clang-format on
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.Shows);
        const RunResult run = RunExeW(drop.Exe, drop.Arguments, SavingAs("", NoToTheTitle));
        ASSERT_EQ(RunFaults(run, 0), "");
        ASSERT_EQ(run.Boxes.size(), alone.Boxes.size());
        for (std::size_t i = 0; i < run.Boxes.size(); ++i)
            EXPECT_TRUE(run.Boxes[i].TextW == alone.Boxes[i].TextW) << "box " << i << " differs";
        const std::optional<std::string> got = ReadWholeFile(WorkFolder() + "sj.html");
        ASSERT_TRUE(got.has_value()) << "no page written";
        EXPECT_EQ(Hex(*got), Hex(*page));
        ASSERT_TRUE(DeleteFileA((WorkFolder() + "sj.html").c_str()));
    }
    EXPECT_FALSE(ReadWholeFile(hangulPage).has_value()) << "the second file was converted";
}

// Pages for the browser check that runs after this suite
// (tests/browser_check.sh): beside each page, "<name>.expected" holds in
// UTF-8 the title and the body text that a browser must show. Short and
// mostly-ASCII Shift-JIS pages are the ones a browser's detector guesses
// wrong without a declaration.
class BrowserPages : public Needing<Premise::JapaneseSystem> {};

TEST_F(BrowserPages, Written) {
    struct BrowserPage {
        std::string Name;
        std::string Source;  // the file's name in the work folder
        std::string Content;
        std::string Title;  // UTF-8
        std::string Body;   // UTF-8
    };
    const std::vector<BrowserPage> pages = {
        {"kana", "kana.txt", "ｱｲｳ", "kana.txt", U8(u8"ｱｲｳ")},
        {"mostly-ascii", "abc.txt", "abc 漢 def", "abc.txt", U8(u8"abc 漢 def")},
        {"memo-utf8", MEMO ".txt", U8(u8"日本語のメモ 😀 한국어"), U8(u8"メモ.txt"), U8(u8"日本語のメモ 😀 한국어")},
        {"utf16", "utf16.txt", Utf16File(u"Grüße „ok“ 😀", false), "utf16.txt", U8(u8"Grüße „ok“ 😀")},
    };
    const std::string folder = BrowserPagesFolder() + "\\";
    CreateDirectoryA(BrowserPagesFolder().c_str(), nullptr);
    EmptyFolder(folder);
    CreateDirectoryA(WorkFolder().c_str(), nullptr);
    EmptyFolder(WorkFolder());
    for (const BrowserPage& page : pages) {
        SCOPED_TRACE(page.Name);
        ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + page.Source, page.Content));
        const std::string output = folder + page.Name + ".html";
        const RunResult run = RunBrhtml(" \"" + WorkFolder() + page.Source + "\"", SavingAs(output, NoToTheTitle));
        ASSERT_EQ(RunFaults(run, 0), "");
        ASSERT_TRUE(ReadWholeFile(output).has_value()) << "no page written";
        ASSERT_NO_FATAL_FAILURE(WriteBytes(folder + page.Name + ".expected", page.Title + "\n" + page.Body + "\n"));
    }
    EmptyFolder(WorkFolder());
}

// A Windows set to UTF-8 system-wide (GetACP() 65001 for a program
// without a manifest entry, this test program included): a file that is not
// UTF-8 is read in the legacy code page of the Japanese user locale, 932,
// and its page declares Shift_JIS with the file's bytes as they are.
class FileModeUnderTheUtf8Option : public Needing<Premise::SystemWideUtf8, Premise::JapaneseUserLocale> {
protected:
    void SetUp() override {
        Needing::SetUp();
        if (IsSkipped()) return;
        CreateDirectoryA(WorkFolder().c_str(), nullptr);
        EmptyFolder(WorkFolder());
    }
    void TearDown() override { EmptyFolder(WorkFolder()); }
};

TEST_F(FileModeUnderTheUtf8Option, ShiftJisFileGivesAShiftJisPage) {
    // The boxes read as ANSI come back in UTF-8 here: the title question is
    // told by its Unicode text.
    wchar_t title[512] = {};
    ASSERT_GT(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, TitleQuestion, -1, title, 512), 0);
    const std::wstring titleQuestion = title;
    const std::string source = "\xB1\xB2\xB3 \x93\xFA\x96\x7B";  // ｱｲｳ 日本 in code page 932, not UTF-8
    ASSERT_NO_FATAL_FAILURE(WriteBytes(WorkFolder() + "sj.txt", source));
    const auto noToTheTitle = [&](const Box& box) { return box.TextW == titleQuestion ? IDNO : IDYES; };
    const RunResult run = RunBrhtml(" \"" + WorkFolder() + "sj.txt\"", SavingAs("", noToTheTitle));
    ASSERT_EQ(RunFaults(run, 0), "");
    const std::optional<std::string> page = ReadWholeFile(WorkFolder() + "sj.html");
    ASSERT_TRUE(page.has_value()) << "no page written";
    EXPECT_EQ(Hex(*page), Hex(Page("sj.txt", source)));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FileModeScenario, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<FileScenario>& param) {
                             static const std::vector<std::string> names = RowNames(Scenarios());
                             return names.at(param.index);
                         });

}  // namespace
}  // namespace brhtml::e2e
