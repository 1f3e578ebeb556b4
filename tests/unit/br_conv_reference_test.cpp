// Cross-checks br_conv against the slow, literal implementations of its
// rules on generated texts.

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "core/br_conv.h"
#include "reference.h"
#include "test_util.h"

namespace brhtml {
namespace {

using namespace br_conv;
using test::Hex;
using namespace reference;

// The pieces of every URL prefix: the prefix, its first letter and the
// rest, every cut before its end ("http:", "http:/" are no prefix), and the
// scheme's last letter, which makes another scheme's ending of some text.
std::vector<Text> PrefixPieces() {
    std::vector<Text> pieces = {Text(br_conv::UrlSchemeEnd)};
    for (const std::string_view prefix : br_conv::UrlPrefixes) {
        for (std::size_t cut = 1; cut <= prefix.size(); ++cut) pieces.emplace_back(prefix.substr(0, cut));
        pieces.emplace_back(prefix.substr(1));
        const std::string_view scheme = prefix.substr(0, prefix.size() - br_conv::UrlSchemeEnd.size());
        pieces.emplace_back(scheme.substr(scheme.size() - 1));
    }
    return pieces;
}

// Texts built from pieces that meet at every kind of boundary: prefixes,
// prefix fragments, lead bytes in runs, entities, NUL.
Text Generate(std::mt19937& rng, std::size_t pieces) {
    static const std::vector<Text> Pieces = [] {
        std::vector<Text> all = PrefixPieces();
        for (const Text& piece :
             {Text("\x83"), Text("\x81"),  Text("\x88\x9F"), Text("\x83\x5C"), Text("a"),        Text(" "),
              Text(","),    Text("&amp;"), Text("&quot;"),   Text("&lt;"),     Text("&gt;"),     Text("&"),
              Text("\""),   Text("<"),     Text(">"),        Text("\0", 1),    Text("\r\n"),     Text("\n"),
              Text("\r"),   Text("x.jp/"), Text("?q=1"),     Text(";"),        Text("<br>\r\n"), Text("\xE0"),
              Text("\xFC"), Text("\xFD")})
            all.push_back(piece);
        return all;
    }();
    std::uniform_int_distribution<std::size_t> pick(0, Pieces.size() - 1);
    Text text;
    for (std::size_t i = 0; i < pieces; ++i) text += Pieces[pick(rng)];
    return text;
}

// Code page 932's lead bytes, then none at all, so each text is read both as double-byte and as
// single-byte.
const LeadByteSet LeadSets[] = {LeadByteSet::Cp932(), LeadByteSet()};

TEST(BrConvReference, CharAwareFindAgrees) {
    std::mt19937 rng(1234);
    const Text Patterns[] = {"http://", "h", "\x81", "\x81\x81", "\x83\x5C", "://", "&amp;", "a"};
    // The piece count runs from 0 to 39 and starts over, so the empty text and each length come up
    // 75 times.
    for (int round = 0; round < 3000; ++round) {
        const Text text = Generate(rng, static_cast<std::size_t>(round % 40));
        for (const auto& lead : LeadSets) {
            SCOPED_TRACE(Hex(text));
            for (const auto& pattern : Patterns)
                ASSERT_EQ(CharAwareFind(pattern, text, lead), RefCharAwareFind(pattern, text, lead)) << Hex(pattern);
        }
    }
}

TEST(BrConvReference, LinkUrlsAgreesQuestionForQuestion) {
    std::mt19937 rng(5678);
    for (int round = 0; round < 3000; ++round) {
        const Text text = Generate(rng, static_cast<std::size_t>(round % 60));
        for (const auto& lead : LeadSets) {
            SCOPED_TRACE(Hex(text));
            const auto seed = rng();
            // Both sides draw from the same seed, so question i gets the same answer on each. One
            // shared generator would hand the reference the later draws, and the results would
            // differ even where the rules agree.
            std::mt19937 answersA(seed), answersB(seed);
            std::vector<Text> asked, refAsked;
            const Text got = LinkUrls(text, lead, [&](const Text& q) {
                asked.push_back(q);
                return answersA() % 2 == 0;
            });
            const Text want = RefLinkUrls(text, lead, [&](const Text& q) {
                refAsked.push_back(q);
                return answersB() % 2 == 0;
            });
            ASSERT_EQ(Hex(got), Hex(want));
            // Equal output alone would not do: a wrong question answered No leaves no trace in the
            // text.
            ASSERT_EQ(asked, refAsked);
        }
    }
}

TEST(BrConvReference, EveryAnswerNoReturnsTheInput) {
    std::mt19937 rng(42);
    for (int round = 0; round < 1000; ++round) {
        const Text text = Generate(rng, 50);
        // A text may hold entities, NULs and cut-off prefixes; with No to each question none of
        // them may be altered.
        EXPECT_EQ(Hex(LinkUrls(text, LeadByteSet::Cp932(), [](const Text&) { return false; })), Hex(text));
    }
}

// On texts without line breaks, where the one pass only escapes.
TEST(BrConvReference, EscapingLeavesNoSpecialCharAndUndoesExactly) {
    std::mt19937 rng(99);
    for (int round = 0; round < 1000; ++round) {
        Text text = Generate(rng, 30);
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        const Text escaped(EscapeAndConvertLineBreaks(text, std::pmr::new_delete_resource()));
        ASSERT_TRUE(reference::RefNoneLeftToEscape(escaped)) << Hex(escaped);
        const std::optional<Text> undone = reference::RefUnescape(escaped);
        ASSERT_TRUE(undone.has_value()) << "an & that opens no entity in " << Hex(escaped);
        ASSERT_EQ(Hex(*undone), Hex(text));
        ASSERT_EQ(HasSpecialChars(text), escaped != text);
    }
}

}  // namespace
}  // namespace brhtml
