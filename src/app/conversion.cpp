/*
 * Takes a text through two steps: a line-break pass, which also escapes if the user agrees, then
 * LinkUrls on that pass's result. The EncodedText overload replaces the bytes it was given, while
 * the two that return a new text share ConvertCopy for the first step.
 */
#include "app/conversion.h"

#include <utility>

#include "app/messages.h"
#include "core/br_conv.h"

namespace brhtml {

void ConvertText(EncodedText& text, Prompts& prompts, const char* specialCharsQuestion,
                 const LeadByteSet& ansiLeadBytes) {
    // Escaping and the line breaks in one pass when both are wanted. The
    // escaping comes first, so the tags added later are never escaped.
    if (br_conv::HasSpecialChars(text.Bytes) && prompts.AskYesNo(specialCharsQuestion))
        text.Bytes = br_conv::EscapeAndConvertLineBreaks(std::move(text.Bytes));
    else
        text.Bytes = br_conv::ConvertLineBreaks(std::move(text.Bytes));
    // An EncodedText need not be in the ANSI code page, so its own LeadBytes settles which set
    // applies.
    text.Bytes = br_conv::LinkUrls(std::move(text.Bytes), text.LeadBytes(ansiLeadBytes),
                                   [&](const Text& href) { return prompts.AskYesNo(UrlQuestionAbout(href)); });
}

namespace {

// Both returns must have one type for auto to be deduced: a narrow string for a string_view, a
// UTF-16 one for a u16string_view.
template <class View>
auto ConvertCopy(View text, Prompts& prompts, const char* specialCharsQuestion, std::pmr::memory_resource* memory) {
    // The && keeps the question from being asked about a text without special characters.
    if (br_conv::HasSpecialChars(text) && prompts.AskYesNo(specialCharsQuestion))
        return br_conv::EscapeAndConvertLineBreaks(text, memory);
    return br_conv::ConvertLineBreaks(text, memory);
}

}  // namespace

std::pmr::string ConvertText(std::string_view text, Prompts& prompts, const char* specialCharsQuestion,
                             const LeadByteSet& ansiLeadBytes, std::pmr::memory_resource* memory) {
    // ConvertCopy has finished, its question answered, before LinkUrls asks about the first URL.
    return br_conv::LinkUrls(ConvertCopy(text, prompts, specialCharsQuestion, memory), ansiLeadBytes,
                             [&](const Text& href) { return prompts.AskYesNo(UrlQuestionAbout(href)); });
}

std::pmr::u16string ConvertText(std::u16string_view units, Prompts& prompts, const char* specialCharsQuestion,
                                std::pmr::memory_resource* memory) {
    // The callback gets the href as Text here too, so UrlQuestionAbout serves both character
    // types.
    return br_conv::LinkUrls(ConvertCopy(units, prompts, specialCharsQuestion, memory),
                             [&](const Text& href) { return prompts.AskYesNo(UrlQuestionAbout(href)); });
}


}  // namespace brhtml
