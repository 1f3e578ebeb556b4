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
#include "error_box.h"
#include "win32_clipboard.h"
#include "win32_files.h"
#include "win32_platform.h"

namespace {

// The Unicode command line as the system holds it; the driver splits it and
// decides the first argument's form on that argument's own characters.
brhtml::CommandLine ProcessCommandLine() {
    const wchar_t* wide = GetCommandLineW();
    return {std::u16string(reinterpret_cast<const char16_t*>(wide), std::wcslen(wide))};
}

// DLLs loaded by name from now on (the save dialog's theme, version and
// print-spooler DLLs, common controls, shell extensions) come from System32
// only, never from the folder the exe was started from, which for a
// downloaded copy is the Downloads folder with whatever else was downloaded
// there. Start-up's own imports are covered by the image's load
// configuration (load_config.cpp).
void LoadDllsFromSystem32Only() {
    // Looked up, not imported: a Windows 7 without the update that added the
    // function would refuse to start an exe that imports it. Such a system
    // keeps the old search order.
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = reinterpret_cast<SetDirectories>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories != nullptr) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace brhtml;

    // Before anything loads a DLL.
    LoadDllsFromSystem32Only();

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
