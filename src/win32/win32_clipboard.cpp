#include "win32_clipboard.h"

#include <cstring>

#include "app/clipboard_write.h"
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

void Win32Clipboard::CloseSystemClipboard() { CloseClipboard(); }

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

// Reads a format's data while an opening holds the clipboard, the handle
// locked for the read; nothing when the data cannot be had.
template <class Read>
std::optional<Text> ReadData(HANDLE handle, Read read) {
    if (handle == nullptr) return std::nullopt;
    GlobalLockGuard lock(handle);
    if (lock.Data() == nullptr) return std::nullopt;
    return read(lock.Data(), GlobalSize(handle));
}

}  // namespace

HANDLE Win32Clipboard::DataHandle(UINT format) {
    if (!OwnerAnswers()) RaiseError(ClipboardOwnerNotRespondingMessage);
    return GetClipboardData(format);
}

std::optional<Text> Win32Clipboard::Data(unsigned format) {
    const ClipboardOpening nested(*this);
    return ReadData(DataHandle(format), [](const char* data, std::size_t size) {
        // Up to the first NUL, but never past the memory: another program
        // may have put data without one.
        const void* nul = std::memchr(data, 0, size);
        const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
        // Checked before the copy, which is larger still.
        RequireTextSize(length);
        // With room to convert the text in place.
        return br_conv::CopyToConvert(std::string_view(data, length));
    });
}

std::optional<Text> Win32Clipboard::UnicodeText() {
    const ClipboardOpening nested(*this);
    return ReadData(DataHandle(CF_UNICODETEXT), [](const char* data, std::size_t size) {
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

namespace {

// Predefined formats whose data is a handle of a picture, a palette or a
// metafile (or the owner's own), not memory that can be copied. A
// metafile picture is memory, but holds a metafile handle that the
// clipboard deletes when it is emptied.
bool HeldAsHandle(UINT format) {
    switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
        return true;
    default:
        return (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) ||
               (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
    }
}

// The calls of the Win32 clipboard while it is open.
class Win32ClipboardCalls final : public ClipboardCalls {
public:
    explicit Win32ClipboardCalls(TClipboard& clipboard) : clipboard_(clipboard) {}

    std::vector<unsigned> Formats() override { return clipboard_.Formats(); }

    Memory CopyOf(unsigned format) override {
        if (HeldAsHandle(format)) return nullptr;
        HANDLE handle = GetClipboardData(format);
        if (handle == nullptr) return nullptr;
        const SIZE_T size = GlobalSize(handle);
        GlobalLockGuard lock(handle);
        if (size == 0 || lock.Data() == nullptr) return nullptr;
        return NewClipboardMemory(lock.Data(), size, false);
    }

    bool Empty() override { return EmptyClipboard() != FALSE; }

    bool Set(unsigned format, Memory memory) override {
        return SetClipboardData(format, static_cast<HGLOBAL>(memory)) != nullptr;
    }

    void Free(Memory memory) override { GlobalFree(static_cast<HGLOBAL>(memory)); }

private:
    TClipboard& clipboard_;
};

}  // namespace

void Win32Clipboard::Replace(UINT format, HGLOBAL handle) {
    OwnedGlobal memory(handle);
    const LCID locale = LocaleOfAnsiCodePage();
    OwnedGlobal localeMemory(NewClipboardMemory(&locale, sizeof locale, false));
    // The content is copied before it is emptied: the copy renders what its
    // owner put off, so the owner must still answer.
    if (!Emptied() && !OwnerAnswers()) RaiseError(ClipboardOwnerNotRespondingMessage);
    Win32ClipboardCalls calls(*this);
    HGLOBAL text = memory.Get(), localeText = localeMemory.Get();
    memory.HandOver();
    localeMemory.HandOver();
    ReplaceClipboardContent(calls, format, text, localeText, Emptied());
}

}  // namespace brhtml
