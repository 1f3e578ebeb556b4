#include "win32_platform.h"

#include <windows.h>

#include "app/messages.h"
#include "core/text.h"

namespace brhtml {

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

Text Win32CodePage::FromUtf16(const std::u16string& codes) {
    if (codes.empty()) return Text();
    const auto* wide = reinterpret_cast<const wchar_t*>(codes.data());
    const int count = NarrowTo<int>(codes.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return Text();
    Text text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, count, text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace brhtml
