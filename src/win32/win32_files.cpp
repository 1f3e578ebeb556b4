#include "win32_files.h"

#include <commdlg.h>

#include <algorithm>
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

// A file handle, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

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
    explicit Win32FileStream(HANDLE handle) : file_(handle) {}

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
        while (count > 0) {
            const DWORD block = static_cast<DWORD>(std::min(count, BlockSize));
            DWORD got = 0;
            if (!ReadFile(file_.Get(), buffer, block, &got, nullptr) || got != block) RaiseReadError();
            buffer += block;
            count -= block;
        }
    }

private:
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

// A new, empty temporary file in the folder of path, removed when it goes out
// of scope unless it was moved into place.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const Text& path) {
        Text folder = path.substr(0, path.size() - NamePart(path, LeadBytesOfAnsiCodePage()).size());
        if (folder.empty()) folder = ".";
        char name[MAX_PATH] = {};
        if (GetTempFileNameA(folder.c_str(), "brh", 0, name) != 0) name_ = name;
    }
    ~TemporaryBeside() {
        if (!name_.empty()) DeleteFileA(name_.c_str());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    bool Created() const { return !name_.empty(); }
    const Text& Name() const { return name_; }
    void Kept() { name_.clear(); }

private:
    Text name_;
};

}  // namespace

std::unique_ptr<TFileStream> Win32Files::OpenRead(const Text& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) RaiseFOpenError(path);
    return std::make_unique<Win32FileStream>(file);
}

void Win32Files::WriteReplacing(const Text& path, const std::vector<std::string_view>& pieces) {
    // A failure on the way leaves the file at path as it was: the page goes
    // to a temporary file beside it, which takes its place only once complete.
    TemporaryBeside temporary(path);
    if (!temporary.Created()) RaiseFCreateError(path);
    {
        Handle file(CreateFileA(temporary.Name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) RaiseFCreateError(path);
        for (std::string_view piece : pieces) WriteAll(file.Get(), piece);
        if (!FlushFileBuffers(file.Get()) || !file.Close()) RaiseWriteError();
    }
    if (!MoveFileExA(temporary.Name().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseFCreateError(path);
    temporary.Kept();
}

std::optional<Text> Win32SaveDialog::Execute(const SaveDialogSettings& settings) {
    // "description|patterns" becomes the dialog's list of NUL-separated
    // pairs; the filter is ASCII, so no "|" is a trail byte.
    std::string filter = settings.Filter;
    std::replace(filter.begin(), filter.end(), '|', '\0');
    filter.append(2, '\0');

    char name[MAX_PATH + 1] = {};
    std::memcpy(name, settings.FileName.data(), std::min(settings.FileName.size(), std::size_t{MAX_PATH}));

    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(settings.FilterIndex);
    dialog.lpstrFile = name;
    dialog.nMaxFile = sizeof name;
    dialog.lpstrInitialDir = settings.InitialDir.empty() ? nullptr : settings.InitialDir.c_str();
    dialog.lpstrTitle = settings.Title.c_str();
    // Only the overwrite prompt: the read-only box stays, sizing stays off,
    // and no default extension is added to a typed name.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_EXPLORER;

    if (GetSaveFileNameA(&dialog)) return Text(name);
    // A failing dialog (a chosen name too long for the buffer, say) is an
    // error, not a cancel.
    if (const DWORD error = CommDlgExtendedError(); error != 0)
        RaiseException(SaveDialogFailedMessage + std::to_string(error) + "）");
    return std::nullopt;
}

}  // namespace brhtml
