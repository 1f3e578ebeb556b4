#include "win32_clipboard.h"

#include <cstring>

#include "app/clipboard_write.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/byte_scan.h"
#include "core/errors.h"
#include "core/unicode.h"
#include "win32_platform.h"

namespace brhtml {

// The app's own copies of the predefined formats' numbers.
static_assert(ClipboardTextFormat == CF_TEXT && ClipboardUnicodeTextFormat == CF_UNICODETEXT &&
              ClipboardLocaleFormat == CF_LOCALE);
static_assert(ClipboardBitmapFormat == CF_BITMAP && ClipboardMetafileFormat == CF_METAFILEPICT &&
              ClipboardOemTextFormat == CF_OEMTEXT && ClipboardDibFormat == CF_DIB &&
              ClipboardPaletteFormat == CF_PALETTE && ClipboardEnhancedMetafileFormat == CF_ENHMETAFILE &&
              ClipboardFileListFormat == CF_HDROP && ClipboardDibV5Format == CF_DIBV5);

namespace {

// Global memory that is freed unless handed over to the system.
class OwnedGlobal {
public:
    explicit OwnedGlobal(HGLOBAL handle) : handle_(handle) {}
    ~OwnedGlobal() {
        if (handle_ != nullptr) GlobalFree(handle_);
    }
    OwnedGlobal(const OwnedGlobal&) = delete;
    OwnedGlobal& operator=(const OwnedGlobal&) = delete;

    HGLOBAL Get() const { return handle_; }
    // After a successful SetClipboardData the memory belongs to the system.
    void HandOver() { handle_ = nullptr; }

private:
    HGLOBAL handle_;
};

// A lock on global memory, released when it goes out of scope.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL handle) : handle_(handle), data_(GlobalLock(handle)) {}
    ~GlobalLockGuard() {
        if (data_ != nullptr) GlobalUnlock(handle_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    char* Data() const { return static_cast<char*>(data_); }
    void Unlock() {
        if (data_ != nullptr) GlobalUnlock(handle_);
        data_ = nullptr;
    }

private:
    HGLOBAL handle_;
    void* data_;
};

// Memory for a clipboard format of size bytes, filled by fill and unlocked;
// EOutOfMemory when it cannot be had.
template <class Fill>
HGLOBAL NewClipboardMemory(std::size_t size, Fill fill) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (handle == nullptr) RaiseOutOfMemory();
    OwnedGlobal owned(handle);
    GlobalLockGuard lock(handle);
    if (lock.Data() == nullptr) RaiseOutOfMemory();
    fill(lock.Data());
    lock.Unlock();
    owned.HandOver();
    return handle;
}

// A copy of the bytes, followed by nulBytes zero bytes.
HGLOBAL NewClipboardMemory(const void* bytes, std::size_t size, std::size_t nulBytes) {
    return NewClipboardMemory(size + nulBytes, [&](char* data) {
        std::memcpy(data, bytes, size);
        std::memset(data + size, 0, nulBytes);
    });
}

constexpr int OpenAttempts = 20;
constexpr DWORD OpenRetryMilliseconds = 50;

// What the system answers about the locale of the ANSI code page, in which
// the program's texts are.
AnsiLocaleAnswers AnsiLocaleAnswersOfSystem() {
    const LCID user = GetUserDefaultLCID();
    return {user, LocaleAnswer(user, LOCALE_IDEFAULTANSICODEPAGE), GetACP(), GetSystemDefaultLCID()};
}

}  // namespace

Win32Clipboard::~Win32Clipboard() {
    UnlockAll();
    if (IsOpen()) CloseClipboard();
}

void Win32Clipboard::OpenSystemClipboard() {
    // Clipboard history, clipboard managers and remote-desktop clipboards
    // hold the clipboard for a moment after every copy: a busy clipboard is
    // tried again for about a second before it counts as held.
    for (int attempt = 1; !OpenClipboard(owner_); ++attempt) {
        if (attempt == OpenAttempts) RaiseError(ClipboardOpenMessage);
        Sleep(OpenRetryMilliseconds);
    }
}

void Win32Clipboard::CloseSystemClipboard() {
    UnlockAll();
    CloseClipboard();
}

bool Win32Clipboard::HasFormat(unsigned format) { return IsClipboardFormatAvailable(format) != FALSE; }

std::vector<unsigned> Win32Clipboard::Formats() {
    const ClipboardOpening nested(*this);
    std::vector<unsigned> formats;
    // 0 ends the enumeration; passed on, it would start it again.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
        formats.push_back(format);
    return formats;
}

Text Win32Clipboard::FormatName(unsigned format) {
    // Read in Unicode: the ANSI form is a best-fit conversion, in which a
    // name of look-alike characters could pass for another.
    wchar_t name[101] = {};
    const int length = GetClipboardFormatNameW(format, name, 100);
    if (length <= 0) return Text();
    return Utf16ToWtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length)));
}

namespace {

// How long the program that renders clipboard data on request may take to
// show that it answers at all.
constexpr UINT OwnerAnswerMilliseconds = 5000;

// Whether the clipboard's owner (the program that copied, which renders
// data it put off until asked) answers messages. GetClipboardData waits
// for it without a limit under Wine, and about 30 s a format on Windows,
// with the clipboard held all the while. An owner that is gone has
// rendered everything as it went.
bool OwnerAnswers() {
    HWND owner = GetClipboardOwner();
    if (owner == nullptr || !IsWindow(owner)) return true;
    DWORD process = 0;
    GetWindowThreadProcessId(owner, &process);
    if (process == GetCurrentProcessId()) return true;
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(owner, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, OwnerAnswerMilliseconds, &result) != 0)
        return true;
    // A window that closed meanwhile took its delayed data with it.
    return !IsWindow(owner);
}

}  // namespace

void Win32Clipboard::UnlockAll() {
    for (const ReadData& data : read_) GlobalUnlock(data.Handle);
    read_.clear();
}

std::optional<std::string_view> Win32Clipboard::LockedData(UINT format) {
    for (const ReadData& data : read_)
        if (data.Format == format) return data.Memory;
    if (!OwnerAnswers()) RaiseError(ClipboardOwnerNotRespondingMessage);
    const HANDLE handle = GetClipboardData(format);
    if (handle == nullptr) return std::nullopt;
    void* const data = GlobalLock(handle);
    if (data == nullptr) return std::nullopt;
    const std::string_view memory(static_cast<const char*>(data), GlobalSize(handle));
    read_.push_back({format, handle, memory});
    return memory;
}

std::optional<std::string_view> Win32Clipboard::Block(unsigned format) {
    const ClipboardOpening nested(*this);
    return LockedData(format);
}

std::optional<std::u16string_view> Win32Clipboard::UnicodeText() {
    const ClipboardOpening nested(*this);
    const std::optional<std::string_view> memory = LockedData(CF_UNICODETEXT);
    if (!memory) return std::nullopt;
    // Up to the first NUL, but never past the memory, in whole code units.
    const auto* const units = reinterpret_cast<const char16_t*>(memory->data());
    return byte_scan::BeforeNul(std::u16string_view(units, memory->size() / sizeof(char16_t)));
}

ClipboardMemory::~ClipboardMemory() {
    for (const Block& block : blocks_) {
        GlobalUnlock(block.Handle);
        GlobalFree(block.Handle);
    }
}

void* ClipboardMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    // Global memory is aligned for any type.
    (void)alignment;
    blocks_.reserve(blocks_.size() + 1);
    const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
    if (handle == nullptr) RaiseOutOfMemory();
    void* const data = GlobalLock(handle);
    if (data == nullptr) {
        GlobalFree(handle);
        RaiseOutOfMemory();
    }
    blocks_.push_back({data, handle});
    return data;
}

void ClipboardMemory::do_deallocate(void* p, std::size_t, std::size_t) {
    // A block handed over is the clipboard's.
    const HGLOBAL handle = HandOver(p);
    if (handle != nullptr) GlobalFree(handle);
}

HGLOBAL ClipboardMemory::HandOver(const void* p) {
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->Data != p) continue;
        const HGLOBAL handle = it->Handle;
        blocks_.erase(it);
        GlobalUnlock(handle);
        return handle;
    }
    return nullptr;
}

template <class String>
HGLOBAL Win32Clipboard::MemoryOf(String& text) {
    using Char = typename String::value_type;
    // The rest of the block after the text's NUL holds nothing of it.
    const std::size_t size = text.size();
    text.resize(text.capacity());
    if (const HGLOBAL handle = memory_.HandOver(text.data())) return handle;
    return NewClipboardMemory(text.data(), size * sizeof(Char), sizeof(Char));
}

void Win32Clipboard::SetText(std::pmr::string text) {
    const ClipboardOpening nested(*this);
    Replace(CF_TEXT, MemoryOf(text));
}

void Win32Clipboard::SetUnicodeText(std::pmr::u16string units) {
    const ClipboardOpening nested(*this);
    Replace(CF_UNICODETEXT, MemoryOf(units));
}

// The calls of the Win32 clipboard while it is open. Only data the run read
// is copied, from where it is locked: nothing here asks for data.
class Win32Clipboard::Calls final : public ClipboardCalls {
public:
    explicit Calls(Win32Clipboard& clipboard) : clipboard_(clipboard) {}

    std::vector<unsigned> Formats() override { return clipboard_.Formats(); }

    Text FormatName(unsigned format) override { return clipboard_.FormatName(format); }

    bool WasRead(unsigned format) override { return Read(format) != nullptr; }

    Memory CopyOfRead(unsigned format) override {
        const ReadData* const data = Read(format);
        if (data == nullptr || data->Memory.empty()) return nullptr;
        return NewClipboardMemory(data->Memory.data(), data->Memory.size(), 0);
    }

    bool Empty() override {
        // Emptying frees the data read.
        clipboard_.UnlockAll();
        return EmptyClipboard() != FALSE;
    }

    bool Set(unsigned format, Memory memory) override {
        return SetClipboardData(format, static_cast<HGLOBAL>(memory)) != nullptr;
    }

    void Free(Memory memory) override { GlobalFree(static_cast<HGLOBAL>(memory)); }

private:
    const ReadData* Read(unsigned format) const {
        for (const ReadData& data : clipboard_.read_)
            if (data.Format == format) return &data;
        return nullptr;
    }

    Win32Clipboard& clipboard_;
};

void Win32Clipboard::Replace(UINT format, HGLOBAL handle) {
    OwnedGlobal memory(handle);
    const LCID locale = LocaleOfAnsiCodePage(AnsiLocaleAnswersOfSystem());
    OwnedGlobal localeMemory(NewClipboardMemory(&locale, sizeof locale, 0));
    Calls calls(*this);
    HGLOBAL text = memory.Get(), localeText = localeMemory.Get();
    memory.HandOver();
    localeMemory.HandOver();
    ReplaceClipboardContent(calls, format, text, localeText, Emptied());
}

}  // namespace brhtml
