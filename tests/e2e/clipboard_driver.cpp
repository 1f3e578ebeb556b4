// The Windows half of the rows where real X11 programs are on the other end
// of the clipboard (tests/e2e/x11_clipboard_test.sh runs the X11 half).
//
//   keep-desktop FOLDER   waits for Wine's desktop (which puts a text on the
//                         clipboard once, before any row), then creates
//                         FOLDER\desktop-up and keeps the desktop, and with
//                         it the clipboard bridge, alive until that file is
//                         gone; at most half an hour.
//   run STEP...           waits until the clipboard holds what an X11
//                         program copied, starts brhtml.exe in clipboard
//                         mode and checks and answers each box in turn; it
//                         only lists the clipboard's formats and never writes
//                         it, so brhtml.exe finds it as the X11 program left
//                         it. A step is ANSWER:BOX, ANSWER yes or no, BOX
//                         html (the HTML offer), lines (the line-break
//                         question), escape (the special characters) or
//                         url:HREF (the question for HREF).
//
// Exit code 0 when every box was the one expected and the run ended by
// itself with exit code 0; 1 with the faults on standard output otherwise.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/messages.h"
#include "core/br_conv.h"
#include "harness.h"

namespace {

using namespace brhtml;
using namespace brhtml::e2e;

struct Step {
    std::string Text;  // the question, in code page 932
    int Answer;
};

// A step as the command line gives it; false when it is not one.
bool ParseStep(const std::string& arg, Step& step) {
    const std::size_t colon = arg.find(':');
    if (colon == std::string::npos) return false;
    const std::string answer = arg.substr(0, colon);
    const std::string box = arg.substr(colon + 1);
    if (answer == "yes") {
        step.Answer = IDYES;
    } else if (answer == "no") {
        step.Answer = IDNO;
    } else {
        return false;
    }
    if (box == "html") {
        step.Text = HtmlOfferQuestion;
    } else if (box == "lines") {
        step.Text = LineBreakQuestion;
    } else if (box == "escape") {
        step.Text = ClipboardSpecialCharsQuestion;
    } else if (box.starts_with("url:") && box.size() > 4) {
        step.Text = std::string(UrlQuestion) + box.substr(4);
    } else {
        return false;
    }
    return true;
}

// A text of the ANSI code page (932) as UTF-8, for the report.
std::string Utf8Of(const std::string& ansi) {
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), units);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::string Quoted(const std::string& ansi) {
    std::string shown;
    for (char c : Utf8Of(ansi)) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else {
            shown += c;
        }
    }
    return "\"" + shown + "\"";
}

// The formats on the clipboard by name, read without changing anything.
std::string FormatNames() {
    std::string names;
    for (UINT format : ClipboardFormats()) {
        char name[256] = {};
        std::string shown;
        switch (format) {
        // clang-format off
        case CF_TEXT: shown = "CF_TEXT"; break;
        case CF_OEMTEXT: shown = "CF_OEMTEXT"; break;
        case CF_UNICODETEXT: shown = "CF_UNICODETEXT"; break;
        case CF_LOCALE: shown = "CF_LOCALE"; break;
        // clang-format on
        default:
            shown = GetClipboardFormatNameA(format, name, sizeof name) > 0 ? name : std::to_string(format);
        }
        names += (names.empty() ? "" : ", ") + shown;
    }
    return names.empty() ? "(nothing)" : names;
}

// What is wrong with a box shown for the step; empty when nothing is.
std::string BoxFaults(const Step& want, const Box& got) {
    std::string faults;
    if (got.Caption != AppTitle) faults += "  caption " + Quoted(got.Caption) + ", expected " + Quoted(AppTitle) + "\n";
    if (got.Text != want.Text) faults += "  text " + Quoted(got.Text) + ", expected " + Quoted(want.Text) + "\n";
    if (got.Buttons != std::vector<int>{IDYES, IDNO}) faults += "  not the buttons Yes and No\n";
    if (got.DefaultButton != IDYES) faults += "  Yes is not the default button\n";
    if (got.HasOwner) faults += "  the box has an owner window\n";
    return faults;
}

// The class of the clipboard owner's window, or "(none)".
std::string OwnerClass() {
    HWND owner = GetClipboardOwner();
    char name[128] = {};
    if (owner == nullptr || GetClassNameA(owner, name, sizeof name) == 0) return "(none)";
    return name;
}

// Wine's X11 driver takes in what an X11 program copies as the owner of the
// Windows clipboard, through the window of its clipboard manager; what a
// Windows program wrote has another owner. Waits until the manager owns the
// clipboard (read without opening it); false after the given time.
bool WaitForX11Copy(DWORD milliseconds) {
    const DWORD begin = GetTickCount();
    while (OwnerClass() != "__wine_clipboard_manager") {
        if (GetTickCount() - begin > milliseconds) return false;
        Sleep(50);
    }
    return true;
}

int Run(const std::vector<Step>& steps) {
    if (!WaitForX11Copy(20000)) {
        std::printf(
            "FAILED: the clipboard does not hold what an X11 program copied (its owner is %s, not Wine's "
            "clipboard manager): the copy never arrived\n",
            OwnerClass().c_str());
        return 1;
    }
    std::printf("the clipboard offers: %s\n", FormatNames().c_str());
    std::size_t index = 0;
    std::string faults;
    const RunResult run = RunBrhtml("", [&](const Box& box, HWND) {
        const std::size_t i = index++;
        std::printf("box %s: %s\n", std::to_string(i + 1).c_str(), Quoted(box.Text).c_str());
        if (i >= steps.size()) return Unscripted;
        const std::string boxFaults = BoxFaults(steps[i], box);
        if (!boxFaults.empty()) faults += "box " + std::to_string(i + 1) + ":\n" + boxFaults;
        std::printf("  answered %s\n", steps[i].Answer == IDYES ? "Yes" : "No");
        return steps[i].Answer;
    });
    faults += RunFaults(run, 0);
    if (index < steps.size())
        faults += "expected boxes: " + std::to_string(steps.size()) + ", shown: " + std::to_string(index) + "\n";
    std::fflush(stdout);
    if (faults.empty()) return 0;
    std::printf("FAILED:\n%s", faults.c_str());
    return 1;
}

int KeepDesktop(const std::string& folder) {
    WaitForDesktop();
    const std::string flag = folder + "\\desktop-up";
    if (!WriteWholeFile(flag, "")) {
        std::printf("cannot create %s\n", flag.c_str());
        return 1;
    }
    for (int waited = 0; waited < 30 * 60 * 5; ++waited) {
        if (GetFileAttributesA(flag.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
        Sleep(200);
    }
    return 0;
}

int Usage() {
    std::printf("usage: brhtml_e2e_driver keep-desktop FOLDER | run (yes|no):(html|lines|escape|url:HREF)...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // the report's lines end in LF, as the script's do
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keep-desktop") return KeepDesktop(args[1]);
    if (args.empty() || args[0] != "run") return Usage();
    std::vector<Step> steps;
    for (std::size_t i = 1; i < args.size(); ++i) {
        Step step;
        if (!ParseStep(args[i], step)) {
            std::printf("not a step: %s\n", args[i].c_str());
            return Usage();
        }
        steps.push_back(step);
    }
    return Run(steps);
}
