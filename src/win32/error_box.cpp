#include "error_box.h"

#include <cstdio>
#include <iterator>

#include "app/messages.h"
#include "core/path_scan.h"
#include "win32_platform.h"

namespace brhtml {

namespace {

// The module that holds the address (this program when it is unknown) and
// the address's offset from that module's load address.
struct ModuleOffset {
    FilePath Name;
    std::uint64_t Offset;
};

ModuleOffset LocateAddress(const void* address, const LeadByteSet& leadBytes) {
    HMODULE module = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        module = GetModuleHandleA(nullptr);
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    const FilePath file = PathFromWide(path);
    const FilePath name = NamePart(file, leadBytes);
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return {name, at >= base ? at - base : 0};
}

static_assert(FaultAccessViolation == EXCEPTION_ACCESS_VIOLATION && FaultStackOverflow == EXCEPTION_STACK_OVERFLOW &&
              FaultInPageError == EXCEPTION_IN_PAGE_ERROR && FaultIntegerDivideByZero == EXCEPTION_INT_DIVIDE_BY_ZERO);

ErrorDescription DescribeFault(const EXCEPTION_RECORD& record) {
    return brhtml::DescribeFault(record.ExceptionCode, record.ExceptionAddress);
}

// The fixed report in Unicode, made at start-up: showing it needs no memory.
wchar_t fixedReport[256];
wchar_t fixedCaption[64];

void PrepareFixedReport() {
    if (MultiByteToWideChar(OwnCodePage, 0, FixedErrorReport, -1, fixedReport, std::size(fixedReport)) == 0)
        MultiByteToWideChar(CP_ACP, 0, FixedErrorReport, -1, fixedReport, std::size(fixedReport));
    if (MultiByteToWideChar(OwnCodePage, 0, ErrorReportCaption, -1, fixedCaption, std::size(fixedCaption)) == 0)
        MultiByteToWideChar(CP_ACP, 0, ErrorReportCaption, -1, fixedCaption, std::size(fixedCaption));
}

void ShowFixedReport() noexcept {
    MessageBoxW(nullptr, fixedReport, fixedCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// Ends the process with exit code 1 once a fault is reported. ExitProcess
// would first run the runtime's exit handlers and every DLL's detach code in
// a process whose memory the fault may have corrupted; terminating runs
// nothing of the process any more.
[[noreturn]] void EndAfterFault() noexcept {
    TerminateProcess(GetCurrentProcess(), 1);
    // Not reached: terminating the own process does not return.
    for (;;) Sleep(INFINITE);
}

// Stack kept for the handlers after a stack overflow.
constexpr ULONG FaultStackReserve = 64 * 1024;
// Stack of the thread that reports a stack overflow: enough for building the
// report and for the message box's own work.
constexpr SIZE_T ReporterStack = 256 * 1024;

// A stack overflow leaves the faulting thread too little stack to build and
// show a report (Wine raises it with two pages left, which the exception
// dispatch itself uses up), so a thread made at start-up reports it. The
// faulting thread only hands the fault over and waits.
struct OverflowHandover {
    HANDLE Raised = nullptr;
    EXCEPTION_RECORD Record{};
};
OverflowHandover overflow;

DWORD WINAPI ReportStackOverflow(void*) {
    WaitForSingleObject(overflow.Raised, INFINITE);
    try {
        ShowErrorReport(DescribeFault(overflow.Record));
    } catch (...) {
        ShowFixedReport();
    }
    EndAfterFault();
}

// Called first for every exception; hands over a stack overflow only.
LONG WINAPI HandOverStackOverflow(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW || IsDebuggerPresent())
        return EXCEPTION_CONTINUE_SEARCH;
    overflow.Record = *pointers->ExceptionRecord;
    // The clipboard belongs to this thread: freed here for other programs.
    CloseClipboard();
    SetEvent(overflow.Raised);
    // The reporting thread ends the process.
    for (;;) Sleep(INFINITE);
}

}  // namespace

void ShowErrorReport(const ErrorDescription& error) {
    const LeadByteSet leadBytes = LeadBytesOfAnsiCodePage();
    const ModuleOffset where = LocateAddress(error.RaisedAt, leadBytes);
    const UserText report = FormatErrorReport(error, where.Name, where.Offset, leadBytes);
    MessageBoxW(nullptr, ToWide(report).c_str(), ToWide(UserText(ErrorReportCaption)).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void ReportCurrentException() noexcept {
    try {
        ShowErrorReport(DescribeCurrentException());
    } catch (...) {
        // Out of memory while the report was built, say.
        ShowFixedReport();
    }
}

void InstallFaultReport() {
    PrepareFixedReport();
    SetUnhandledExceptionFilter(ReportProcessorFault);
    ULONG reserve = FaultStackReserve;
    SetThreadStackGuarantee(&reserve);
    overflow.Raised = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overflow.Raised == nullptr) return;
    HANDLE reporter =
        CreateThread(nullptr, ReporterStack, ReportStackOverflow, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (reporter == nullptr) return;
    CloseHandle(reporter);
    AddVectoredExceptionHandler(1, HandOverStackOverflow);
}

LONG WINAPI ReportProcessorFault(EXCEPTION_POINTERS* pointers) {
    if (IsDebuggerPresent()) return EXCEPTION_CONTINUE_SEARCH;
    // No destructor runs after a fault: free the clipboard for other
    // programs here. Harmless when the run does not hold it.
    CloseClipboard();
    try {
        ShowErrorReport(DescribeFault(*pointers->ExceptionRecord));
    } catch (...) {
        ShowFixedReport();
    }
    EndAfterFault();
}

}  // namespace brhtml
