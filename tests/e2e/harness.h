#pragma once
// Drives the real brhtml.exe from another process: prepares the clipboard,
// starts the program, reads and answers each message box, and reads what the
// program left behind.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hex.h"

namespace brhtml::e2e {

// What a message box showed.
struct Box {
    std::string Caption;
    std::string Text;
    // The same read as Unicode: what the box shows, whatever the reader's
    // code page (the A reads convert with it and hide mojibake).
    std::wstring CaptionW;
    std::wstring TextW;
    std::vector<int> Buttons;  // IDYES, IDNO, IDOK, IDCANCEL present, in that order
    int DefaultButton = 0;
    bool HasOwner = false;
    // Whether the owner, the program's hidden window, could be seen: shown,
    // or with any area.
    bool OwnerSeen = false;
    bool IsSaveDialog = false;
    // A task dialog (as Windows may ask whether to overwrite): its text and
    // buttons are drawn inside one DirectUIHWND child, not held by windows
    // of their own, so Text and Buttons stay empty and Unread says why.
    bool IsTaskDialog = false;
    std::string Unread;  // empty when the box's text was read
    // From just before the process was started to when this box was found.
    double SeenAfter = 0;
    // Of a save dialog, the classic one or the Common Item Dialog, found by
    // walking its window tree: the name field (Wine shows the name part of
    // the proposed path) and the file-type entries.
    std::string FileName;
    std::wstring FileNameW;
    std::vector<std::string> FileTypes;
};

// A test name for each row of a table, from its Shows text: letters and
// digits kept, every other run of characters one '_'; a name an earlier row
// already has gets its row's index appended. For --gtest_filter='*Name*'.
template <class Row>
std::vector<std::string> RowNames(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string name;
        for (const char* p = rows[i].Shows; *p != '\0'; ++p) {
            const char c = *p;
            const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (kept)
                name += c;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        }
        while (!name.empty() && name.back() == '_') name.pop_back();
        if (name.empty()) name = "row";
        for (const std::string& earlier : names) {
            if (earlier == name) {
                name += "_" + std::to_string(i);
                break;
            }
        }
        names.push_back(name);
    }
    return names;
}

// Whether two module names in a report are the same module. File names
// compare without case, and the spelling differs between systems: Windows
// names a system module as it was loaded (KERNELBASE.dll), Wine in lower
// case (kernelbase.dll). Module names are ASCII.
template <class Char>
bool SameModuleName(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    const auto fold = [](Char c) { return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The exit code of a run that never ended by itself; no scenario expects it.
inline constexpr DWORD NoExitCode = 0xFFFFFFFE;

struct RunResult {
    bool Started = false;  // the process was created
    std::vector<Box> Boxes;
    DWORD ExitCode = NoExitCode;
    bool TimedOut = false;
    std::size_t PeakMemory = 0;         // the largest of the process's peak and sampled memory figures
    double Seconds = 0;                 // from start to exit
    std::vector<std::string> Problems;  // a failed start, unscripted boxes
};

// What a run did wrong, one problem a line; empty for a run that started,
// ended by itself with the expected exit code, and met no unscripted box.
std::string RunFaults(const RunResult& run, DWORD expectedExitCode);

// A handler returns this for a box it did not expect: the run records it as
// a problem and answers the box No (or Cancel, or OK).
inline constexpr int Unscripted = -1;

// Called for each box before it is answered; returns the button to press,
// 0 when it has answered the box itself, or Unscripted.
using BoxHandler = std::function<int(const Box& box, HWND window)>;

// Types the name into a save dialog's name field (unless it is empty, which
// keeps the proposed name) and presses Save.
void SaveAs(HWND dialog, const std::string& name);

// A path the test programs use: the environment variable's value when it is
// set (nullptr: none is looked at), else the path relative to the folder of
// this test program (<build>\tests\e2e\ in the build), made whole. No path of the machine
// that built them is compiled in, so the test programs run from wherever
// the build folder lies, under Wine or on Windows.
std::string TestPath(const char* variable, const char* relativeToOwnFolder);

// The folder for temporary files, with a trailing backslash, in its long
// form: the hosted Windows runners give %TEMP% as an 8.3 short path
// (C:\Users\RUNNER~1\AppData\Local\Temp). A path made from the short form
// is not the one a save dialog returns for the same file, and a folder made
// to a length from it is longer in the long form the dialog returns.
std::wstring TempFolderW();
// The same in the ANSI code page.
std::string TempFolder();

// Whether this program runs under Wine rather than on Windows.
bool RunningUnderWine();

// What a test needs of the machine it runs on.
enum class Premise {
    JapaneseSystem,      // ANSI code page 932
    JapaneseUserLocale,  // user locale 0x411, which the program writes as CF_LOCALE
    WesternSystem,       // ANSI code page 1252
    RealWindows,         // not Wine: where only Windows can show the behaviour
    SystemWideUtf8,      // a real Windows with the system-wide UTF-8 option: code page 65001 without a manifest
};

// Why this machine does not meet the premise, to skip with; nothing when it
// does.
std::optional<std::string> MissingPremise(Premise premise);

// The path of brhtml.exe that the tests drive: BRHTML_EXE, else
// <build>\brhtml.exe.
std::string BrhtmlPath();

// faults/brhtml.exe, the released program's code with its own calls made to
// fail on demand: BRHTML_FAULTS_EXE, else the one of the build this test
// program belongs to.
std::string FaultsBuildPath();

// Sets BRHTML_INJECT ("Function@N": that call of the program's own fails
// from its N-th on, see tests/e2e/injected_failures.cpp) for the programs
// started while it lives.
class InjectedFailure {
public:
    explicit InjectedFailure(const char* injection) { SetEnvironmentVariableA("BRHTML_INJECT", injection); }
    ~InjectedFailure() { SetEnvironmentVariableA("BRHTML_INJECT", nullptr); }
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;
};

// The folder the browser check reads its pages from: BRHTML_BROWSER_PAGES,
// else <build>\browser-pages.
std::string BrowserPagesFolder();

// How often a run looks for new boxes, in milliseconds: by default often
// enough for the scenarios; a benchmark that times the first box looks more
// often.
inline constexpr DWORD DefaultPollMs = 20;

// Starts the exe with the command line "<quoted exe path><arguments>", in
// the given folder (empty: this process's), and handles its boxes until it
// exits.
RunResult RunExe(const std::string& exePath, const std::string& arguments, const BoxHandler& handler,
                 const std::string& folder = "", DWORD timeoutMs = 60000, DWORD pollMs = DefaultPollMs);

inline RunResult RunBrhtml(const std::string& arguments, const BoxHandler& handler, const std::string& folder = "") {
    return RunExe(BrhtmlPath(), arguments, handler, folder);
}

// Starts the exe as Explorer starts a program: CreateProcessW with the
// command line "<quoted exe path><arguments>" in UTF-16.
RunResult RunExeW(const std::wstring& exePath, const std::wstring& arguments, const BoxHandler& handler);

// The same for brhtml.exe, whose path is ASCII.
RunResult RunBrhtmlW(const std::wstring& arguments, const BoxHandler& handler);

// A handler that answers from a script, in order; a box beyond the script is
// unscripted.
BoxHandler Script(std::vector<int> answers);

// A handler for a file-mode run: in the save dialog it types the name (an
// empty one keeps the proposed name) and saves; every other box gets
// answer(box).
BoxHandler SavingAs(std::string name, std::function<int(const Box&)> answer);

// One format to put on the clipboard; no data means delayed rendering that
// the owner never fulfils.
struct ClipFormat {
    UINT Format;
    std::optional<std::string> Data;
};

UINT HtmlFormat();

// "HTML Format" data around the body, with a header as browsers write it
// (its offsets are not read).
std::string HtmlData(const std::string& body);

// Replaces the clipboard content; false when that could not be done. A
// hidden window of this process owns it afterwards and answers every render
// request of a delayed format with nothing. A CF_UNICODETEXT text gets a
// two-byte NUL.
[[nodiscard]] bool PutClipboard(const std::vector<ClipFormat>& formats);

std::vector<UINT> ClipboardFormats();
// The bytes of a format's data (all of its memory), or nothing.
std::optional<std::string> ClipboardData(UINT format);

// Holds the clipboard open as another program might: while it lives, or,
// given a time, from a thread of its own for that long from its making.
class ClipboardHold {
public:
    ClipboardHold();
    explicit ClipboardHold(DWORD milliseconds);
    ~ClipboardHold();
    ClipboardHold(const ClipboardHold&) = delete;
    ClipboardHold& operator=(const ClipboardHold&) = delete;

    // Whether the clipboard could be taken.
    bool Held() const { return held_; }

private:
    HANDLE thread_ = nullptr;
    bool held_ = false;
};

// A program that copied text by delayed rendering (CF_TEXT put off until
// asked) and then stopped answering messages, as a hung program does: its
// window owns the clipboard while this object lives.
class HungClipboardOwner {
public:
    HungClipboardOwner();
    ~HungClipboardOwner();
    HungClipboardOwner(const HungClipboardOwner&) = delete;
    HungClipboardOwner& operator=(const HungClipboardOwner&) = delete;

    // Whether the copy was made and its window owns the clipboard.
    bool Owns() const { return owns_; }

    // What the owner's thread shares with this object.
    struct Copy;

private:
    Copy* copy_ = nullptr;
    HANDLE thread_ = nullptr;
    bool owns_ = false;
};

// A program that copied a text together with formats it renders only when
// asked (delayed rendering), as office programs, remote-desktop and virtual
// machine clipboards do: each request takes renderMs, and the last format,
// if neverRendered, is never rendered (its request returns only when this
// object ends). A format offeredFirst (0: none) is offered before the text
// and never rendered either. Its window answers every other message at
// once. Owns the clipboard while this object lives.
class RenderingClipboardOwner {
public:
    RenderingClipboardOwner(std::string text, int formats, DWORD renderMs, bool neverRendered, UINT offeredFirst = 0);
    ~RenderingClipboardOwner();
    RenderingClipboardOwner(const RenderingClipboardOwner&) = delete;
    RenderingClipboardOwner& operator=(const RenderingClipboardOwner&) = delete;

    // Whether the copy was made and its window owns the clipboard.
    bool Owns() const { return owns_; }
    // The formats offered besides the text.
    const std::vector<UINT>& Offered() const;
    // How often a program asked for data to be rendered.
    long RenderRequests() const;

    // What the owner's thread shares with this object.
    struct Copy;

private:
    Copy* copy_ = nullptr;
    HANDLE thread_ = nullptr;
    bool owns_ = false;
};

// Whether another program (this one) could open the clipboard right now.
bool ClipboardIsFree();

// Writes the bytes as the whole content of the file at path (in the ANSI
// code page, or in UTF-16); false when that failed.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const std::string& bytes);
[[nodiscard]] bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// The bytes of the file at path, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
std::optional<std::string> ReadWholeFile(const std::wstring& path);

// Waits until Wine's desktop and clipboard manager run, which start with the
// first program of a prefix: the manager empties the clipboard as it starts,
// and a program started while the desktop comes up may fail to make windows.
void WaitForDesktop();

using test::Hex;

}  // namespace brhtml::e2e
