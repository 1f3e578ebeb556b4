#include "win32_files.h"

#include <algorithm>
#include <cstdint>

#include "app/file_replace.h"
#include "core/unicode.h"
#include "win32_path_calls.h"

namespace brhtml {

namespace {

// The most UTF-16 units a path can have, with the "\\?\" prefix.
constexpr std::size_t LongestPathUnits = 32767;

// A path whose UTF-16 form for a W function is made on the stack: no memory
// taken, so nothing to run out of in a destructor.
struct PathOnStack {
    const FilePath& Path;
    bool IsUnicode() const { return Path.IsUnicode(); }
};

// Its UTF-16 form, closed by a NUL. No path of the system's is longer than
// the buffer; a longer one becomes the empty name, which names no file.
class UnitsOnStack {
public:
    explicit UnitsOnStack(std::string_view bytes) noexcept {
        static_assert(sizeof(wchar_t) == sizeof(char16_t));
        if (!Wtf8ToUtf16Within(bytes, reinterpret_cast<char16_t*>(units_), LongestPathUnits + 1)) units_[0] = L'\0';
    }
    const wchar_t* c_str() const { return units_; }

private:
    wchar_t units_[LongestPathUnits + 1];
};

const char* AnsiArgument(const PathOnStack& path) { return path.Path.Bytes.c_str(); }
UnitsOnStack WideArgument(const PathOnStack& path) noexcept { return UnitsOnStack(path.Path.Bytes); }

HANDLE AsHandle(FileCalls::Handle file) { return reinterpret_cast<HANDLE>(file); }

// The calls of the replace protocol, one Win32 function each.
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
        const DWORD attributes = CallWithPaths(GetFileAttributesW, GetFileAttributesA, std::tie(path));
        if (attributes != INVALID_FILE_ATTRIBUTES) return Presence::Present;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Presence::Absent : Presence::Unknown;
    }

    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing file.
    bool MoveNew(const FilePath& from, const FilePath& to) override {
        return CallWithPaths(MoveFileExW, MoveFileExA, std::tie(from, to), DWORD{MOVEFILE_WRITE_THROUGH}) != FALSE;
    }

    Replacement Replace(const FilePath& replaced, const FilePath& replacement, const FilePath& backup) override {
        const BOOL done = CallWithPaths(ReplaceFileW, ReplaceFileA, std::tie(replaced, replacement, backup),
                                        DWORD{REPLACEFILE_IGNORE_MERGE_ERRORS}, nullptr, nullptr);
        if (done) return Replacement::Done;
        return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ? Replacement::OldUnderBackup : Replacement::Failed;
    }

    bool Delete(const FilePath& path) noexcept override {
        const PathOnStack onStack{path};
        return CallWithPaths(DeleteFileW, DeleteFileA, std::tie(onStack)) != FALSE;
    }

    std::uint32_t NameSeed() override { return GetTickCount() ^ GetCurrentProcessId() << 16; }
};

}  // namespace

void Win32Files::WriteReplacing(const FilePath& path, const std::vector<std::string_view>& pieces) {
    Win32FileCalls calls;
    brhtml::WriteReplacing(calls, path, pieces, leadBytes_);
}

}  // namespace brhtml
