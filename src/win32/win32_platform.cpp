#include "win32_platform.h"

#include <windows.h>

#include <string>

#include "app/messages.h"
#include "core/text.h"

namespace brhtml {

namespace {

[[noreturn]] void RaiseConversionFailure() {
    RaiseException(ConversionFailedMessage + std::to_string(GetLastError()) + "）");
}

}  // namespace

LeadByteSet LeadBytesOfAnsiCodePage() {
    LeadByteSet leadBytes;
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info)) return leadBytes;
    // Pairs of first and last byte, ended by a pair of zeros.
    for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] != 0 || info.LeadByte[i + 1] != 0); i += 2)
        leadBytes.Add({info.LeadByte[i], info.LeadByte[i + 1]});
    return leadBytes;
}

bool Win32Prompts::AskYesNo(const Text& question) {
    return MessageBoxA(nullptr, question.c_str(), AppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32Prompts::Inform(const Text& message) {
    MessageBoxA(nullptr, message.c_str(), AppTitle, MB_OK | MB_ICONINFORMATION);
}

unsigned Win32CodePage::Identifier() { return GetACP(); }

Text Win32CodePage::FromUtf16(const std::u16string& codes) {
    if (codes.empty()) return Text();
    const auto* wide = reinterpret_cast<const wchar_t*>(codes.data());
    const int count = NarrowTo<int>(codes.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    // Characters came in, so characters must come out: no text here is a
    // failure of the conversion, not an empty text.
    if (size <= 0) RaiseConversionFailure();
    Text text(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, count, text.data(), size, nullptr, nullptr) != size)
        RaiseConversionFailure();
    return text;
}

std::optional<Text> Win32CodePage::FromUtf16Exactly(const std::u16string& codes) {
    if (codes.empty()) return Text();
    const auto* wide = reinterpret_cast<const wchar_t*>(codes.data());
    const int count = NarrowTo<int>(codes.size());
    // UTF-8 as the ANSI code page takes neither flag nor default character;
    // it fails on an unpaired surrogate instead.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, count, nullptr, 0, nullptr, usedDefaultFlag);
    if (size <= 0 || usedDefault) return std::nullopt;
    Text text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, count, text.data(), size, nullptr, usedDefaultFlag);
    if (usedDefault) return std::nullopt;
    // Exact only when it converts back into the same characters, whatever
    // the system makes of the flags.
    if (ToUtf16(text) != codes) return std::nullopt;
    return text;
}

std::u16string Win32CodePage::ToUtf16(const Text& text) {
    if (text.empty()) return std::u16string();
    const int count = NarrowTo<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), count, nullptr, 0);
    if (size <= 0) return std::u16string();
    std::u16string codes(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), count, reinterpret_cast<wchar_t*>(codes.data()), size);
    return codes;
}

}  // namespace brhtml
