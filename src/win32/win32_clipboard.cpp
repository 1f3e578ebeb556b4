#include "win32_clipboard.h"

#include <cstring>

#include "app/messages.h"
#include "core/br_conv.h"
#include "core/errors.h"
#include "core/unicode.h"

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

HGLOBAL NewClipboardMemory(const void* bytes, std::size_t size, bool addNul) {
    return NewClipboardMemory(size + (addNul ? 1 : 0), [&](char* data) {
        std::memcpy(data, bytes, size);
        if (addNul) data[size] = '\0';
    });
}

constexpr int OpenAttempts = 20;
constexpr DWORD OpenRetryMilliseconds = 50;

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
        // Clipboard history, clipboard managers and remote-desktop clipboards
        // hold the clipboard for a moment after every copy: a busy clipboard
        // is tried again for about a second before it counts as held.
        for (int attempt = 1; !OpenClipboard(owner_); ++attempt) {
            if (attempt == OpenAttempts) RaiseError(ClipboardOpenMessage);
            Sleep(OpenRetryMilliseconds);
        }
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
    // 0 ends the enumeration; passed on, it would start it again.
    for (int i = 0; i < index && format != 0; ++i) format = EnumClipboardFormats(format);
    return NarrowTo<std::uint16_t>(format);
}

Text Win32Clipboard::FormatName(unsigned format) {
    char name[101] = {};
    const int length = GetClipboardFormatNameA(format, name, 100);
    return length > 0 ? Text(name) : Text();
}

namespace {

// Reads a format's data while an opening holds the clipboard, the handle
// locked for the read; nothing when the data cannot be had.
template <class Read>
std::optional<Text> ReadData(TClipboard& clipboard, UINT format, Read read) {
    const ClipboardOpening nested(clipboard);
    HANDLE handle = GetClipboardData(format);
    if (handle == nullptr) return std::nullopt;
    GlobalLockGuard lock(handle);
    if (lock.Data() == nullptr) return std::nullopt;
    return read(lock.Data(), GlobalSize(handle));
}

}  // namespace

std::optional<Text> Win32Clipboard::Data(unsigned format) {
    return ReadData(*this, format, [](const char* data, std::size_t size) {
        // Up to the first NUL, but never past the memory: another program
        // may have put data without one.
        const void* nul = std::memchr(data, 0, size);
        const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
        // With room to convert the text in place.
        return br_conv::CopyToConvert(std::string_view(data, length));
    });
}

std::optional<Text> Win32Clipboard::UnicodeText() {
    return ReadData(*this, CF_UNICODETEXT, [](const char* data, std::size_t size) {
        // Up to the first NUL, but never past the memory, in whole code units.
        const auto* units = reinterpret_cast<const char16_t*>(data);
        const std::size_t count = size / sizeof(char16_t);
        std::size_t length = 0;
        while (length < count && units[length] != u'\0') ++length;
        // With room to convert the text in place, as above.
        return Utf16ToWtf8(std::u16string_view(units, length), br_conv::CapacityToConvert);
    });
}

void Win32Clipboard::SetText(const Text& text) {
    const ClipboardOpening nested(*this);
    Replace(CF_TEXT, NewClipboardMemory(text.data(), text.size(), true));
}

void Win32Clipboard::SetUnicodeText(const Text& text) {
    const ClipboardOpening nested(*this);
    // Converted straight into the memory handed over, with a closing NUL.
    const std::size_t units = Utf16Length(text);
    Replace(CF_UNICODETEXT, NewClipboardMemory((units + 1) * sizeof(char16_t), [&](char* data) {
                auto* out = reinterpret_cast<char16_t*>(data);
                Wtf8ToUtf16(text, out);
                out[units] = u'\0';
            }));
}

void Win32Clipboard::Replace(UINT format, HGLOBAL handle) {
    OwnedGlobal memory(handle);
    // Everything that can fail for want of memory happens before the
    // clipboard is emptied, so such a failure leaves it untouched.
    const LCID locale = LocaleOfAnsiCodePage();
    OwnedGlobal localeMemory(NewClipboardMemory(&locale, sizeof locale, false));

    if (!emptied_) {
        if (!EmptyClipboard()) RaiseError(ClipboardEmptyFailedMessage);
        emptied_ = true;
    }
    if (SetClipboardData(format, memory.Get()) == nullptr) RaiseError(ClipboardSetFailedMessage);
    memory.HandOver();
    // Names the code page of the text, so that the texts the system derives
    // from it are right whatever keyboard layout is active.
    if (SetClipboardData(CF_LOCALE, localeMemory.Get()) != nullptr) localeMemory.HandOver();
}

}  // namespace brhtml
