// br_conv on any bytes, under a lead-byte set and a script of answers taken
// from the input; and the operations on UTF-16 code units (the same bytes in
// pairs) against the route through WTF-8 that they replace.

#include <algorithm>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string_view>
#include <vector>

#include "core/br_conv.h"
#include "core/unicode.h"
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

Text WithRoom(const Text& text) { return WithRoom(text.size() * br_conv::LargestExpansion, text); }

// The replacing operations, their results in new memory as texts.
Text Escaped(std::string_view text) {
    return Text(br_conv::EscapeAndConvertLineBreaks(text, std::pmr::new_delete_resource()));
}
Text LineBroken(std::string_view text) {
    return Text(br_conv::ConvertLineBreaks(text, std::pmr::new_delete_resource()));
}

// The whole conversion in the text's own memory, every URL answered No.
Text ConvertedInPlace(Text&& text, bool escape) {
    return br_conv::ConvertAndLinkUrls(std::move(text), escape, LeadByteSet(), [](const Text&) { return false; });
}

void CheckEscape(const Text& text) {
    const Text escaped = brhtml::reference::RefEscapeSpecialChars(text);
    // The one-pass form gives what the two steps give.
    BRHTML_FUZZ_CHECK(Escaped(text) == LineBroken(escaped));
    // Without line breaks the one pass only escapes: no special character
    // is left, every "&" opens one of the four entities, and undoing them
    // gives the text.
    Text oneLine = text;
    std::erase_if(oneLine, [](char c) { return c == '\r' || c == '\n'; });
    const Text escapedLine = Escaped(oneLine);
    BRHTML_FUZZ_CHECK(brhtml::reference::RefNoneLeftToEscape(escapedLine));
    BRHTML_FUZZ_CHECK(brhtml::reference::RefUnescape(escapedLine) == oneLine);
    // Also in the text's own memory, given room for every byte it may add.
    BRHTML_FUZZ_CHECK(ConvertedInPlace(WithRoom(text), true) == LineBroken(escaped));
    BRHTML_FUZZ_CHECK(br_conv::HasSpecialChars(text) == (escaped != text));
}

void CheckLineBreaks(const Text& text) {
    const Text converted = LineBroken(text);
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
    BRHTML_FUZZ_CHECK(ConvertedInPlace(WithRoom(text), false) == converted);
}

void CheckLinks(const Text& text, const LeadByteSet& lead, Input& input) {
    // Every answer No: the text comes back as it was.
    std::size_t questions = 0;
    BRHTML_FUZZ_CHECK(br_conv::LinkUrls(text, lead, [&](const Text& href) {
                          BRHTML_FUZZ_CHECK(std::any_of(std::begin(br_conv::UrlPrefixes),
                                                        std::end(br_conv::UrlPrefixes),
                                                        [&](std::string_view p) { return href.starts_with(p); }));
                          ++questions;
                          return false;
                      }) == text);
    BRHTML_FUZZ_CHECK(questions == 0 || brhtml::reference::RefFindUrlStart(text, lead) > 0);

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

// What an operation gave: its result, or nothing when it raised
// ERangeError (any other error stops the run).
template <class Result>
std::optional<Result> Outcome(const std::function<Result()>& operation) {
    try {
        return operation();
    } catch (const ERangeError&) {
        return std::nullopt;
    }
}

// HasSpecialChars on UTF-16 code units gives what it gives on their WTF-8
// form, and raises where that route raises.
void CheckUtf16(const std::u16string& units) {
    BRHTML_FUZZ_CHECK(Outcome<bool>([&] { return br_conv::HasSpecialChars(units); }) ==
                      Outcome<bool>([&] { return br_conv::HasSpecialChars(Utf16ToWtf8(units)); }));
}

// The whole conversion of the modes gives what its steps give one after
// the other, with the same questions, raising where they raise: escaped or
// not, on bytes into new memory and in the text's own memory with room,
// with less and without; and on UTF-16 code units what the steps give on
// their WTF-8 form, converted back.
template <class String, class Steps, class Whole>
void CheckWholeAgainstSteps(const Steps& steps, const Whole& whole, const std::vector<std::uint8_t>& answers) {
    const auto answer = [&](std::size_t question) { return (answers[question % answers.size()] & 1) != 0; };
    std::vector<Text> expectedAsked, asked;
    const auto expected = Outcome<String>([&] {
        return steps([&](const Text& href) {
            expectedAsked.push_back(href);
            return answer(expectedAsked.size() - 1);
        });
    });
    const auto got = Outcome<String>([&] {
        return whole([&](const Text& href) {
            asked.push_back(href);
            return answer(asked.size() - 1);
        });
    });
    BRHTML_FUZZ_CHECK(got == expected);
    BRHTML_FUZZ_CHECK(asked == expectedAsked);
}

void CheckWholeConversion(const Text& text, const LeadByteSet& lead, const std::u16string& units,
                          const std::vector<std::uint8_t>& answers) {
    for (const bool escape : {false, true}) {
        const auto convert = [escape](std::string_view bytes) { return escape ? Escaped(bytes) : LineBroken(bytes); };
        const auto steps = [&](const br_conv::AskAboutUrl& ask) { return br_conv::LinkUrls(convert(text), lead, ask); };
        CheckWholeAgainstSteps<Text>(
            steps,
            [&](const br_conv::AskAboutUrl& ask) {
                return Text(br_conv::ConvertAndLinkUrls(std::string_view(text), escape, lead, ask,
                                                        std::pmr::new_delete_resource()));
            },
            answers);
        for (const std::size_t room : {std::size_t{0}, br_conv::CapacityToConvert(text.size()), text.size() * 8 + 64}) {
            CheckWholeAgainstSteps<Text>(
                steps,
                [&](const br_conv::AskAboutUrl& ask) {
                    Text roomy = WithRoom(room, text);
                    if (room == 0) roomy.shrink_to_fit();
                    return br_conv::ConvertAndLinkUrls(std::move(roomy), escape, lead, ask);
                },
                answers);
        }
        CheckWholeAgainstSteps<std::u16string>(
            [&](const br_conv::AskAboutUrl& ask) {
                return Wtf8ToUtf16(br_conv::LinkUrls(convert(Utf16ToWtf8(units)), LeadByteSet(), ask));
            },
            [&](const br_conv::AskAboutUrl& ask) {
                return std::u16string(br_conv::ConvertAndLinkUrls(std::u16string_view(units), escape, ask,
                                                                  std::pmr::new_delete_resource()));
            },
            answers);
    }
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

    // The text's bytes in pairs as UTF-16 code units, little-endian.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        units +=
            static_cast<char16_t>(static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8);
    }
    CheckUtf16(units);
    CheckWholeConversion(text, lead, units, answers);
    return 0;
}
