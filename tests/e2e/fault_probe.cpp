// Faults on purpose while it holds the clipboard, with brhtml's own fault
// filter installed, so that the report of a processor fault can be checked
// without a fault in brhtml itself.

#include <windows.h>

#include "error_box.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SetUnhandledExceptionFilter(brhtml::ReportProcessorFault);
    OpenClipboard(nullptr);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
