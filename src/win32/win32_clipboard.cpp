#include "win32_clipboard.h"

#include <cstring>

#include "app/messages.h"
#include "core/errors.h"

namespace brhtml {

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

// Memory for a clipboard format, filled and unlocked; EOutOfMemory when it
// cannot be had.
HGLOBAL NewClipboardMemory(const void* bytes, std::size_t size, bool addNul) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size + (addNul ? 1 : 0));
    if (handle == nullptr) RaiseOutOfMemory();
    OwnedGlobal owned(handle);
    GlobalLockGuard lock(handle);
    if (lock.Data() == nullptr) RaiseOutOfMemory();
    std::memcpy(lock.Data(), bytes, size);
    if (addNul) lock.Data()[size] = '\0';
    lock.Unlock();
    owned.HandOver();
    return handle;
}

// A locale whose ANSI code page is the one the program's texts are in: the
// user's, when it matches, otherwise the system's, which defines that code page.
LCID LocaleOfAnsiCodePage() {
    const LCID user = GetUserDefaultLCID();
    char codePage[8] = {};
    if (GetLocaleInfoA(user, LOCALE_IDEFAULTANSICODEPAGE, codePage, sizeof codePage) > 0 &&
        std::strtoul(codePage, nullptr, 10) == GetACP())
        return user;
    return GetSystemDefaultLCID();
}

}  // namespace

Win32Clipboard::~Win32Clipboard() {
    if (openCount_ > 0) CloseClipboard();
}

void Win32Clipboard::Open() {
    if (openCount_ == 0) {
        if (!OpenClipboard(owner_)) RaiseException(ClipboardOpenMessage);
        emptied_ = false;
    }
    ++openCount_;
}

void Win32Clipboard::Close() {
    if (openCount_ == 0) return;
    if (--openCount_ == 0) CloseClipboard();
}

bool Win32Clipboard::HasFormat(unsigned format) { return IsClipboardFormatAvailable(format) != FALSE; }

int Win32Clipboard::FormatCount() { return CountClipboardFormats(); }

std::uint16_t Win32Clipboard::Formats(int index) {
    const ClipboardOpening nested(*this);
    UINT format = EnumClipboardFormats(0);
    for (int i = 0; i < index; ++i) format = EnumClipboardFormats(format);
    return NarrowTo<std::uint16_t>(format);
}

Text Win32Clipboard::FormatName(unsigned format) {
    char name[101] = {};
    const int length = GetClipboardFormatNameA(format, name, 100);
    return length > 0 ? Text(name) : Text();
}

std::optional<Text> Win32Clipboard::Data(unsigned format) {
    HANDLE handle;
    {
        const ClipboardOpening nested(*this);
        handle = GetClipboardData(format);
    }
    // The run's own opening still holds the clipboard, so the handle stays valid.
    if (handle == nullptr) return std::nullopt;
    GlobalLockGuard lock(handle);
    if (lock.Data() == nullptr) return std::nullopt;
    // Up to the first NUL, but never past the memory: another program may
    // have put data without one.
    const std::size_t size = GlobalSize(handle);
    const void* nul = std::memchr(lock.Data(), 0, size);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - lock.Data()) : size;
    return Text(lock.Data(), length);
}

void Win32Clipboard::SetText(const Text& text) {
    const ClipboardOpening nested(*this);
    // Everything that can fail for want of memory happens before the
    // clipboard is emptied, so such a failure leaves it untouched.
    OwnedGlobal memory(NewClipboardMemory(text.data(), text.size(), true));
    const LCID locale = LocaleOfAnsiCodePage();
    OwnedGlobal localeMemory(NewClipboardMemory(&locale, sizeof locale, false));

    if (!emptied_) {
        if (!EmptyClipboard()) RaiseException(ClipboardEmptyFailedMessage);
        emptied_ = true;
    }
    if (SetClipboardData(CF_TEXT, memory.Get()) == nullptr) RaiseException(ClipboardSetFailedMessage);
    memory.HandOver();
    // Names the code page of the text, so that the Unicode text the system
    // derives from it is right whatever keyboard layout is active.
    if (SetClipboardData(CF_LOCALE, localeMemory.Get()) != nullptr) localeMemory.HandOver();
}

}  // namespace brhtml
