#pragma once
// Message boxes, the ANSI code page and the lead-byte set, through Win32.

#include "app/platform.h"
#include "core/lead_bytes.h"

namespace brhtml {

// The lead bytes of the ANSI code page in force (the one CharNextA, CF_TEXT,
// MessageBoxA and CreateFileA use).
LeadByteSet LeadBytesOfAnsiCodePage();

class Win32Prompts final : public Prompts {
public:
    bool AskYesNo(const Text& question) override;
    void Inform(const Text& message) override;
};

class Win32CodePage final : public CodePage {
public:
    unsigned Identifier() override;
    Text FromUtf16(const std::u16string& codes) override;
    std::optional<Text> FromUtf16Exactly(const std::u16string& codes) override;
    std::u16string ToUtf16(const Text& text) override;
};

}  // namespace brhtml
