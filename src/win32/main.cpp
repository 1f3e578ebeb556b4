// The entry point: start-up, the one run, the end of the run and the default
// error report.

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>

#include "app/driver.h"
#include "app/error_report.h"
#include "application.h"
#include "core/errors.h"
#include "core/unicode.h"
#include "error_box.h"
#include "win32_clipboard.h"
#include "win32_files.h"
#include "win32_platform.h"

namespace {

// The command line in the ANSI code page, as before, unless that lost
// characters of the Unicode one (a name the code page lacks, from a program
// started as Explorer starts it): then the Unicode line, in UTF-8.
brhtml::CommandLine ProcessCommandLine() {
    using namespace brhtml;
    const Text ansi = GetCommandLineA();
    const wchar_t* wide = GetCommandLineW();
    const std::u16string unicode(wide, wide + std::wcslen(wide));
    if (Win32CodePage().ToUtf16(ansi) == unicode) return {ansi, TextForm::Ansi};
    return {Utf16ToWtf8(unicode), TextForm::Utf8};
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace brhtml;

    // 1. The top-level error handlers: processor faults, failed allocations,
    //    and the catch below for everything raised.
    InstallFaultReport();
    InstallOutOfMemoryHandler();

    // The application object outlives the report, which is shown first.
    std::optional<Application> application;
    try {
        // 2. The lead bytes of the ANSI code page. 3. The hidden window.
        const LeadByteSet leadBytes = LeadBytesOfAnsiCodePage();
        application.emplace();

        Win32Prompts prompts;
        Win32CodePage ansi;
        Win32Clipboard clipboard(application->Handle());
        Win32Files files(leadBytes);
        Win32SaveDialog saveDialog(application->Handle());
        Platform platform{prompts, clipboard, ansi, files, saveDialog};
        RunProgram(ProcessCommandLine(), platform, leadBytes);
    } catch (...) {
        // With a debugger attached the error goes on to it.
        if (IsDebuggerPresent()) throw;
        ReportCurrentException();
        application.reset();
        ExitProcess(1);
    }
    application.reset();
    ExitProcess(0);
}
