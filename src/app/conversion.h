#pragma once
// The conversion both modes make of their whole text.

#include <memory_resource>
#include <string>
#include <string_view>

#include "app/platform.h"
#include "core/lead_bytes.h"
#include "core/user_text.h"

namespace brhtml {

// Converts the text in its own form, in this order: its special characters
// escaped when it holds one and the user says Yes to specialCharsQuestion;
// its line breaks; each URL the user confirms, one question each. The text
// is converted in its own memory where it has room. ansiLeadBytes: those of
// the ANSI code page.
void ConvertText(EncodedText& text, Prompts& prompts, const char* specialCharsQuestion,
                 const LeadByteSet& ansiLeadBytes);
// The same for a text in the ANSI code page held elsewhere (where the
// system holds it), converted into a new text in memory of the resource:
// the first step writes the copy, so the text is copied only as it is
// converted, and a text without links is allocated once.
std::pmr::string ConvertText(std::string_view text, Prompts& prompts, const char* specialCharsQuestion,
                             const LeadByteSet& ansiLeadBytes, std::pmr::memory_resource* memory);
// The same for UTF-16 code units held elsewhere, which have no lead bytes.
std::pmr::u16string ConvertText(std::u16string_view units, Prompts& prompts, const char* specialCharsQuestion,
                                std::pmr::memory_resource* memory);

}  // namespace brhtml
