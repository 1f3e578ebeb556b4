// Fails on purpose with brhtml's own error reporting installed, so that the
// reports can be checked without a fault in brhtml itself. The argument
// chooses the failure, each while the probe holds the clipboard: none, an
// access violation; "stack", a stack overflow; "report", an error raised
// while every allocation fails, so that the report itself cannot be built;
// "inpage", the in-page error of a file read through a view whose medium
// failed; "smash", a write past the end of a local array; "nowhere", a
// call to an address that lies in no module. With "nomemory" besides, every
// allocation fails from just before the fault on, so that the report of an
// access violation or a stack overflow cannot be built.
// The probe loads detach_mark.dll from its own folder first, whose
// detach code leaves a mark when the process ends through ExitProcess.
// "guard" fails nothing: the probe ends at once with the stack protector's
// guard, folded to 32 bits with its low byte kept, as its exit code.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "error_box.h"

namespace {

bool failAllocations = false;

// Recurses until the stack runs out. The volatile buffer keeps each frame,
// and the call through a volatile pointer keeps the compiler from turning
// the recursion into a loop or from seeing that it never ends.
int Overflow(int depth);
int (*volatile recurse)(int) = Overflow;

int Overflow(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

// Writes count bytes into a 16-byte local array, as an overrun would: past
// its end lies the stack protector's canary. The count comes at run time,
// so the compiler cannot see the overrun.
[[gnu::noinline]] int Smash(int count) {
    char buffer[16];
    volatile char* write = buffer;
    for (int i = 0; i < count; ++i) write[i] = 'x';
    return write[0];
}
int (*volatile smash)(int) = Smash;

// An address below every module's, where no code is.
void (*volatile nowhere)() = reinterpret_cast<void (*)()>(std::uintptr_t{0x10});

}  // namespace

// The guard the canaries are checked against (src/win32/stack_guard.cpp).
extern "C" std::uintptr_t __stack_chk_guard;

void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (std::strstr(commandLine, "guard") != nullptr)
        return static_cast<int>(static_cast<std::uint32_t>(__stack_chk_guard) ^
                                (static_cast<std::uint32_t>(__stack_chk_guard >> 32) & ~std::uint32_t{0xFF}));
    brhtml::InstallFaultReport();
    char path[MAX_PATH + sizeof "detach_mark.dll"] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (char* folderEnd = std::strrchr(path, '\\'); length > 0 && length < MAX_PATH && folderEnd != nullptr) {
        std::strcpy(folderEnd + 1, "detach_mark.dll");
        LoadLibraryA(path);
    }
    // Held for certain, or the checks that the report frees it would pass
    // by themselves; another program may hold it for a moment. Exit code 3
    // fails the run.
    bool held = false;
    for (int i = 0; i < 100 && !held; ++i) {
        held = OpenClipboard(nullptr) != FALSE;
        if (!held) Sleep(20);
    }
    if (!held) return 3;
    if (std::strstr(commandLine, "nomemory") != nullptr) failAllocations = true;
    if (std::strstr(commandLine, "stack") != nullptr) return Overflow(0);
    if (std::strstr(commandLine, "nowhere") != nullptr) nowhere();
    if (std::strstr(commandLine, "smash") != nullptr) return smash(64);
    if (std::strstr(commandLine, "inpage") != nullptr) {
        const ULONG_PTR information[] = {0, 0, static_cast<ULONG_PTR>(0xC000009DL)};  // read, address, device gone
        RaiseException(EXCEPTION_IN_PAGE_ERROR, EXCEPTION_NONCONTINUABLE, 3, information);
    }
    if (std::strstr(commandLine, "report") != nullptr) {
        try {
            failAllocations = true;
            brhtml::RaiseRangeError();
        } catch (...) {
            brhtml::ReportCurrentException();
            ExitProcess(1);
        }
    }
    volatile int* volatile nothing = nullptr;
    *nothing = 1;
    return 0;
}
