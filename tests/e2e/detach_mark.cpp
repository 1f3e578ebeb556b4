// A DLL for the fault probe: when the process detaches it, it creates the
// file named by the environment variable BRHTML_DETACH_MARK. A test can then
// tell whether a process ended without running any more of its code (as
// TerminateProcess ends it) or ran its DLLs' detach code (as ExitProcess
// does).

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableA("BRHTML_DETACH_MARK", path, sizeof path);
    if (length == 0 || length >= sizeof path) return TRUE;
    HANDLE mark = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    return TRUE;
}
