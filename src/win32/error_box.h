#pragma once
// The default error report box, and the filter that reports processor faults.

#include <windows.h>

#include "app/error_report.h"

namespace brhtml {

// Shows the report of the error: caption "アプリケーション エラー", OK button,
// error icon, task-modal, no owner.
void ShowErrorReport(const ErrorDescription& error);

// The unhandled-exception filter for processor faults (access violations and
// the like): closes the clipboard if the run held it, reports, exits with 1.
LONG WINAPI ReportProcessorFault(EXCEPTION_POINTERS* pointers);

}  // namespace brhtml
