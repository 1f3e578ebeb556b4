// br_conv on any bytes, under a lead-byte set and a script of answers taken
// from the input.

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/br_conv.h"
#include "lead_bytes_from.h"
#include "reference_find.h"

namespace {

using namespace brhtml;
using brhtml::fuzz::Input;
using brhtml::fuzz::ReferenceFind;

bool IsUrlChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(":/_.%~#-=+&?;").find(static_cast<char>(c)) != std::string_view::npos;
}

// The linker's rule, step by step, with the URL ending before "&quot;",
// "&lt;" and "&gt;".
Text ReferenceLinkUrls(const Text& text, const LeadByteSet& lead, const br_conv::AskYesNo& ask) {
    Text output, rest = text;
    while (!rest.empty()) {
        Pos start = 0;
        for (const char* prefix : {"http://", "https://", "ftp://"}) {
            const Pos p = ReferenceFind(prefix, rest, lead);
            if (p > 0 && (start == 0 || p < start)) start = p;
        }
        if (start == 0) {
            output += rest;
            break;
        }
        std::size_t end = static_cast<std::size_t>(start - 1);
        while (end < rest.size() && IsUrlChar(static_cast<unsigned char>(rest[end]))) {
            const std::string_view tail = std::string_view(rest).substr(end);
            if (tail.starts_with("&quot;") || tail.starts_with("&lt;") || tail.starts_with("&gt;")) break;
            ++end;
        }
        const Text url = rest.substr(static_cast<std::size_t>(start - 1), end - static_cast<std::size_t>(start - 1));
        const Pos amp = ReferenceFind("&amp;", url, lead);
        const Text href = amp == 0 ? url : url.substr(0, static_cast<std::size_t>(amp)) + url.substr(static_cast<std::size_t>(amp) + 4);
        const bool yes = ask(br_conv::UrlQuestion + href);
        output += rest.substr(0, static_cast<std::size_t>(start - 1));
        output += yes ? "<a href=\"" + href + "\">" + url + "</a>" : url;
        rest = rest.substr(end);
    }
    return output;
}

void CheckEscape(const Text& text) {
    const Text escaped = br_conv::EscapeSpecialChars(text);
    BRHTML_FUZZ_CHECK(escaped.find_first_of("\"<>") == Text::npos);
    Text undone;
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped[i] != '&') {
            undone += escaped[i++];
            continue;
        }
        const std::string_view rest = std::string_view(escaped).substr(i);
        bool known = false;
        for (auto [entity, c] : {std::pair{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}) {
            if (rest.starts_with(entity)) {
                undone += c;
                i += std::string_view(entity).size();
                known = true;
                break;
            }
        }
        BRHTML_FUZZ_CHECK(known);  // every "&" opens one of the four entities
    }
    BRHTML_FUZZ_CHECK(undone == text);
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
}

void CheckLinks(const Text& text, const LeadByteSet& lead, Input& input) {
    // Every answer No: the text comes back as it was.
    std::size_t questions = 0;
    BRHTML_FUZZ_CHECK(br_conv::LinkUrls(text, lead, [&](const Text& q) {
                          BRHTML_FUZZ_CHECK(q.starts_with(br_conv::UrlQuestion));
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
    const Text reference = ReferenceLinkUrls(text, lead, [&](const Text& q) {
        referenceAsked.push_back(q);
        return (answers[referenceNext++ % answers.size()] & 1) != 0;
    });
    BRHTML_FUZZ_CHECK(linked == reference);
    BRHTML_FUZZ_CHECK(asked == referenceAsked);
    BRHTML_FUZZ_CHECK(asked.size() == questions);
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

    BRHTML_FUZZ_CHECK(br_conv::CharAwareFind(pattern, text, lead) == ReferenceFind(pattern, text, lead));
    CheckEscape(text);
    CheckLineBreaks(text);
    Input script(answers.data(), answers.size());
    CheckLinks(text, lead, script);
    return 0;
}
