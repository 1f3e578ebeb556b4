#include "harness.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>

namespace brhtml::e2e {

namespace {

// Lets this thread answer what other processes send to its windows (render
// requests to the clipboard owner window) while it waits.
void PumpMessages() {
    MSG msg;
    // PeekMessage also delivers messages sent from other threads and processes while it looks, and
    // it returns at once when nothing is queued, so this cannot block the polling loop.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The size passed here counts characters, not bytes, hence std::size where the ANSI twin uses
// sizeof.
std::wstring WindowTextW(HWND window) {
    wchar_t buffer[4096] = {};
    const LRESULT length = SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

// A text in this program's ANSI code page. Box and dialog texts are read as
// the UTF-16 their windows hold and converted here: read with the A message
// from another process, how Windows converts them is documented nowhere (in
// which process, with which code page, when a manifest sets the code page of
// one of the two). The tests compare the bytes in the code page the program
// under test shares with them.
std::string ToAnsi(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

std::wstring FromAnsi(const std::string& ansi) {
    const int size = static_cast<int>(ansi.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), units);
    return wide;
}

std::string ClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Every descendant of the window, children's children included, in the
// order EnumChildWindows gives them.
std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    // The callback has to be a plain function, so the lambda captures nothing and gets the vector
    // through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM param) {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The first of the windows with the ID and, unless nullptr, the class.
HWND WithId(const std::vector<HWND>& windows, int id, const char* className) {
    for (HWND window : windows)
        if (GetDlgCtrlID(window) == id && (className == nullptr || ClassName(window) == className)) return window;
    return nullptr;
}

// Searches all levels below the window, so an edit nested in an inner combo box is found too.
HWND FirstEdit(HWND window) {
    for (HWND child : Descendants(window))
        if (ClassName(child) == "Edit") return child;
    return nullptr;
}

// The walk begins at the parent, so a window does not count as inside itself.
bool Inside(HWND window, HWND ancestor) {
    for (HWND up = GetParent(window); up != nullptr; up = GetParent(up))
        if (up == ancestor) return true;
    return false;
}

// The controls of a save dialog that the tests read and fill in. The
// classic dialog has them as direct children: the file-name combo box
// (cmb13, 0x47C) with an edit inside, or a plain edit (edt1, 0x480) in older
// ones, and the file-type combo box (cmb1, 0x470). Windows' Common Item
// Dialog keeps the same IDs for them but deep inside a DUIViewWndClassName /
// DirectUIHWND tree; where the IDs are missing, its name field is the edit of
// a combo box in that tree, and its file types the combo box there without
// an edit.
struct SaveControls {
    HWND NameField = nullptr;
    HWND FileTypes = nullptr;
};

// Looks for the controls by ID first, then lets the DirectUI tree fill only the fields that are
// still nullptr. Either field can stay nullptr, and ReadBox takes a missing NameField to mean that
// this is no save dialog.
SaveControls FindSaveControls(HWND dialog) {
    const std::vector<HWND> descendants = Descendants(dialog);
    SaveControls controls;
    // The name's combo box may be a ComboBoxEx32, its edit a grandchild.
    if (HWND combo = WithId(descendants, 0x47C, nullptr)) {
        HWND edit = FirstEdit(combo);
        controls.NameField = edit != nullptr ? edit : combo;
    } else {
        controls.NameField = WithId(descendants, 0x480, "Edit");
    }
    controls.FileTypes = WithId(descendants, 0x470, "ComboBox");

    HWND view = nullptr;
    for (HWND child : descendants)
        if (ClassName(child) == "DUIViewWndClassName") view = child;
    if (view == nullptr) return controls;
    for (HWND child : descendants) {
        if (!Inside(child, view) || ClassName(child) != "ComboBox") continue;
        // An edit inside tells the two kinds of combo box apart: with one it can be the name
        // field, without one the list of file types. The first match of each kind wins, because
        // later ones find the field set.
        HWND edit = FirstEdit(child);
        if (edit != nullptr && controls.NameField == nullptr) controls.NameField = edit;
        if (edit == nullptr && controls.FileTypes == nullptr) controls.FileTypes = child;
    }
    return controls;
}

HWND NameField(HWND dialog) { return FindSaveControls(dialog).NameField; }

// The entries of the file-type combo box. Read with the W messages: the A
// ones return only the first character across processes.
std::vector<std::string> FileTypes(HWND combo) {
    std::vector<std::string> types;
    if (combo == nullptr) return types;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t wide[512] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
        types.push_back(ToAnsi(wide));
    }
    return types;
}

// Whether a box has come to what it shows. A message box and a task dialog
// have their controls when they are first seen, and so has the classic save
// dialog; the Common Item Dialog builds its view, and the name field in it,
// after it shows. So a dialog with that view, or with neither a name field
// nor a message box's text nor a task dialog's drawing, is not built yet.
bool Built(HWND window) {
    const SaveControls save = FindSaveControls(window);
    if (save.NameField != nullptr)
        return save.FileTypes != nullptr && SendMessageW(save.FileTypes, CB_GETCOUNT, 0, 0) > 0;
    for (HWND child : Descendants(window))
        if (ClassName(child) == "DUIViewWndClassName") return false;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string name = ClassName(child);
        if (name == "DirectUIHWND") return true;
        const bool icon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (name == "Static" && !icon && !WindowTextW(child).empty()) return true;
    }
    return false;
}

// How long a box may take to be built before it is read as it stands.
constexpr DWORD BuildBoundMs = 10000;

void WaitUntilBuilt(HWND window) {
    for (DWORD waited = 0; waited < BuildBoundMs && IsWindow(window) && !Built(window); waited += 20) {
        PumpMessages();
        Sleep(20);
    }
}

Box ReadBox(HWND window) {
    Box box;
    box.CaptionW = WindowTextW(window);
    box.Caption = ToAnsi(box.CaptionW);
    if (const HWND owner = GetWindow(window, GW_OWNER)) {
        box.HasOwner = true;
        RECT area{};
        box.OwnerSeen = IsWindowVisible(owner) || !GetWindowRect(owner, &area) || !IsRectEmpty(&area);
    }
    const SaveControls save = FindSaveControls(window);
    box.IsSaveDialog = save.NameField != nullptr;
    if (box.IsSaveDialog) {
        box.FileNameW = WindowTextW(save.NameField);
        box.FileName = ToAnsi(box.FileNameW);
        box.FileTypes = FileTypes(save.FileTypes);
        return box;
    }
    bool drawnByDirectUi = false;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == "DirectUIHWND") drawnByDirectUi = true;
        if (ClassName(child) != "Static") continue;
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) continue;
        const std::wstring text = WindowTextW(child);
        if (!text.empty()) {
            box.TextW = text;
            box.Text = ToAnsi(text);
        }
    }
    for (int id : {IDYES, IDNO, IDOK, IDCANCEL}) {
        HWND button = GetDlgItem(window, id);
        if (button == nullptr || !IsWindowVisible(button)) continue;
        box.Buttons.push_back(id);
        if ((GetWindowLongA(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) box.DefaultButton = id;
    }
    // A task dialog's text lies in its DirectUIHWND child, which no window
    // message reads: say so rather than leave an empty text that looks read.
    if (drawnByDirectUi && box.TextW.empty()) {
        box.IsTaskDialog = true;
        box.Unread = "a task dialog: its text and buttons are drawn by DirectUIHWND, not held by windows";
    }
    return box;
}

// Carries the process to look for into CollectBox and the windows found back out, through the one
// LPARAM that EnumWindows passes on.
struct FindBoxes {
    DWORD ProcessId;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<FindBoxes*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == find->ProcessId && IsWindowVisible(window) && IsWindowEnabled(window) && ClassName(window) == "#32770")
        find->Found.push_back(window);
    return TRUE;
}

// Serves the formats that PutClipboard offers without data. As no SetClipboardData follows the
// request, the program that asked gets a null handle from GetClipboardData.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Render requests are answered with nothing: the data never comes.
    if (message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The hidden window this program writes the clipboard with. EmptyClipboard
// gives the clipboard to the window it was opened with, and with none, the
// documentation says, SetClipboardData fails after it; delayed formats are
// rendered, here with nothing, by that window.
HWND ClipboardWindow() {
    static HWND owner = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "brhtmlE2eClipboardOwner";
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    }();
    return owner;
}

// Only one window can have the clipboard open at a time, so a busy clipboard is tried again: 100
// tries with 20 ms between them, about two seconds, before giving up.
bool OpenClipboardRetrying(HWND owner) {
    for (int i = 0; i < 100; ++i) {
        if (OpenClipboard(owner)) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

std::string TestPath(const char* variable, const char* relativeToOwnFolder) {
    std::vector<char> value(32768);
    const DWORD length =
        variable != nullptr ? GetEnvironmentVariableA(variable, value.data(), static_cast<DWORD>(value.size())) : 0;
    if (length > 0 && length < value.size()) return std::string(value.data(), length);

    std::vector<wchar_t> own(32768);
    const DWORD ownLength = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
    std::wstring folder(own.data(), ownLength < own.size() ? ownLength : 0);
    folder.erase(folder.find_last_of(L'\\') + 1);  // npos + 1: nothing left, a path relative to the current folder
    const std::wstring relative(relativeToOwnFolder, relativeToOwnFolder + std::strlen(relativeToOwnFolder));
    const std::wstring joined = folder + relative;
    std::vector<wchar_t> full(32768);
    const DWORD fullLength = GetFullPathNameW(joined.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    const std::wstring whole =
        fullLength > 0 && fullLength < full.size() ? std::wstring(full.data(), fullLength) : joined;
    // The tests start programs and name files in the ANSI code page.
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, whole.data(), static_cast<int>(whole.size()), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, whole.data(), static_cast<int>(whole.size()), path.data(), bytes, nullptr,
                            nullptr);
    return path;
}

std::wstring TempFolderW() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    std::wstring folder(temp, length < std::size(temp) ? length : 0);
    std::vector<wchar_t> whole(32768);
    const DWORD wholeLength = GetLongPathNameW(folder.c_str(), whole.data(), static_cast<DWORD>(whole.size()));
    if (wholeLength > 0 && wholeLength < whole.size()) folder.assign(whole.data(), wholeLength);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

std::string TempFolder() { return ToAnsi(TempFolderW()); }

// Wine's ntdll exports this function and the one in Windows does not.
bool RunningUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Gives the reason why a test cannot run here, or nullopt when the premise holds.
std::optional<std::string> MissingPremise(Premise premise) {
    const UINT codePage = GetACP();
    const std::string ansi = "the ANSI code page is " + std::to_string(codePage);
    switch (premise) {
    case Premise::JapaneseSystem:
        if (codePage != 932) return ansi + ", not 932 (a Japanese system)";
        break;
    case Premise::JapaneseUserLocale:
        if (const LCID user = GetUserDefaultLCID(); user != 0x411) {
            char hex[16] = {};
            // Pads to four digits, so US English, 0x409, reads 0x0409 and lines up with the 0x0411
            // in the message.
            wsprintfA(hex, "0x%04lX", static_cast<unsigned long>(user));
            return std::string("the user locale is ") + hex +
                   ", not 0x0411 (Japanese), which the clipboard gets as CF_LOCALE";
        }
        break;
    case Premise::WesternSystem:
        if (codePage != 1252) return ansi + ", not 1252 (a Western system)";
        break;
    case Premise::RealWindows:
    case Premise::SystemWideUtf8:
        // Both premises come through here, so SystemWideUtf8 asks for real Windows first and for
        // the code page after that.
        if (RunningUnderWine()) {
            using Version = const char*(CDECL*)();
            const auto version = reinterpret_cast<Version>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
            return std::string("running under Wine ") + version() + ", where only Windows can answer";
        }
        // This program has no manifest entry for UTF-8: 65001 here is the
        // system-wide option.
        if (premise == Premise::SystemWideUtf8 && codePage != 65001)
            return ansi + ", not 65001: the system-wide UTF-8 option is off";
        break;
    }
    return std::nullopt;
}

std::string BrhtmlPath() { return TestPath("BRHTML_EXE", "..\\..\\brhtml.exe"); }

std::string FaultsBuildPath() { return TestPath("BRHTML_FAULTS_EXE", "..\\..\\faults\\brhtml.exe"); }

std::string BrowserPagesFolder() { return TestPath("BRHTML_BROWSER_PAGES", "..\\..\\browser-pages"); }

void SaveAs(HWND dialog, const std::string& name) {
    // Typed as UTF-16, for the same reason the texts are read so.
    const std::wstring typed = FromAnsi(name);
    if (!name.empty()) SendMessageW(NameField(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    // Save is clicked, as a user clicks it: a dialog need not take an IDOK
    // that no button sent. Posted, since the click may bring up the
    // dialog's overwrite question, which the caller answers while the click
    // is still being handled.
    if (HWND save = GetDlgItem(dialog, IDOK))
        PostMessageW(save, BM_CLICK, 0, 0);
    else
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

namespace {

// Starts a process; false when it could not be started.
using Start = std::function<bool(PROCESS_INFORMATION& process)>;

RunResult Run(const Start& start, const BoxHandler& handler, DWORD timeoutMs, DWORD pollMs);

}  // namespace

RunResult RunExe(const std::string& exePath, const std::string& arguments, const BoxHandler& handler,
                 const std::string& folder, DWORD timeoutMs, DWORD pollMs) {
    // The arguments follow the closing quote directly, so they must bring their own leading space.
    // The quotes keep a path with spaces in one piece.
    const std::string commandLine = "\"" + exePath + "\"" + arguments;
    return Run(
        [&](PROCESS_INFORMATION& process) {
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            // CreateProcess takes a writable command line, and Run may call this several times, so
            // each attempt gets a fresh copy.
            std::vector<char> line(commandLine.begin(), commandLine.end());
            line.push_back('\0');
            return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &process) != FALSE;
        },
        handler, timeoutMs, pollMs);
}

// The wide route lets paths and arguments hold characters that the ANSI code page lacks. Folder
// and times are fixed: the current folder, a limit of 60 seconds and the default poll interval.
RunResult RunExeW(const std::wstring& exePath, const std::wstring& arguments, const BoxHandler& handler) {
    const std::wstring commandLine = L"\"" + exePath + L"\"" + arguments;
    return Run(
        [&](PROCESS_INFORMATION& process) {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
            line.push_back(L'\0');
            return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process) != FALSE;
        },
        handler, 60000, DefaultPollMs);
}

RunResult RunBrhtmlW(const std::wstring& arguments, const BoxHandler& handler) {
    const std::string exe = BrhtmlPath();
    return RunExeW(std::wstring(exe.begin(), exe.end()), arguments, handler);  // an ASCII path
}

namespace {

RunResult Run(const Start& start, const BoxHandler& handler, DWORD timeoutMs, DWORD pollMs) {
    RunResult result;
    PROCESS_INFORMATION process{};
    // Wine now and then fails a process start with an internal error; a
    // process that did not start has done nothing, so starting again is safe.
    bool started = false;
    LARGE_INTEGER startedAt, frequency;
    QueryPerformanceFrequency(&frequency);
    const auto secondsSinceStart = [&] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - startedAt.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    QueryPerformanceCounter(&startedAt);
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = start(process);
        if (!started) Sleep(200);
    }
    if (!started) {
        result.Problems.push_back("CreateProcess failed: " + std::to_string(GetLastError()));
        return result;
    }
    result.Started = true;

    // Boxes already answered, skipped while they are still on screen.
    std::set<HWND> answered;
    const DWORD begin = GetTickCount();
    while (WaitForSingleObject(process.hProcess, pollMs) == WAIT_TIMEOUT) {
        PumpMessages();
        // Sampled while the process lives: Wine keeps no figures after it ends.
        PROCESS_MEMORY_COUNTERS memory{};
        if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
            result.PeakMemory = std::max(
                {result.PeakMemory, memory.PeakPagefileUsage, memory.PagefileUsage, memory.PeakWorkingSetSize});
        if (GetTickCount() - begin > timeoutMs) {
            result.TimedOut = true;
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
        for (auto it = answered.begin(); it != answered.end();)
            it = IsWindow(*it) && IsWindowVisible(*it) ? std::next(it) : answered.erase(it);
        FindBoxes find{process.dwProcessId, {}};
        EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&find));
        for (HWND window : find.Found) {
            if (answered.count(window) != 0) continue;
            const double seenAfter = secondsSinceStart();
            // Let the box finish filling its controls, a save dialog longer.
            Sleep(50);
            WaitUntilBuilt(window);
            if (FindSaveControls(window).NameField != nullptr) Sleep(450);
            Box box = ReadBox(window);
            box.SeenAfter = seenAfter;
            result.Boxes.push_back(box);
            int answer = handler(box, window);
            if (answer == Unscripted) {
                result.Problems.push_back("unscripted box: " + Hex(box.Caption) + ": " +
                                          (box.Unread.empty() ? Hex(box.Text) : "text unread, " + box.Unread));
                answer = IDCANCEL;
                for (int id : {IDOK, IDCANCEL, IDNO})
                    for (int present : box.Buttons)
                        if (present == id) answer = id;
            }
            // A task dialog's buttons are no windows: it is told which one
            // to press.
            if (answer != 0)
                PostMessageA(window, box.IsTaskDialog ? TDM_CLICK_BUTTON : WM_COMMAND, static_cast<WPARAM>(answer), 0);
            answered.insert(window);
        }
    }
    result.Seconds = secondsSinceStart();
    if (!result.TimedOut && !GetExitCodeProcess(process.hProcess, &result.ExitCode)) result.ExitCode = NoExitCode;
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
        result.PeakMemory = std::max({result.PeakMemory, memory.PeakPagefileUsage, memory.PeakWorkingSetSize});
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

}  // namespace

// Empty when the run went as expected, otherwise one line for each fault. The exit code is
// compared only if the program started and ended by itself, so a timeout is not reported a second
// time as a wrong code.
std::string RunFaults(const RunResult& run, DWORD expectedExitCode) {
    std::string faults;
    if (!run.Started) faults += "the program did not start\n";
    if (run.TimedOut) faults += "the program did not end in time\n";
    for (const std::string& problem : run.Problems) faults += problem + "\n";
    if (run.Started && !run.TimedOut && run.ExitCode != expectedExitCode)
        faults += "exit code " + std::to_string(run.ExitCode) + ", expected " + std::to_string(expectedExitCode) + "\n";
    return faults;
}

// Gives the answers in order, one for each box, and Unscripted after the last: with two answers, a
// third box ends up in the run's Problems. Answers left over are not reported.
BoxHandler Script(std::vector<int> answers) {
    // Shared, because copying a BoxHandler copies the lambda, and all copies must go on from the
    // same position. It also lets the lambda advance the position although its captures are const.
    auto next = std::make_shared<std::size_t>(0);
    return [answers = std::move(answers), next](const Box&, HWND) {
        return *next < answers.size() ? answers[(*next)++] : Unscripted;
    };
}

BoxHandler SavingAs(std::string name, std::function<int(const Box&)> answer) {
    return [name = std::move(name), answer = std::move(answer)](const Box& box, HWND window) {
        // Boxes other than save dialogs go to the inner function. The 0 below tells Run that
        // SaveAs has already posted the OK.
        if (!box.IsSaveDialog) return answer(box);
        SaveAs(window, name);
        return 0;
    };
}

UINT HtmlFormat() { return RegisterClipboardFormatA("HTML Format"); }

std::string HtmlData(const std::string& body) {
    return "Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000170\r\nStartFragment:00000131\r\n"
           "EndFragment:00000134\r\n<html><body>\r\n" +
           body + "\r\n</body></html>";
}

bool PutClipboard(const std::vector<ClipFormat>& formats) {
    if (!OpenClipboardRetrying(ClipboardWindow())) return false;
    bool put = EmptyClipboard() != FALSE;
    for (const auto& f : formats) {
        if (!f.Data) {
            SetClipboardData(f.Format, nullptr);
            continue;
        }
        // With a closing NUL, as programs write texts: Wine takes the last
        // byte of CF_TEXT data for its terminator. A UTF-16 NUL has two bytes.
        const std::size_t nul = f.Format == CF_UNICODETEXT ? 2 : 1;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, f.Data->size() + nul);
        void* p = memory ? GlobalLock(memory) : nullptr;
        if (p == nullptr) {
            put = false;
            continue;
        }
        std::memcpy(p, f.Data->data(), f.Data->size());
        GlobalUnlock(memory);
        if (SetClipboardData(f.Format, memory) == nullptr) {
            GlobalFree(memory);
            put = false;
        }
    }
    return CloseClipboard() != FALSE && put;
}

// An empty list can mean an empty clipboard or one that could not be opened.
std::vector<UINT> ClipboardFormats() {
    std::vector<UINT> formats;
    if (!OpenClipboardRetrying(nullptr)) return formats;
    // Zero both starts the enumeration and marks its end. The list includes formats that Windows
    // derives from others, such as CF_UNICODETEXT from CF_TEXT.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
    CloseClipboard();
    return formats;
}

// Returns nullopt if the clipboard cannot be opened, lacks the format or its owner does not
// deliver it. GetClipboardData waits for an owner that renders on request, so this can take as
// long as the owner does.
std::optional<std::string> ClipboardData(UINT format) {
    if (!OpenClipboardRetrying(nullptr)) return std::nullopt;
    std::optional<std::string> data;
    if (HANDLE handle = GetClipboardData(format)) {
        if (const char* p = static_cast<const char*>(GlobalLock(handle))) {
            // Copied before the clipboard is closed, because the handle remains the clipboard's.
            // GlobalSize may exceed what was put, so a text can carry its NUL and further bytes
            // behind it.
            data = std::string(p, GlobalSize(handle));
            GlobalUnlock(handle);
        }
    }
    CloseClipboard();
    return data;
}

// Shared by the constructor's thread and the owner thread. Window and Made are written before
// Copied is set and read only after waiting for it, so they need no lock.
struct HungClipboardOwner::Copy {
    HANDLE Copied;   // set once the copy is made, or could not be
    HANDLE Release;  // set when the owner may answer again and end
    HWND Window = nullptr;
    bool Made = false;
};

namespace {

// The window is created on this thread because requests go to the thread that made the window;
// while that thread waits, they stay unanswered.
DWORD WINAPI CopyThenHang(void* param) {
    auto* copy = static_cast<HungClipboardOwner::Copy*>(param);
    copy->Window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (copy->Window != nullptr && OpenClipboardRetrying(copy->Window)) {
        copy->Made = EmptyClipboard() != FALSE;
        // A null handle only promises the text, so a reader's GetClipboardData has to ask this
        // window and gets stuck.
        SetClipboardData(CF_TEXT, nullptr);
        copy->Made = CloseClipboard() != FALSE && copy->Made;
    }
    // Set on failure too, or the constructor would wait forever.
    SetEvent(copy->Copied);
    // Hung: no message is taken until released, render requests included.
    WaitForSingleObject(copy->Release, INFINITE);
    if (copy->Window != nullptr) {
        // Answers the requests that piled up during the hang before the window goes.
        PumpMessages();
        DestroyWindow(copy->Window);
    }
    return 0;
}

}  // namespace

// Both events are manual-reset and start unset: once set, they stay set, whether the other side is
// already waiting or not.
HungClipboardOwner::HungClipboardOwner()
    : copy_(new Copy{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)}) {
    thread_ = CreateThread(nullptr, 0, CopyThenHang, copy_, 0, nullptr);
    if (thread_ == nullptr) return;
    WaitForSingleObject(copy_->Copied, INFINITE);
    // Asks the system as well, since another program may have taken the clipboard after the copy
    // was made.
    owns_ = copy_->Made && GetClipboardOwner() == copy_->Window;
}

HungClipboardOwner::~HungClipboardOwner() {
    SetEvent(copy_->Release);
    // The thread uses the copy until it ends; a thread that does not end
    // keeps it.
    if (thread_ != nullptr && WaitForSingleObject(thread_, 10000) != WAIT_OBJECT_0) return;
    if (thread_ != nullptr) CloseHandle(thread_);
    CloseHandle(copy_->Copied);
    CloseHandle(copy_->Release);
    delete copy_;
}

// The constructor fills this by position, so a change in the order of the fields must be made
// there too.
struct RenderingClipboardOwner::Copy {
    std::string Text;
    int Formats;
    DWORD RenderMs;
    bool NeverRendered;
    HANDLE Copied;   // set once the copy is made, or could not be
    HANDLE Release;  // set when a stuck rendering may return and the owner end
    // Zero stands for none. A request for this format is held until Release is set.
    UINT OfferedFirst;
    std::vector<UINT> Offered;
    // Counted on the owner thread and read from another, so both sides use interlocked calls.
    volatile LONG Requests = 0;
    HWND Window = nullptr;
    bool Made = false;
};

namespace {

LRESULT CALLBACK RenderingOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until CopyAndRender stores it, after the window is created. The messages of the
    // creation itself take the default branch, which does not touch it.
    auto* copy = reinterpret_cast<RenderingClipboardOwner::Copy*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_RENDERFORMAT: {
        InterlockedIncrement(&copy->Requests);
        const auto format = static_cast<UINT>(wParam);
        const bool lastNeverRendered = copy->NeverRendered && !copy->Offered.empty() && format == copy->Offered.back();
        if (lastNeverRendered || (copy->OfferedFirst != 0 && format == copy->OfferedFirst)) {
            // Blocks the whole owner thread and with it the program that asked, until the
            // destructor sets Release.
            WaitForSingleObject(copy->Release, INFINITE);
            return 0;
        }
        Sleep(copy->RenderMs);
        static const char Rendered[] = "rendered";
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof Rendered)) {
            std::memcpy(GlobalLock(memory), Rendered, sizeof Rendered);
            GlobalUnlock(memory);
            // The clipboard is not opened here: while WM_RENDERFORMAT is handled, the program that
            // asked has it open, and the owner only supplies the data.
            if (SetClipboardData(format, memory) == nullptr) GlobalFree(memory);
        }
        return 0;
    }
    case WM_RENDERALLFORMATS:
        // Ending while it still owns the clipboard: its formats go with it.
        return 0;
    case WM_DESTROY:
        // Makes GetMessage return 0, which ends the loop in CopyAndRender and so the thread.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

DWORD WINAPI CopyAndRender(void* param) {
    auto* copy = static_cast<RenderingClipboardOwner::Copy*>(param);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RenderingOwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "brhtmlE2eRenderingOwner";
    // A later owner in the same process finds the class registered already; this call then fails,
    // and the window is created from the existing class.
    RegisterClassA(&windowClass);
    copy->Window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
    if (copy->Window != nullptr) {
        // Stored before anything is offered, so a render request always finds the copy.
        SetWindowLongPtrA(copy->Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(copy));
        if (OpenClipboardRetrying(copy->Window)) {
            copy->Made = EmptyClipboard() != FALSE;
            // Formats are enumerated in the order they are put, so this one has to come before the
            // text.
            if (copy->OfferedFirst != 0) SetClipboardData(copy->OfferedFirst, nullptr);
            HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, copy->Text.size() + 1);
            if (text != nullptr) {
                std::memcpy(GlobalLock(text), copy->Text.data(), copy->Text.size());
                GlobalUnlock(text);
            }
            copy->Made = copy->Made && text != nullptr && SetClipboardData(CF_TEXT, text) != nullptr;
            for (int i = 0; i < copy->Formats; ++i) {
                // Registering the same name gives the same format number again, so owners in one
                // session offer the same formats.
                const std::string name = "brhtml e2e rendered on request " + std::to_string(i);
                const UINT format = RegisterClipboardFormatA(name.c_str());
                copy->Offered.push_back(format);
                SetClipboardData(format, nullptr);
            }
            copy->Made = CloseClipboard() != FALSE && copy->Made;
        }
    }
    SetEvent(copy->Copied);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

}  // namespace

// clang-format off
RenderingClipboardOwner::RenderingClipboardOwner(std::string text, int formats, DWORD renderMs, bool neverRendered,
                                                 UINT offeredFirst)
    : copy_(new Copy{std::move(text), formats, renderMs, neverRendered, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                     CreateEventA(nullptr, TRUE, FALSE, nullptr), offeredFirst, {}, 0, nullptr, false}) {
    // clang-format on
    thread_ = CreateThread(nullptr, 0, CopyAndRender, copy_, 0, nullptr);
    if (thread_ == nullptr) return;
    WaitForSingleObject(copy_->Copied, INFINITE);
    owns_ = copy_->Made && GetClipboardOwner() == copy_->Window;
}

// Release is set before WM_CLOSE is posted, because a thread stuck in a rendering takes no
// messages until then. WM_CLOSE then destroys the window, and WM_DESTROY ends the message loop.
RenderingClipboardOwner::~RenderingClipboardOwner() {
    SetEvent(copy_->Release);
    if (copy_->Window != nullptr) PostMessageA(copy_->Window, WM_CLOSE, 0, 0);
    // The thread uses the copy until it ends; a thread that does not end
    // keeps it.
    if (thread_ != nullptr && WaitForSingleObject(thread_, 10000) != WAIT_OBJECT_0) return;
    if (thread_ != nullptr) CloseHandle(thread_);
    CloseHandle(copy_->Copied);
    CloseHandle(copy_->Release);
    delete copy_;
}

// Needs no lock: the list is filled before the constructor stops waiting and does not change
// afterwards.
const std::vector<UINT>& RenderingClipboardOwner::Offered() const { return copy_->Offered; }

// Swaps 0 for 0, which changes nothing and serves as an atomic read.
long RenderingClipboardOwner::RenderRequests() const { return InterlockedCompareExchange(&copy_->Requests, 0, 0); }

// Opens the clipboard on the calling thread, which must also be the one to destroy this object,
// since the thread that opened the clipboard has to close it.
ClipboardHold::ClipboardHold() : held_(OpenClipboardRetrying(nullptr)) {}

namespace {

// Lives on the stack of the constructor, so HoldFor may use it only until it sets Taken.
struct TimedHold {
    DWORD Milliseconds;
    HANDLE Taken;  // set once the clipboard is held, or could not be
    bool Held = false;
};

DWORD WINAPI HoldFor(void* param) {
    auto* hold = static_cast<TimedHold*>(param);
    hold->Held = OpenClipboardRetrying(nullptr);
    const DWORD milliseconds = hold->Milliseconds;
    const bool held = hold->Held;
    SetEvent(hold->Taken);  // hold is gone once the maker is told
    if (!held) return 1;
    Sleep(milliseconds);
    CloseClipboard();
    return 0;
}

}  // namespace

// Returns as soon as the other thread has the clipboard or has given up, not when the time is
// over. The caller can then run a program against a clipboard that frees itself meanwhile.
ClipboardHold::ClipboardHold(DWORD milliseconds) {
    TimedHold hold{milliseconds, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (hold.Taken == nullptr) return;
    thread_ = CreateThread(nullptr, 0, HoldFor, &hold, 0, nullptr);
    if (thread_ != nullptr) WaitForSingleObject(hold.Taken, INFINITE);
    CloseHandle(hold.Taken);
    held_ = thread_ != nullptr && hold.Held;
}

// A timed hold is waited out, and its own thread closes the clipboard. Without a thread, the
// clipboard is closed here, and only if it was opened.
ClipboardHold::~ClipboardHold() {
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    } else if (held_) {
        CloseClipboard();
    }
}

// Tries once, without the retries used elsewhere, so even a brief use by another program counts as
// not free.
bool ClipboardIsFree() {
    if (!OpenClipboard(nullptr)) return false;
    CloseClipboard();
    return true;
}

namespace {

bool WriteAndClose(HANDLE file, const std::string& bytes) {
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // CloseHandle comes first so that the file is closed even after a failed write. A short write
    // counts as a failure.
    return CloseHandle(file) && wrote && written == bytes.size();
}

// Takes over the handle and closes it. An empty file gives an empty string; nullopt means that it
// could not be opened or read in full.
std::optional<std::string> ReadAndClose(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    LARGE_INTEGER size{};
    std::optional<std::string> bytes;
    if (GetFileSizeEx(file, &size)) {
        bytes.emplace(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (!ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) || got != bytes->size())
            bytes.reset();
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace

// Replaces an existing file and lets no one else open it during the write.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    return WriteAndClose(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr), bytes);
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    return WriteAndClose(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr), bytes);
}

// Shares the file for reading only, so this fails while another program still has it open for
// writing.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    return ReadAndClose(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    return ReadAndClose(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Puts a text and reads it back until both work, with half a second in between, so at most 20
// rounds or a little over 10 seconds if the calls return quickly. It returns in either case and
// reports nothing.
void WaitForDesktop() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const bool put = PutClipboard({{CF_TEXT, "warm-up"}});
        Sleep(500);
        const std::optional<std::string> text = ClipboardData(CF_TEXT);
        // Compares up to the first NUL, because ClipboardData returns the whole block with the
        // terminator that PutClipboard added.
        if (put && text && text->substr(0, text->find('\0')) == "warm-up") return;
    }
}

}  // namespace brhtml::e2e
