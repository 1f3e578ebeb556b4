#include "win32_files.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/messages.h"
#include "core/errors.h"
#include "core/path_scan.h"
#include "win32_platform.h"

namespace brhtml {

namespace {

// Reads and writes move at most this many bytes per call.
constexpr std::size_t BlockSize = std::size_t{1} << 20;
// Files from this size on are read through a view of the file.
constexpr std::size_t MappedReadMinimum = std::size_t{1} << 20;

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
        if (count >= MappedReadMinimum && CopyFromView(buffer, count)) return;
        while (count > 0) {
            const DWORD block = static_cast<DWORD>(std::min(count, BlockSize));
            DWORD got = 0;
            if (!ReadFile(file_.Get(), buffer, block, &got, nullptr) || got != block) RaiseReadError();
            buffer += block;
            count -= block;
        }
    }

private:
    // Copies count bytes from the start of the file through a view of it,
    // when the stream stands at the start and the file can be mapped; false
    // otherwise, with nothing read. Reading into new memory with ReadFile
    // costs Wine a second pass over it; a view costs one copy. The view is
    // gone before this returns, so nothing holds the file beyond the read.
    // A medium that fails during the copy raises an in-page error, which the
    // error report tells as a read error.
    bool CopyFromView(char* buffer, std::size_t count) {
        LARGE_INTEGER zero{}, here{};
        if (!SetFilePointerEx(file_.Get(), zero, &here, FILE_CURRENT) || here.QuadPart != 0) return false;
        HANDLE section = CreateFileMappingA(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (section == nullptr) return false;
        const Handle mapping(section);
        const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, count);
        if (view == nullptr) return false;
        std::memcpy(buffer, view, count);
        UnmapViewOfFile(view);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(count);
        if (!SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN)) RaiseReadError();
        return true;
    }

    Handle file_;
};

void WriteAll(HANDLE file, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t count = bytes.size();
    while (count > 0) {
        const DWORD block = static_cast<DWORD>(std::min(count, BlockSize));
        DWORD written = 0;
        if (!WriteFile(file, p, block, &written, nullptr) || written != block) RaiseWriteError();
        p += block;
        count -= block;
    }
}

constexpr std::uint32_t CreateAttempts = 64;

// The file functions for a path in either form: the A functions take a path
// in the ANSI code page exactly as before, the W functions one in UTF-8.
HANDLE CreateFileAt(const FilePath& path, DWORD access, DWORD disposition) {
    if (path.IsUnicode())
        return CreateFileW(ToWide(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CreateFileA(path.Bytes.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Exists(const FilePath& path) {
    const DWORD attributes = path.IsUnicode() ? GetFileAttributesW(ToWide(path).c_str())
                                              : GetFileAttributesA(path.Bytes.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

void Delete(const FilePath& path) {
    if (path.IsUnicode())
        DeleteFileW(ToWide(path).c_str());
    else
        DeleteFileA(path.Bytes.c_str());
}

// Both paths are in the same form: one is made from the other.
bool Move(const FilePath& from, const FilePath& to, DWORD flags) {
    if (to.IsUnicode()) return MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(), flags) != FALSE;
    return MoveFileExA(from.Bytes.c_str(), to.Bytes.c_str(), flags) != FALSE;
}

bool Replace(const FilePath& replaced, const FilePath& replacement, const FilePath& backup) {
    if (replaced.IsUnicode())
        return ReplaceFileW(ToWide(replaced).c_str(), ToWide(replacement).c_str(), ToWide(backup).c_str(),
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
    return ReplaceFileA(replaced.Bytes.c_str(), replacement.Bytes.c_str(), backup.Bytes.c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
}

// A new, empty file beside path, made by us (GetTempFileNameA refuses folders
// longer than 246 characters) and open for writing; removed when it goes out
// of scope unless kept.
class TemporaryBeside {
public:
    TemporaryBeside(const FilePath& path, const LeadByteSet& ansiLeadBytes) {
        const LeadByteSet& leadBytes = path.IsUnicode() ? NoLeadBytes : ansiLeadBytes;
        const std::uint32_t seed = GetTickCount() ^ GetCurrentProcessId() << 16;
        for (std::uint32_t attempt = 0; attempt < CreateAttempts; ++attempt) {
            // Named before the file exists: once it does, nothing can fail
            // before this object knows it.
            FilePath name(TemporaryPathBeside(path.Bytes, seed + attempt * 0x9E3779B1u, leadBytes), path.Form);
            HANDLE file = CreateFileAt(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
            if (file != INVALID_HANDLE_VALUE) {
                name_ = std::move(name);
                file_ = file;
                return;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~TemporaryBeside() {
        CloseFile();
        if (Created()) Delete(name_);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    bool Created() const { return !name_.Bytes.empty(); }
    const FilePath& Name() const { return name_; }
    HANDLE File() const { return file_; }
    // False when closing fails.
    bool CloseFile() {
        const bool closed = file_ == INVALID_HANDLE_VALUE || CloseHandle(file_) != FALSE;
        file_ = INVALID_HANDLE_VALUE;
        return closed;
    }
    void Kept() { name_.Bytes.clear(); }

private:
    static inline const LeadByteSet NoLeadBytes{};
    FilePath name_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Puts the complete file at temporary in path's place. An existing file is
// replaced with ReplaceFile, which keeps its attributes, ACL, streams and
// creation time; its old content goes to a backup beside it first, so that
// a failure on the way leaves it under its name.
void PutInPlace(TemporaryBeside& temporary, const FilePath& path, const LeadByteSet& leadBytes) {
    if (!Exists(path)) {
        if (!Move(temporary.Name(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) RaiseFCreateError(path);
        temporary.Kept();
        return;
    }
    TemporaryBeside backup(path, leadBytes);
    if (!backup.Created() || !backup.CloseFile()) RaiseFCreateError(path);
    if (!Replace(path, temporary.Name(), backup.Name())) {
        // The old file already went to the backup, the new one did not come.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) Move(backup.Name(), path, MOVEFILE_WRITE_THROUGH);
        RaiseFCreateError(path);
    }
    // The new file took the temporary name's place; the backup goes.
    temporary.Kept();
}

}  // namespace

std::unique_ptr<TFileStream> Win32Files::OpenRead(const FilePath& path) {
    // Owned at once, so that a failure to make the stream still closes it.
    Handle file(CreateFileAt(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.Valid()) RaiseFOpenError(path);
    return std::make_unique<Win32FileStream>(std::move(file));
}

void Win32Files::WriteReplacing(const FilePath& path, const std::vector<std::string_view>& pieces) {
    // A failure on the way leaves the file at path as it was: the page goes
    // to a temporary file beside it, which takes its place only once complete.
    TemporaryBeside temporary(path, leadBytes_);
    if (!temporary.Created()) RaiseFCreateError(path);
    for (std::string_view piece : pieces) WriteAll(temporary.File(), piece);
    if (!FlushFileBuffers(temporary.File()) || !temporary.CloseFile()) RaiseWriteError();
    PutInPlace(temporary, path, leadBytes_);
}

std::optional<FilePath> Win32SaveDialog::Execute(const SaveDialogSettings& settings) {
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

    if (GetSaveFileNameW(&dialog)) return PathFromWide(name);
    // A failing dialog (a chosen name too long for the buffer, say) is an
    // error, not a cancel.
    if (const DWORD error = CommDlgExtendedError(); error != 0)
        RaiseError(SaveDialogFailedMessage(error));
    return std::nullopt;
}

}  // namespace brhtml
