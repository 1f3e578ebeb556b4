#pragma once
// The conversion both modes make of their whole text.

#include <string>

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
// The same for a text in UTF-16 code units, which has no lead bytes.
void ConvertText(std::u16string& units, Prompts& prompts, const char* specialCharsQuestion);

}  // namespace brhtml
