#include "win32_files.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "app/file_replace.h"
#include "app/messages.h"
#include "core/errors.h"
#include "core/unicode.h"
#include "win32_platform.h"

namespace brhtml {

namespace {

// Reads and writes move at most this many bytes per call.
constexpr std::size_t BlockSize = std::size_t{1} << 20;
// Files from this size on are read through views of the file.
constexpr std::size_t MappedReadMinimum = std::size_t{1} << 20;
// Views of a file start on a multiple of the system's allocation
// granularity, 64 KiB on every Windows, and span at most ViewSize bytes.
constexpr std::size_t ViewAlignment = std::size_t{64} << 10;
constexpr std::size_t ViewSize = std::size_t{4} << 20;

// The most UTF-16 units a path can have, with the "\\?\" prefix.
constexpr std::size_t LongestPathUnits = 32767;

// A file handle, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // False when closing fails, which for a file just written can mean its
    // last bytes never reached the disk.
    bool Close() {
        const bool closed = !Valid() || CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

class Win32FileStream final : public TFileStream {
public:
    explicit Win32FileStream(Handle file) : file_(std::move(file)) {}

    std::int64_t Size() override {
        // Moved to the end and back, so reading starts at the first byte.
        LARGE_INTEGER zero{}, here{}, end{};
        if (!SetFilePointerEx(file_.Get(), zero, &here, FILE_CURRENT) ||
            !SetFilePointerEx(file_.Get(), zero, &end, FILE_END) ||
            !SetFilePointerEx(file_.Get(), here, nullptr, FILE_BEGIN))
            RaiseReadError();
        return end.QuadPart;
    }

    void ReadBuffer(char* buffer, std::size_t count) override {
        if (count >= MappedReadMinimum) {
            const std::size_t copied = CopyFromViews(buffer, count);
            buffer += copied;
            count -= copied;
        }
        while (count > 0) {
            const DWORD block = static_cast<DWORD>(std::min(count, BlockSize));
            DWORD got = 0;
            if (!ReadFile(file_.Get(), buffer, block, &got, nullptr) || got != block) RaiseReadError();
            buffer += block;
            count -= block;
        }
    }

private:
    // Copies up to count bytes from where the stream stands through views of
    // the file, when it can be mapped, and leaves the stream after them;
    // returns how many, 0 when it read nothing. Reading into new memory with
    // ReadFile costs Wine a second pass over it; a view costs one copy. Each
    // view spans at most ViewSize bytes and is unmapped before the next is
    // made: the pages of a view count in the process's working set, so a
    // view of the whole file would hold it twice while it is copied. Nothing
    // holds the file beyond the read. A medium that fails during a copy
    // raises an in-page error, which the error report tells as a read error.
    std::size_t CopyFromViews(char* buffer, std::size_t count) {
        LARGE_INTEGER zero{}, here{};
        if (!SetFilePointerEx(file_.Get(), zero, &here, FILE_CURRENT)) return 0;
        HANDLE section = CreateFileMappingA(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (section == nullptr) return 0;
        const Handle mapping(section);
        const auto start = static_cast<std::uint64_t>(here.QuadPart);
        std::size_t done = 0;
        while (done < count) {
            // A view starts on a multiple of ViewAlignment.
            const std::uint64_t offset = start + done;
            const std::uint64_t base = offset & ~std::uint64_t{ViewAlignment - 1};
            const auto skipped = static_cast<std::size_t>(offset - base);
            const std::size_t size = std::min(count - done, ViewSize - skipped);
            const char* view = static_cast<const char*>(MapViewOfFile(
                mapping.Get(), FILE_MAP_READ, static_cast<DWORD>(base >> 32), static_cast<DWORD>(base), skipped + size));
            // The rest is read with ReadFile, which tells a file grown
            // shorter as a read error.
            if (view == nullptr) break;
            std::memcpy(buffer + done, view + skipped, size);
            UnmapViewOfFile(view);
            done += size;
        }
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(start + done);
        if (!SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN)) RaiseReadError();
        return done;
    }

    Handle file_;
};

// The file functions for a path in either form: the A functions take a path
// in the ANSI code page exactly as before, the W functions one in UTF-8.
HANDLE CreateFileAt(const FilePath& path, DWORD access, DWORD disposition) {
    if (path.IsUnicode())
        return CreateFileW(ToWide(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CreateFileA(path.Bytes.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE AsHandle(FileCalls::Handle file) { return reinterpret_cast<HANDLE>(file); }

// The calls of the replace protocol, one Win32 function each. Where two
// paths meet, both are in the same form: one is made from the other.
class Win32FileCalls final : public FileCalls {
public:
    Creation CreateNew(const FilePath& path, Handle& file) override {
        const HANDLE created = CreateFileAt(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
        if (created != INVALID_HANDLE_VALUE) {
            file = reinterpret_cast<Handle>(created);
            return Creation::Created;
        }
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Creation::NameTaken : Creation::Failed;
    }

    bool Write(Handle file, std::string_view bytes) override {
        while (!bytes.empty()) {
            const DWORD block = static_cast<DWORD>(std::min(bytes.size(), BlockSize));
            DWORD written = 0;
            if (!WriteFile(AsHandle(file), bytes.data(), block, &written, nullptr) || written != block) return false;
            bytes.remove_prefix(block);
        }
        return true;
    }

    bool FlushAndClose(Handle file) override {
        const bool flushed = FlushFileBuffers(AsHandle(file)) != FALSE;
        return Close(file) && flushed;
    }

    // Closing a file just written can fail when its last bytes never
    // reached the disk.
    bool Close(Handle file) noexcept override { return CloseHandle(AsHandle(file)) != FALSE; }

    Presence PresenceOf(const FilePath& path) override {
        const DWORD attributes = path.IsUnicode() ? GetFileAttributesW(ToWide(path).c_str())
                                                  : GetFileAttributesA(path.Bytes.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return Presence::Present;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Presence::Absent : Presence::Unknown;
    }

    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing file.
    bool MoveNew(const FilePath& from, const FilePath& to) override {
        if (to.IsUnicode())
            return MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
        return MoveFileExA(from.Bytes.c_str(), to.Bytes.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    }

    Replacement Replace(const FilePath& replaced, const FilePath& replacement, const FilePath& backup) override {
        const BOOL done =
            replaced.IsUnicode()
                ? ReplaceFileW(ToWide(replaced).c_str(), ToWide(replacement).c_str(), ToWide(backup).c_str(),
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : ReplaceFileA(replaced.Bytes.c_str(), replacement.Bytes.c_str(), backup.Bytes.c_str(),
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        if (done) return Replacement::Done;
        return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ? Replacement::OldUnderBackup
                                                                     : Replacement::Failed;
    }

    // Converts on the stack: no memory taken, so nothing to run out of in
    // a destructor. No path of the system's is longer than the buffer.
    bool Delete(const FilePath& path) noexcept override {
        if (!path.IsUnicode()) return DeleteFileA(path.Bytes.c_str()) != FALSE;
        wchar_t wide[LongestPathUnits + 1];
        static_assert(sizeof(wchar_t) == sizeof(char16_t));
        if (!Wtf8ToUtf16Within(path.Bytes, reinterpret_cast<char16_t*>(wide), LongestPathUnits + 1)) return false;
        return DeleteFileW(wide) != FALSE;
    }

    std::uint32_t NameSeed() override { return GetTickCount() ^ GetCurrentProcessId() << 16; }
};

}  // namespace

std::unique_ptr<TFileStream> Win32Files::OpenRead(const FilePath& path) {
    // Owned at once, so that a failure to make the stream still closes it.
    Handle file(CreateFileAt(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.Valid()) RaiseFOpenError(path);
    return std::make_unique<Win32FileStream>(std::move(file));
}

void Win32Files::WriteReplacing(const FilePath& path, const std::vector<std::string_view>& pieces) {
    Win32FileCalls calls;
    brhtml::WriteReplacing(calls, path, pieces, leadBytes_);
}

namespace {

// The two functions of comdlg32.dll the dialog needs. The DLL is loaded the
// first time the dialog is shown, not imported: under Wine it brings
// shell32, comctl32 and the print spooler's DLLs along, which a clipboard
// run would otherwise load before its first question.
struct SaveDialogFunctions {
    BOOL(WINAPI* GetSaveFileName)(OPENFILENAMEW*);
    DWORD(WINAPI* ExtendedError)();
};

// From System32 only; never freed, as a dialog may leave hooks behind.
// A failure to load is the dialog's error, with the system's code.
SaveDialogFunctions LoadSaveDialogFunctions() {
    HMODULE module = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without the update that added the flag rejects it; the
    // full path keeps the load to System32 there too.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        wchar_t path[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryW(path, MAX_PATH - 13);
        if (length > 0 && length < MAX_PATH - 13) {
            std::wcscat(path, L"\\comdlg32.dll");
            module = LoadLibraryExW(path, nullptr, 0);
        }
    }
    if (module == nullptr) RaiseError(SaveDialogFailedMessage(GetLastError()));
    SaveDialogFunctions functions{
        reinterpret_cast<decltype(SaveDialogFunctions::GetSaveFileName)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GetSaveFileNameW"))),
        reinterpret_cast<decltype(SaveDialogFunctions::ExtendedError)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "CommDlgExtendedError")))};
    if (functions.GetSaveFileName == nullptr || functions.ExtendedError == nullptr)
        RaiseError(SaveDialogFailedMessage(GetLastError()));
    return functions;
}

}  // namespace

std::optional<FilePath> Win32SaveDialog::Execute(const SaveDialogSettings& settings) {
    const SaveDialogFunctions functions = LoadSaveDialogFunctions();
    // "description|patterns" becomes the dialog's list of NUL-separated
    // pairs; the filter is ASCII, so no "|" is a trail byte.
    std::wstring filter = ToWide(UserText(settings.Filter));
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
    const std::wstring title = ToWide(UserText(settings.Title));
    const std::wstring initialDir = ToWide(settings.InitialDir);

    wchar_t name[MAX_PATH + 1] = {};
    const std::wstring proposed = ToWide(settings.FileName);
    std::copy_n(proposed.begin(), std::min(proposed.size(), std::size_t{MAX_PATH}), name);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(settings.FilterIndex);
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH + 1;
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.lpstrTitle = title.c_str();
    // Only the overwrite prompt: the read-only box stays, sizing stays off,
    // and no default extension is added to a typed name.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_EXPLORER;

    if (functions.GetSaveFileName(&dialog)) return PathFromWide(name);
    // A failing dialog (a chosen name too long for the buffer, say) is an
    // error, not a cancel.
    if (const DWORD error = functions.ExtendedError(); error != 0)
        RaiseError(SaveDialogFailedMessage(error));
    return std::nullopt;
}

}  // namespace brhtml
