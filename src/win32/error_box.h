#pragma once
// The default error report box, and the filter that reports processor faults.

#include <windows.h>

#include "app/error_report.h"

namespace brhtml {

// Shows the report of the error: caption "アプリケーション エラー", OK button,
// error icon, task-modal, no owner.
void ShowErrorReport(const ErrorDescription& error);

// Shows the report of the error being handled (inside a catch block); when
// building the report fails in turn, a fixed report that needs no memory.
void ReportCurrentException() noexcept;

// Makes processor faults end in the report: installs the filter below and
// keeps stack in reserve for it, so that a stack overflow can be reported.
void InstallFaultReport();

// The unhandled-exception filter for processor faults (access violations and
// the like): closes the clipboard if the run held it, reports, and ends the
// process with exit code 1 without running any more of its code.
LONG WINAPI ReportProcessorFault(EXCEPTION_POINTERS* pointers);

}  // namespace brhtml
