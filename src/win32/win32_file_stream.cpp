#include "win32_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/errors.h"
#include "core/view_plan.h"
#include "win32_path_calls.h"

namespace brhtml {

namespace {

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
        if (ReadsThroughViews(count, FileViewLimits)) {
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
    // Copies up to count bytes from where the stream stands through the
    // views NextView names, when the file can be mapped, and leaves the
    // stream after them; returns how many, 0 when it read nothing. Reading
    // into new memory with ReadFile costs Wine a second pass over it; a view
    // costs one copy. Each view is unmapped before the next is made, and
    // nothing holds the file beyond the read. A medium that fails during a
    // copy raises an in-page error, which the error report tells as a read
    // error.
    std::size_t CopyFromViews(char* buffer, std::size_t count) {
        LARGE_INTEGER zero{}, here{};
        if (!SetFilePointerEx(file_.Get(), zero, &here, FILE_CURRENT)) return 0;
        HANDLE section = CreateFileMappingA(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (section == nullptr) return 0;
        const Handle mapping(section);
        const auto start = static_cast<std::uint64_t>(here.QuadPart);
        std::size_t done = 0;
        while (const std::optional<FileView> plan = NextView(start, count, done, FileViewLimits)) {
            const char* view = static_cast<const char*>(
                MapViewOfFile(mapping.Get(), FILE_MAP_READ, static_cast<DWORD>(plan->Base >> 32),
                              static_cast<DWORD>(plan->Base), plan->Skipped + plan->Size));
            // The rest is read with ReadFile, which tells a file grown
            // shorter as a read error.
            if (view == nullptr) break;
            std::memcpy(buffer + done, view + plan->Skipped, plan->Size);
            UnmapViewOfFile(view);
            done += plan->Size;
        }
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(start + done);
        if (!SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN)) RaiseReadError();
        return done;
    }

    Handle file_;
};

}  // namespace

std::unique_ptr<TFileStream> Win32Files::OpenRead(const FilePath& path) {
    // Owned at once, so that a failure to make the stream still closes it.
    Handle file(CreateFileAt(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.Valid()) RaiseFOpenError(path);
    return std::make_unique<Win32FileStream>(std::move(file));
}

}  // namespace brhtml
