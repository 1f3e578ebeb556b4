#pragma once
// Message boxes, the ANSI code page and the lead-byte set, through Win32.

#include <optional>
#include <string>

#include "app/platform.h"
#include "core/lead_bytes.h"
#include "core/user_text.h"

namespace brhtml {

// The lead bytes of the ANSI code page in force (the one CharNextA, CF_TEXT,
// MessageBoxA and CreateFileA use).
LeadByteSet LeadBytesOfAnsiCodePage();

// The text of a number a locale gives (LCTYPE type of the LCID locale);
// nothing when the call fails.
std::optional<std::u16string> LocaleAnswer(unsigned long locale, unsigned long type);

// The code page of the program's own texts.
inline constexpr unsigned OwnCodePage = 932;

// A text as Windows' W functions take it: each piece converted from its own
// form.
std::wstring ToWide(const UserText& text);
std::wstring ToWide(const FilePath& path);

// A path the system gave in UTF-16: in the ANSI code page when it holds the
// path exactly, else in UTF-8.
FilePath PathFromWide(std::wstring_view path);

class Win32Prompts final : public Prompts {
public:
    bool AskYesNo(const UserText& question) override;
    void Inform(const UserText& message) override;
};

class Win32CodePage final : public CodePage {
public:
    unsigned Identifier() override;
    std::optional<Text> FromUtf16Exactly(const std::u16string& codes) override;
    std::u16string ToUtf16(const Text& text) override;
    bool DecodesTo(std::string_view text, std::u16string_view units) override;
    unsigned LegacyIdentifier() override;
    std::optional<std::u16string> LegacyToUtf16Exactly(const Text& text) override;
    LeadByteSet LegacyLeadBytes() override;
};

}  // namespace brhtml
