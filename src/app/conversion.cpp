#include "app/conversion.h"

#include <utility>

#include "app/messages.h"
#include "core/br_conv.h"

namespace brhtml {

namespace {

// The question about each URL, given its href form.
br_conv::AskAboutUrl UrlQuestions(Prompts& prompts) {
    return [&prompts](const Text& href) { return prompts.AskYesNo(UrlQuestionAbout(href)); };
}

// Whether to escape: asked only of a text that holds a special character.
// The escaping comes before the line breaks and the links, so the tags they
// add are never escaped.
template <class View>
bool Escapes(View text, Prompts& prompts, const char* specialCharsQuestion) {
    return br_conv::HasSpecialChars(text) && prompts.AskYesNo(specialCharsQuestion);
}

}  // namespace

void ConvertText(EncodedText& text, Prompts& prompts, const char* specialCharsQuestion,
                 const LeadByteSet& ansiLeadBytes) {
    const bool escape = Escapes(std::string_view(text.Bytes), prompts, specialCharsQuestion);
    text.Bytes = br_conv::ConvertAndLinkUrls(std::move(text.Bytes), escape, text.LeadBytes(ansiLeadBytes),
                                             UrlQuestions(prompts));
}

std::pmr::string ConvertText(std::string_view text, Prompts& prompts, const char* specialCharsQuestion,
                             const LeadByteSet& ansiLeadBytes, std::pmr::memory_resource* memory) {
    return br_conv::ConvertAndLinkUrls(text, Escapes(text, prompts, specialCharsQuestion), ansiLeadBytes,
                                       UrlQuestions(prompts), memory);
}

std::pmr::u16string ConvertText(std::u16string_view units, Prompts& prompts, const char* specialCharsQuestion,
                                std::pmr::memory_resource* memory) {
    return br_conv::ConvertAndLinkUrls(units, Escapes(units, prompts, specialCharsQuestion), UrlQuestions(prompts),
                                       memory);
}

}  // namespace brhtml
