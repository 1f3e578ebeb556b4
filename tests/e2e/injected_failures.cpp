// Linked into faults/brhtml.exe, a test build of the released program whose
// every other byte of code is the same, and into the fault probe: before the
// program starts,
// BRHTML_INJECT="Function@N" makes the N-th call (1-based) of that Windows
// function and every later one fail as the system lets it fail, and
// "Function#N" the N-th call alone, so that the scenarios drive the error
// paths no Windows takes on demand; several, separated by commas, each count
// their own calls ("LoadLibraryExW#1,GetSystemDirectoryW@1"). The calls are
// the exe's own, through its import table: what Windows itself calls inside
// its DLLs is untouched.
//
//   CreateWindowExA             no window (ERROR_NOT_ENOUGH_MEMORY)
//   GlobalAlloc                 no memory (ERROR_NOT_ENOUGH_MEMORY)
//   DirtyGlobalAlloc            GlobalAlloc's memory, unless asked zeroed,
//                               filled with 0xCD, as memory may come that
//                               held something before
//   GlobalLock                  no address (ERROR_NOT_LOCKED)
//   CreateFileMappingA          no mapping (ERROR_NOT_ENOUGH_MEMORY)
//   MapViewOfFile               no view (ERROR_NOT_ENOUGH_MEMORY)
//   CreateFileA, CreateFileW    the name is taken (ERROR_FILE_EXISTS)
//   DeniedCreateFileA           CreateFileA refused (ERROR_ACCESS_DENIED), as
//                               in a folder the user may not write to
//   GetFileAttributesA          the attributes cannot be read
//                               (ERROR_ACCESS_DENIED)
//   LoadLibraryExW              the flags are rejected (ERROR_INVALID_PARAMETER),
//                               as Windows 7 without the update that added
//                               LOAD_LIBRARY_SEARCH_SYSTEM32 rejects them
//   MissingLoadLibraryExW       LoadLibraryExW finds no such module
//                               (ERROR_MOD_NOT_FOUND)
//   WriteFile                   writes half the bytes asked for, and says
//                               so, with success, as a full disk may
//   ReadFile                    reads half the bytes asked for, and says
//                               so, with success, as a file cut short
//                               meanwhile does
//   FlushFileBuffers            the written bytes never reach the disk
//                               (ERROR_DISK_FULL)
//   SetClipboardData            the data is not taken (ERROR_NOT_ENOUGH_MEMORY)
//   GetSystemDirectoryW         the system folder's name is too long for the
//                               buffer: the size it needs, nothing written
//   CreateEventA                no event (ERROR_NOT_ENOUGH_MEMORY)
//   GetProcAddress              no such function in the module
//                               (ERROR_PROC_NOT_FOUND)
//   MultiByteToWideChar         code page 932 is not installed
//                               (ERROR_INVALID_PARAMETER), as on a Windows
//                               without its East Asian languages; other
//                               code pages convert
//   IsClipboardFormatAvailable  an access violation inside the exe, while
//                               the run holds the clipboard

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

enum Stub {
    CreateWindowStub,
    AllocStub,
    DirtyAllocStub,
    LockStub,
    MappingStub,
    ViewStub,
    CreateFileAStub,
    CreateFileWStub,
    DeniedCreateFileAStub,
    AttributesStub,
    LibraryStub,
    MissingLibraryStub,
    WriteStub,
    ReadStub,
    FlushStub,
    SetDataStub,
    SystemDirectoryStub,
    EventStub,
    ProcedureStub,
    CodePageStub,
    FormatAvailableStub,
    StubCount
};

// What one function was asked to do.
struct Plan {
    int FailAt = 0;  // the call that fails (and every later one, unless Once); 0: none
    bool Once = false;
    int Calls = 0;
};
Plan plans[StubCount];

bool Fails(Stub stub) {
    Plan& plan = plans[stub];
    ++plan.Calls;
    return plan.FailAt > 0 && (plan.Once ? plan.Calls == plan.FailAt : plan.Calls >= plan.FailAt);
}

decltype(&CreateWindowExA) realCreateWindowExA;
decltype(&GlobalAlloc) realGlobalAlloc;
decltype(&MapViewOfFile) realMapViewOfFile;
decltype(&GlobalLock) realGlobalLock;
decltype(&CreateFileMappingA) realCreateFileMappingA;
decltype(&CreateFileA) realCreateFileA;
decltype(&CreateFileW) realCreateFileW;
decltype(&GetFileAttributesA) realGetFileAttributesA;
decltype(&LoadLibraryExW) realLoadLibraryExW;
decltype(&WriteFile) realWriteFile;
decltype(&ReadFile) realReadFile;
decltype(&FlushFileBuffers) realFlushFileBuffers;
decltype(&SetClipboardData) realSetClipboardData;
decltype(&GetSystemDirectoryW) realGetSystemDirectoryW;
decltype(&CreateEventA) realCreateEventA;
decltype(&GetProcAddress) realGetProcAddress;
decltype(&MultiByteToWideChar) realMultiByteToWideChar;
decltype(&IsClipboardFormatAvailable) realIsClipboardFormatAvailable;

HWND WINAPI FailingCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (Fails(CreateWindowStub)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return realCreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance,
                               param);
}

HGLOBAL WINAPI FailingGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (Fails(AllocStub)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return realGlobalAlloc(flags, bytes);
}

HGLOBAL WINAPI DirtyGlobalAlloc(UINT flags, SIZE_T bytes) {
    const HGLOBAL memory = realGlobalAlloc(flags, bytes);
    if (memory == nullptr || !Fails(DirtyAllocStub) || (flags & GMEM_ZEROINIT) != 0) return memory;
    if (void* data = realGlobalLock != nullptr ? realGlobalLock(memory) : GlobalLock(memory)) {
        std::memset(data, 0xCD, GlobalSize(memory));
        GlobalUnlock(memory);
    }
    return memory;
}

LPVOID WINAPI FailingGlobalLock(HGLOBAL memory) {
    if (Fails(LockStub)) {
        SetLastError(ERROR_NOT_LOCKED);
        return nullptr;
    }
    return realGlobalLock(memory);
}

HANDLE WINAPI FailingCreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD sizeHigh,
                                        DWORD sizeLow, LPCSTR name) {
    if (Fails(MappingStub)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return realCreateFileMappingA(file, security, protect, sizeHigh, sizeLow, name);
}

HANDLE WINAPI FailingCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD attributes, HANDLE templateFile) {
    if (Fails(CreateFileAStub)) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    return realCreateFileA(name, access, share, security, disposition, attributes, templateFile);
}

HANDLE WINAPI FailingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD attributes, HANDLE templateFile) {
    if (Fails(CreateFileWStub)) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    return realCreateFileW(name, access, share, security, disposition, attributes, templateFile);
}

HANDLE WINAPI DeniedCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD attributes, HANDLE templateFile) {
    if (Fails(DeniedCreateFileAStub)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return realCreateFileA(name, access, share, security, disposition, attributes, templateFile);
}

DWORD WINAPI FailingGetFileAttributesA(LPCSTR name) {
    if (Fails(AttributesStub)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return realGetFileAttributesA(name);
}

HMODULE WINAPI FailingLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    if (Fails(LibraryStub)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return realLoadLibraryExW(name, file, flags);
}

HMODULE WINAPI MissingLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    if (Fails(MissingLibraryStub)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return realLoadLibraryExW(name, file, flags);
}

LPVOID WINAPI FailingMapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    if (Fails(ViewStub)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return realMapViewOfFile(mapping, access, offsetHigh, offsetLow, bytes);
}

BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    if (Fails(WriteStub) && count > 1) count /= 2;
    return realWriteFile(file, buffer, count, written, overlapped);
}

BOOL WINAPI FailingReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED overlapped) {
    if (Fails(ReadStub) && count > 1) count /= 2;
    return realReadFile(file, buffer, count, got, overlapped);
}

BOOL WINAPI FailingFlushFileBuffers(HANDLE file) {
    if (Fails(FlushStub)) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return realFlushFileBuffers(file);
}

HANDLE WINAPI FailingSetClipboardData(UINT format, HANDLE memory) {
    if (Fails(SetDataStub)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return realSetClipboardData(format, memory);
}

UINT WINAPI FailingGetSystemDirectoryW(LPWSTR buffer, UINT size) {
    if (Fails(SystemDirectoryStub)) return size + 1;
    return realGetSystemDirectoryW(buffer, size);
}

HANDLE WINAPI FailingCreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (Fails(EventStub)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return realCreateEventA(security, manualReset, initialState, name);
}

FARPROC WINAPI FailingGetProcAddress(HMODULE module, LPCSTR name) {
    if (Fails(ProcedureStub)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return realGetProcAddress(module, name);
}

int WINAPI FailingMultiByteToWideChar(UINT codePage, DWORD flags, LPCCH bytes, int count, LPWSTR units, int size) {
    if (codePage == 932 && Fails(CodePageStub)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return realMultiByteToWideChar(codePage, flags, bytes, count, units, size);
}

BOOL WINAPI FailingIsClipboardFormatAvailable(UINT format) {
    if (Fails(FormatAvailableStub)) {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    return realIsClipboardFormatAvailable(format);
}

using Function = void (*)();

// Points the exe's import of the named function at the stub; the address
// it held goes to real. False when the exe imports no such function.
bool Redirect(const char* name, Function stub, Function* real) {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool redirected = false;
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0;
         ++dll) {
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (dll->OriginalFirstThunk != 0 ? dll->OriginalFirstThunk : dll->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
            DWORD old = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
            *real = reinterpret_cast<Function>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(stub);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            redirected = true;
        }
    }
    return redirected;
}

// Set up before the program's own code runs: a global's constructor.
struct Injection {
    Injection() {
        char wanted[128] = {};
        const DWORD length = GetEnvironmentVariableA("BRHTML_INJECT", wanted, sizeof wanted);
        if (length == 0 || length >= sizeof wanted) return;
        // clang-format off
        const struct {
            const char* Name;
            Stub Which;
            Function Stub;
            Function* Real;
        } functions[] = {
            {"CreateWindowExA", CreateWindowStub, reinterpret_cast<Function>(&FailingCreateWindowExA),
             reinterpret_cast<Function*>(&realCreateWindowExA)},
            {"GlobalAlloc", AllocStub, reinterpret_cast<Function>(&FailingGlobalAlloc),
             reinterpret_cast<Function*>(&realGlobalAlloc)},
            {"DirtyGlobalAlloc", DirtyAllocStub, reinterpret_cast<Function>(&DirtyGlobalAlloc),
             reinterpret_cast<Function*>(&realGlobalAlloc)},
            {"GlobalLock", LockStub, reinterpret_cast<Function>(&FailingGlobalLock),
             reinterpret_cast<Function*>(&realGlobalLock)},
            {"CreateFileMappingA", MappingStub, reinterpret_cast<Function>(&FailingCreateFileMappingA),
             reinterpret_cast<Function*>(&realCreateFileMappingA)},
            {"CreateFileA", CreateFileAStub, reinterpret_cast<Function>(&FailingCreateFileA),
             reinterpret_cast<Function*>(&realCreateFileA)},
            {"CreateFileW", CreateFileWStub, reinterpret_cast<Function>(&FailingCreateFileW),
             reinterpret_cast<Function*>(&realCreateFileW)},
            {"DeniedCreateFileA", DeniedCreateFileAStub, reinterpret_cast<Function>(&DeniedCreateFileA),
             reinterpret_cast<Function*>(&realCreateFileA)},
            {"GetFileAttributesA", AttributesStub, reinterpret_cast<Function>(&FailingGetFileAttributesA),
             reinterpret_cast<Function*>(&realGetFileAttributesA)},
            {"LoadLibraryExW", LibraryStub, reinterpret_cast<Function>(&FailingLoadLibraryExW),
             reinterpret_cast<Function*>(&realLoadLibraryExW)},
            {"MissingLoadLibraryExW", MissingLibraryStub, reinterpret_cast<Function>(&MissingLoadLibraryExW),
             reinterpret_cast<Function*>(&realLoadLibraryExW)},
            {"MapViewOfFile", ViewStub, reinterpret_cast<Function>(&FailingMapViewOfFile),
             reinterpret_cast<Function*>(&realMapViewOfFile)},
            {"WriteFile", WriteStub, reinterpret_cast<Function>(&FailingWriteFile),
             reinterpret_cast<Function*>(&realWriteFile)},
            {"ReadFile", ReadStub, reinterpret_cast<Function>(&FailingReadFile),
             reinterpret_cast<Function*>(&realReadFile)},
            {"FlushFileBuffers", FlushStub, reinterpret_cast<Function>(&FailingFlushFileBuffers),
             reinterpret_cast<Function*>(&realFlushFileBuffers)},
            {"SetClipboardData", SetDataStub, reinterpret_cast<Function>(&FailingSetClipboardData),
             reinterpret_cast<Function*>(&realSetClipboardData)},
            {"GetSystemDirectoryW", SystemDirectoryStub, reinterpret_cast<Function>(&FailingGetSystemDirectoryW),
             reinterpret_cast<Function*>(&realGetSystemDirectoryW)},
            {"CreateEventA", EventStub, reinterpret_cast<Function>(&FailingCreateEventA),
             reinterpret_cast<Function*>(&realCreateEventA)},
            {"GetProcAddress", ProcedureStub, reinterpret_cast<Function>(&FailingGetProcAddress),
             reinterpret_cast<Function*>(&realGetProcAddress)},
            {"MultiByteToWideChar", CodePageStub, reinterpret_cast<Function>(&FailingMultiByteToWideChar),
             reinterpret_cast<Function*>(&realMultiByteToWideChar)},
            {"IsClipboardFormatAvailable", FormatAvailableStub,
             reinterpret_cast<Function>(&FailingIsClipboardFormatAvailable),
             reinterpret_cast<Function*>(&realIsClipboardFormatAvailable)},
        };
        // clang-format on
        for (char* entry = wanted; entry != nullptr && *entry != '\0';) {
            char* const next = std::strchr(entry, ',');
            if (next != nullptr) *next = '\0';
            char* at = std::strchr(entry, '@');
            const bool once = at == nullptr;
            if (once) at = std::strchr(entry, '#');
            if (at == nullptr) ExitProcess(87);
            *at = '\0';
            bool found = false;
            for (const auto& f : functions) {
                if (std::strcmp(f.Name, entry) != 0) continue;
                plans[f.Which] = {std::atoi(at + 1), once, 0};
                // The dirty memory, the denied file and the missing module
                // come from the same imports.
                const char* const imported = f.Which == DirtyAllocStub          ? "GlobalAlloc"
                                             : f.Which == DeniedCreateFileAStub ? "CreateFileA"
                                             : f.Which == MissingLibraryStub    ? "LoadLibraryExW"
                                                                                : f.Name;
                // A name the exe does not import fails the run at once: the
                // scenario would pass without its failure.
                if (!Redirect(imported, f.Stub, f.Real)) ExitProcess(86);
                found = true;
            }
            if (!found) ExitProcess(87);
            entry = next != nullptr ? next + 1 : nullptr;
        }
    }
} injection;

}  // namespace
