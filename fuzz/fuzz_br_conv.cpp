// br_conv on any bytes, under a lead-byte set and a script of answers taken
// from the input.

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/br_conv.h"
#include "lead_bytes_from.h"
#include "reference.h"

namespace {

using namespace brhtml;
using brhtml::fuzz::Input;
using brhtml::reference::RefCharAwareFind;
using brhtml::reference::RefLinkUrls;

// A copy of the text in a buffer of the given capacity, by default room for
// the most escaping and the line breaks add.
Text WithRoom(std::size_t capacity, const Text& text) {
    Text roomy;
    roomy.reserve(capacity);
    roomy = text;
    return roomy;
}

Text WithRoom(const Text& text) { return WithRoom(text.size() * 6, text); }

void CheckEscape(const Text& text) {
    const Text escaped = br_conv::EscapeSpecialChars(text);
    BRHTML_FUZZ_CHECK(escaped.find_first_of("\"<>") == Text::npos);
    // Every "&" opens one of the four entities, and undoing them gives the text.
    BRHTML_FUZZ_CHECK(brhtml::reference::RefUnescape(escaped) == text);
    // The one-pass form gives what the two steps give.
    BRHTML_FUZZ_CHECK(br_conv::EscapeAndConvertLineBreaks(text) == br_conv::ConvertLineBreaks(escaped));
    // Also in the text's own memory, given room for every byte it may add.
    BRHTML_FUZZ_CHECK(br_conv::EscapeAndConvertLineBreaks(WithRoom(text)) == br_conv::ConvertLineBreaks(escaped));
    BRHTML_FUZZ_CHECK(br_conv::HasSpecialChars(text) == (escaped != text));
}

void CheckLineBreaks(const Text& text) {
    const Text converted = br_conv::ConvertLineBreaks(text);
    // Every line feed of the result closes a "<br>\r\n"; taking those back
    // out gives the text without its carriage returns.
    Text undone;
    for (std::size_t i = 0; i < converted.size(); ++i) {
        if (converted[i] == '\n') {
            BRHTML_FUZZ_CHECK(undone.size() >= 5 && undone.ends_with("<br>\r"));
            undone.resize(undone.size() - 5);
            undone += '\n';
        } else {
            undone += converted[i];
        }
    }
    BRHTML_FUZZ_CHECK(undone.find('\r') == Text::npos);
    Text withoutCr = text;
    std::erase(withoutCr, '\r');
    BRHTML_FUZZ_CHECK(undone == withoutCr);
    BRHTML_FUZZ_CHECK(br_conv::ConvertLineBreaks(WithRoom(text)) == converted);
}

void CheckLinks(const Text& text, const LeadByteSet& lead, Input& input) {
    // Every answer No: the text comes back as it was.
    std::size_t questions = 0;
    BRHTML_FUZZ_CHECK(br_conv::LinkUrls(text, lead, [&](const Text& href) {
                          BRHTML_FUZZ_CHECK(href.starts_with("http://") || href.starts_with("https://") ||
                                            href.starts_with("ftp://"));
                          ++questions;
                          return false;
                      }) == text);
    BRHTML_FUZZ_CHECK(questions == 0 || br_conv::FindUrlStart(text, lead) > 0);

    // Scripted answers: the same result and questions as the rule applied
    // literally, searching the rest afresh for every URL.
    std::vector<std::uint8_t> answers;
    for (std::size_t i = 0; i < 64; ++i) answers.push_back(input.Byte());
    std::size_t next = 0, referenceNext = 0;
    std::vector<Text> asked, referenceAsked;
    const Text linked = br_conv::LinkUrls(text, lead, [&](const Text& q) {
        asked.push_back(q);
        return (answers[next++ % answers.size()] & 1) != 0;
    });
    const Text reference = RefLinkUrls(text, lead, [&](const Text& q) {
        referenceAsked.push_back(q);
        return (answers[referenceNext++ % answers.size()] & 1) != 0;
    });
    BRHTML_FUZZ_CHECK(linked == reference);
    BRHTML_FUZZ_CHECK(asked == referenceAsked);
    BRHTML_FUZZ_CHECK(asked.size() == questions);

    // The same answers to a text given up with room: the anchors are written
    // in its own memory, with the same result.
    next = 0;
    BRHTML_FUZZ_CHECK(br_conv::LinkUrls(WithRoom(linked.size(), text), lead, [&](const Text&) {
                          return (answers[next++ % answers.size()] & 1) != 0;
                      }) == reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const LeadByteSet lead = brhtml::fuzz::LeadBytesFrom(input);
    const std::uint8_t patternLength = input.Byte() % 9;
    Text pattern;
    for (int i = 0; i < patternLength; ++i) pattern += static_cast<char>(input.Byte());
    std::vector<std::uint8_t> answers;
    for (int i = 0; i < 8; ++i) answers.push_back(input.Byte());
    const Text text = input.Rest();

    BRHTML_FUZZ_CHECK(br_conv::CharAwareFind(pattern, text, lead) == RefCharAwareFind(pattern, text, lead));
    CheckEscape(text);
    CheckLineBreaks(text);
    Input script(answers.data(), answers.size());
    CheckLinks(text, lead, script);
    return 0;
}
