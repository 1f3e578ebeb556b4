#include "error_box.h"

#include <cstdio>

#include "app/messages.h"
#include "core/path_scan.h"
#include "win32_platform.h"

namespace brhtml {

namespace {

// The module that holds the address (this program when it is unknown) and
// the address's offset from that module's load address.
struct ModuleOffset {
    Text Name;
    std::uint64_t Offset;
};

ModuleOffset LocateAddress(const void* address, const LeadByteSet& leadBytes) {
    HMODULE module = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        module = GetModuleHandleA(nullptr);
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return {NamePart(path, leadBytes), at >= base ? at - base : 0};
}

ErrorDescription DescribeFault(const EXCEPTION_RECORD& record) {
    const void* at = record.ExceptionAddress;
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
        return {"EAccessViolation", AccessViolationMessage, at};
    case EXCEPTION_STACK_OVERFLOW:
        return {"EStackOverflow", StackOverflowMessage, at};
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return {"EDivByZero", DivideByZeroMessage, at};
    default: {
        char code[16];
        std::snprintf(code, sizeof code, " (%08lX)", static_cast<unsigned long>(record.ExceptionCode));
        return {"EExternalException", Text(ProcessorFaultMessage) + code, at};
    }
    }
}

void ShowFixedReport() noexcept {
    MessageBoxA(nullptr, FixedErrorReport, ErrorReportCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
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
    ExitProcess(1);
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
    const Text report = FormatErrorReport(error, where.Name, where.Offset, leadBytes);
    MessageBoxA(nullptr, report.c_str(), ErrorReportCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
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
    SetUnhandledExceptionFilter(ReportProcessorFault);
    ULONG reserve = FaultStackReserve;
    SetThreadStackGuarantee(&reserve);
    overflow.Raised = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overflow.Raised == nullptr) return;
    HANDLE reporter = CreateThread(nullptr, ReporterStack, ReportStackOverflow, nullptr,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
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
    ExitProcess(1);
}

}  // namespace brhtml
