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

}  // namespace

void ShowErrorReport(const ErrorDescription& error) {
    const LeadByteSet leadBytes = LeadBytesOfAnsiCodePage();
    const ModuleOffset where = LocateAddress(error.RaisedAt, leadBytes);
    const Text report = FormatErrorReport(error, where.Name, where.Offset, leadBytes);
    MessageBoxA(nullptr, report.c_str(), ErrorReportCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

LONG WINAPI ReportProcessorFault(EXCEPTION_POINTERS* pointers) {
    if (IsDebuggerPresent()) return EXCEPTION_CONTINUE_SEARCH;
    // No destructor runs after a fault: free the clipboard for other
    // programs here. Harmless when the run does not hold it.
    CloseClipboard();
    ShowErrorReport(DescribeFault(*pointers->ExceptionRecord));
    ExitProcess(1);
}

}  // namespace brhtml
