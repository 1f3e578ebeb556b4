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
    text.Bytes = br_conv::LinkUrls(std::move(text.Bytes), LeadBytesFor(text.Form, ansiLeadBytes),
                                   [&](const Text& href) { return prompts.AskYesNo(UrlQuestionAbout(href)); });
}

void ConvertText(std::u16string& units, Prompts& prompts, const char* specialCharsQuestion) {
    if (br_conv::HasSpecialChars(units) && prompts.AskYesNo(specialCharsQuestion))
        units = br_conv::EscapeAndConvertLineBreaks(std::move(units));
    else
        units = br_conv::ConvertLineBreaks(std::move(units));
    units = br_conv::LinkUrls(std::move(units), [&](const Text& href) { return prompts.AskYesNo(UrlQuestionAbout(href)); });
}

}  // namespace brhtml
