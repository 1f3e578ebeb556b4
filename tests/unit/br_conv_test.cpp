#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory_resource>
#include <stdexcept>
#include <tuple>

#include "core/br_conv.h"
#include "core/byte_scan.h"
#include "core/unicode.h"
#include "fakes/fake_platform.h"
#include "mapped_text.h"
#include "reference.h"
#include "test_util.h"

namespace brhtml {
namespace {

using namespace br_conv;
using test::ExpectRaises;
using test::Hex;
using test::ScriptedAsk;
using test::Units;

const LeadByteSet Cp932 = LeadByteSet::Cp932();
const LeadByteSet SingleByte;

// The replacing operations, their results in new memory as texts.
Text Escaped(std::string_view text) { return Text(EscapeAndConvertLineBreaks(text, std::pmr::new_delete_resource())); }
Text LineBroken(std::string_view text) { return Text(ConvertLineBreaks(text, std::pmr::new_delete_resource())); }

// Every URL answered No.
bool No(const Text&) { return false; }

// Bytes spelled out: a lead byte followed by the character it starts.
#define DO "\x83\x68"  // katakana DO; its second byte is 'h'
#define A_ "\x88\x9F"  // kanji A; its second byte is itself a lead byte value

struct PredicateCase {
    const char* Shows;
    Text In;
    bool Expected;
};

const PredicateCase SpecialCases[] = {
    {"empty text", "", false},
    {"plain text", "abc xyz", false},
    {"apostrophe is not special", "it's", false},
    {"double-byte text", SO A_ DO, false},
    {"double quote", "a\"b", true},
    {"ampersand", "&", true},
    {"less-than first", "<a", true},
    {"greater-than as the last byte", "abc>", true},
    {"special after a NUL", Text("a\0<", 3), true},
};

TEST(HasSpecialChars, Cases) {
    for (const auto& c : SpecialCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(HasSpecialChars(c.In), c.Expected);
    }
}

struct ConversionCase {
    const char* Shows;
    Text In;
    Text Out;
};

const ConversionCase EscapeCases[] = {
    {"empty text", "", ""},
    {"all four", "a\"b&c<d>e", "a&quot;b&amp;c&lt;d&gt;e"},
    {"at both ends", "<p>", "&lt;p&gt;"},
    {"existing entity is escaped again", "&amp;", "&amp;amp;"},
    {"apostrophe, NUL and double-byte bytes pass", Text("'\0" SO A_, 6), Text("'\0" SO A_, 6)},
    {"beside a line break", "<\r\n&", "&lt;<br>\r\n&amp;"},
    {"runs of specials", "<<&&", "&lt;&lt;&amp;&amp;"},
};

TEST(EscapeAndConvertLineBreaks, Cases) {
    for (const auto& c : EscapeCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(Escaped(c.In)), Hex(c.Out));
    }
}

const ConversionCase LineBreakCases[] = {
    {"empty text", "", ""},
    {"CR LF gives one break", "a\r\nb", "a<br>\r\nb"},
    {"LF CR gives one break", "a\n\rb", "a<br>\r\nb"},
    {"two LF give two", "a\n\nb", "a<br>\r\n<br>\r\nb"},
    {"lone CR joins the lines", "a\rb", "ab"},
    {"ends with a line feed", "a\n", "a<br>\r\n"},
    {"existing <br> is left alone", "a<br>b", "a<br>b"},
    {"NUL and double-byte bytes pass", Text("\0" SO "\n", 4), Text("\0" SO "<br>\r\n", 9)},
};

TEST(ConvertLineBreaks, Cases) {
    for (const auto& c : LineBreakCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(LineBroken(c.In)), Hex(c.Out));
    }
}

// The one pass gives what escaping and then converting the line breaks give,
// on every row of both tables and on their texts joined.
TEST(EscapeAndConvertLineBreaks, SameAsTheTwoSteps) {
    using reference::RefEscapeSpecialChars;
    Text all;
    auto check = [&](const ConversionCase& c) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(Escaped(c.In)), Hex(LineBroken(RefEscapeSpecialChars(c.In))));
        all += c.In;
    };
    for (const auto& c : EscapeCases) check(c);
    for (const auto& c : LineBreakCases) check(c);
    EXPECT_EQ(Hex(Escaped(all)), Hex(LineBroken(RefEscapeSpecialChars(all))));
}

// A text given up with room to spare (file mode's read) is converted in its
// own memory, and gives what the replacing operations give into new memory;
// a text without the room is copied. The rows hold line feeds before
// carriage returns, so the text grows before it shrinks.
TEST(ConvertInPlace, SameAsTheCopyingForms) {
    const Text texts[] = {
        "",
        "plain",
        "a\r\nb\nc<&>\"",
        "\n\n\n\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r",
        "\r\r\r\r",
        Text("\0" SO "\n<", 5),
        Text(5000, '\n') + Text(70, '"'),
    };
    for (const bool escape : {true, false}) {
        for (const Text& text : texts) {
            SCOPED_TRACE(Hex(text.substr(0, 40)) + (escape ? " escaped" : ""));
            const Text expected = escape ? Escaped(text) : LineBroken(text);
            // The most any text of this size can take, and a room between.
            for (std::size_t room : {text.size() * LargestExpansion + byte_scan::WriteRoom,
                                     expected.size() + 5 * text.size() + byte_scan::WriteRoom}) {
                Text given;
                given.reserve(room);
                given = text;
                const char* buffer = given.data();
                const std::size_t capacity = given.capacity();
                const Text converted = ConvertAndLinkUrls(std::move(given), escape, Cp932, No);
                EXPECT_EQ(Hex(converted), Hex(expected));
                // The bytes the conversion adds fit the capacity (past the
                // short-string buffer, which moves): no copy.
                EXPECT_EQ(converted.data(), buffer) << "capacity " << capacity;
            }
            // No room: a copy, the same text.
            Text tight = text;
            tight.shrink_to_fit();
            if (tight.capacity() < expected.size()) {
                const Text converted = ConvertAndLinkUrls(std::move(tight), escape, Cp932, No);
                EXPECT_EQ(Hex(converted), Hex(expected));
            }
        }
    }
}

// The room converting in place takes: the text, every byte the replacements
// and the anchors add, and the bytes a block's store may write past what is
// written. With exactly that capacity the text is converted in its own
// memory, with a byte less in a new text.
TEST(ConvertInPlace, TakesTheRoomExactly) {
    constexpr std::size_t Past = byte_scan::WriteRoom;
    // clang-format off
    const std::tuple<const char*, bool, bool, Text, std::size_t, Text> forms[] = {
        {"line breaks: a line feed adds five", false, false, "abcdefghijklmnopqrst\n<", 22 + 5 + Past,
         "abcdefghijklmnopqrst<br>\r\n<"},
        {"escaped too: '<' adds three", true, false, "abcdefghijklmnopqrst\n<", 22 + 8 + Past,
         "abcdefghijklmnopqrst<br>\r\n&lt;"},
        {"a link: its anchor adds 15 and its href", false, true, "abcdefghijklmnopqrst\nhttp://a", 29 + 5 + 15 + 8 + Past,
         "abcdefghijklmnopqrst<br>\r\n<a href=\"http://a\">http://a</a>"},
    };
    // clang-format on
    for (const auto& [shows, escape, link, text, room, expected] : forms) {
        SCOPED_TRACE(shows);
        for (const std::size_t capacity : {room, room - 1}) {
            Text given;
            given.reserve(capacity);
            ASSERT_EQ(given.capacity(), capacity) << "a capacity other than the one asked for";
            given = text;
            const char* const buffer = given.data();
            const Text converted =
                ConvertAndLinkUrls(std::move(given), escape, Cp932, [&](const Text&) { return link; });
            EXPECT_EQ(Hex(converted), Hex(expected));
            EXPECT_EQ(converted.data() == buffer, capacity == room) << "capacity " << capacity;
            // Otherwise a new text of its size (and the bytes past it), not
            // the given one grown.
            if (capacity != room) {
                EXPECT_LE(converted.capacity(), expected.size() + Past);
            }
        }
    }
}

struct FindCase {
    const char* Shows;
    Text Pattern;
    Text In;
    Pos Cp932;
    Pos SingleByte;
};

// clang-format off
const FindCase FindCases[] = {
    {"empty pattern", "", "abc", 0, 0},
    {"empty text", "a", "", 0, 0},
    {"plain match", "b", "abc", 2, 2},
    {"first of overlapping matches", "aa", "aaa", 1, 1},
    {"no case folding", "http://", "HTTP://x", 0, 0},
    {"match after a NUL is not found", "b", Text("a\0b", 3), 0, 0},
    {"match before a NUL is found", "a", Text("xa\0a", 4), 2, 2},
    {"match on the trail byte of DO", "http://", DO "ttp://", 0, 2},
    {"after a rejection the search resumes at the next byte", "h", DO "xh", 4, 2},
    {"resumed search finds an overlapping match", "hh", DO "hh", 3, 2},
    {"right after a whole double-byte character", "h", SO "h", 3, 3},
    {"trail byte in the lead range", "h", A_ "h", 3, 3},
    {"three lead bytes: odd count", "h", "\x81\x81\x81h", 0, 4},
    {"four lead bytes: even count", "h", "\x81\x81\x81\x81h", 5, 5},
    {"pattern starting with a lead byte", "\x81\x81", "\x81\x81\x81", 1, 1},
    {"lead-byte pattern on a trail byte", "\x81" "c", "\x81\x81" "c", 0, 2},
};
// clang-format on

TEST(CharAwareFind, Cases) {
    for (const auto& c : FindCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(CharAwareFind(c.Pattern, c.In, Cp932), c.Cp932);
        EXPECT_EQ(CharAwareFind(c.Pattern, c.In, SingleByte), c.SingleByte);
    }
}

struct QuestionCase {
    const char* Shows;
    Text In;
    std::vector<Text> Cp932;       // the questions, in order, under code page 932's lead bytes
    std::vector<Text> SingleByte;  // and under none
};

// Where each URL starts: the leftmost of the three prefixes that the
// character-aware search accepts, each asked about in text order.
const QuestionCase UrlStartCases[] = {
    {"no prefix", "just text", {}, {}},
    {"capital prefixes", "HTTP://a HTTPS://b FTP://c", {}, {}},
    {"at the start", "http://a", {"http://a"}, {"http://a"}},
    {"https through its own prefix", "xhttps://a", {"https://a"}, {"https://a"}},
    {"ftp before http", "ftp://a http://b", {"ftp://a", "http://b"}, {"ftp://a", "http://b"}},
    {"http before ftp", "see http://a ftp://b", {"http://a", "ftp://b"}, {"http://a", "ftp://b"}},
    {"inside a word", "sftp://a", {"ftp://a"}, {"ftp://a"}},
    {"incomplete prefix", "http:/a ftp:x", {}, {}},
    {"after a NUL", Text("a\0http://x", 10), {}, {}},
    {"DO followed by ttp://", DO "ttp://x", {}, {"http://x"}},
    {"after a whole SO", SO "http://x", {"http://x"}, {"http://x"}},
    {"rejected http, later ftp", DO "ttp://a ftp://b", {"ftp://b"}, {"http://a", "ftp://b"}},
    {"rejected http, later http", DO "ttp://a http://b", {"http://b"}, {"http://a", "http://b"}},
};

// Where each URL ends: the URL characters from its prefix on.
const QuestionCase UrlEndCases[] = {
    {"the prefix alone", "http://", {"http://"}, {}},
    {"stops at a space", "http://a b", {"http://a"}, {}},
    {"stops at a comma", "http://a,b", {"http://a"}, {}},
    {"stops at a parenthesis", "(http://a)", {"http://a"}, {}},
    {"stops at the at sign", "ftp://u@h", {"ftp://u"}, {}},
    {"stops at a backslash", "http://a\\b", {"http://a"}, {}},
    {"stops at a double quote", "http://a\"", {"http://a"}, {}},
    {"stops at a double-byte character", "http://a" SO, {"http://a"}, {}},
    {"stops at a NUL", Text("http://a\0b", 10), {"http://a"}, {}},
    {"full stop, question mark and semicolon belong to it", "http://a.?;", {"http://a.?;"}, {}},
    {"all punctuation", "http://a:/_.%~#-=+&?;b", {"http://a:/_.%~#-=+&?;b"}, {}},
    {"letters and digits at both ends of their ranges", "http://azAZ09", {"http://azAZ09"}, {}},
    {"stops at the byte after Z", "http://Z[", {"http://Z"}, {}},
    {"stops at the byte before a", "http://a`", {"http://a"}, {}},
    {"stops at the byte after z", "http://z{", {"http://z"}, {}},
    {"&quot; ends it", "http://a/&quot;", {"http://a/"}, {}},
    {"&lt; ends it", "http://a&lt;b", {"http://a"}, {}},
    {"&gt; ends it", "http://a&gt;", {"http://a"}, {}},
    {"&amp; continues it, asked as &", "http://a?b&amp;c", {"http://a?b&c"}, {}},
    {"a bare & continues it", "http://a?b&c", {"http://a?b&c"}, {}},
    {"an entity cut short continues it", "http://a&quo", {"http://a&quo"}, {}},
    {"an entity in other letters continues it", "http://a&QUOT;", {"http://a&QUOT;"}, {}},
};

// The questions LinkUrls asks, every one answered No.
std::vector<Text> QuestionsAbout(const Text& text, const LeadByteSet& leadBytes) {
    std::vector<Text> questions;
    const Text linked = LinkUrls(text, leadBytes, [&](const Text& href) {
        questions.push_back(href);
        return false;
    });
    EXPECT_EQ(Hex(linked), Hex(text)) << "No to every URL changes nothing";
    return questions;
}

TEST(LinkUrls, WhereEachUrlStarts) {
    for (const auto& c : UrlStartCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(QuestionsAbout(c.In, Cp932), c.Cp932);
        EXPECT_EQ(QuestionsAbout(c.In, SingleByte), c.SingleByte);
    }
}

TEST(LinkUrls, WhereEachUrlEnds) {
    for (const auto& c : UrlEndCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(QuestionsAbout(c.In, Cp932), c.Cp932);
    }
}

struct LinkCase {
    const char* Shows;
    Text In;
    std::deque<bool> Answers;
    std::vector<Text> Hrefs;  // the href form each question shows, in order
    Text Out;
};

// clang-format off
const LinkCase LinkCases[] = {
    {"empty text asks nothing", "", {}, {}, ""},
    {"text without URLs asks nothing", "no links here", {}, {}, "no links here"},
    {"URL at the start", "http://a b", {true}, {"http://a"}, "<a href=\"http://a\">http://a</a> b"},
    {"URL ends the text", "see http://a", {true}, {"http://a"}, "see <a href=\"http://a\">http://a</a>"},
    {"prefix alone", "http://", {true}, {"http://"}, "<a href=\"http://\">http://</a>"},
    {"No leaves the URL", "x http://a y", {false}, {"http://a"}, "x http://a y"},
    {"two URLs, two questions in order", "ftp://a, https://b",
     {false, true}, {"ftp://a", "https://b"}, "ftp://a, <a href=\"https://b\">https://b</a>"},
    {"two URLs with nothing between are one", "http://ahttp://b",
     {true}, {"http://ahttp://b"}, "<a href=\"http://ahttp://b\">http://ahttp://b</a>"},
    {"first &amp; becomes & in the href only", "http://a?x=1&amp;y=2&amp;z=3", {true},
     {"http://a?x=1&y=2&amp;z=3"},
     "<a href=\"http://a?x=1&y=2&amp;z=3\">http://a?x=1&amp;y=2&amp;z=3</a>"},
    {"closing &quot; stays outside", "&quot;http://example.com/&quot;", {true},
     {"http://example.com/"},
     "&quot;<a href=\"http://example.com/\">http://example.com/</a>&quot;"},
    {"closing &gt; stays outside", "&lt;http://x.jp/a&gt;", {true}, {"http://x.jp/a"},
     "&lt;<a href=\"http://x.jp/a\">http://x.jp/a</a>&gt;"},
    {"line break after the anchor", "http://a<br>\r\nb", {true}, {"http://a"},
     "<a href=\"http://a\">http://a</a><br>\r\nb"},
    {"double-byte character after the anchor", "http://a" SO, {true}, {"http://a"},
     "<a href=\"http://a\">http://a</a>" SO},
    {"only URLs before the first NUL", Text("http://a\0http://b", 17), {true}, {"http://a"},
     Text("<a href=\"http://a\">http://a</a>\0http://b", 40)},
    {"DO followed by ttp:// is no URL", DO "ttp://x", {}, {}, DO "ttp://x"},
    {"a declined URL is not offered again", "http://a http://a", {false, false},
     {"http://a", "http://a"}, "http://a http://a"},
};
// clang-format on

TEST(LinkUrls, Cases) {
    for (const auto& c : LinkCases) {
        SCOPED_TRACE(c.Shows);
        ScriptedAsk ask(c.Answers);
        EXPECT_EQ(Hex(LinkUrls(c.In, Cp932, ask.Fn())), Hex(c.Out));
        ASSERT_EQ(ask.Questions.size(), c.Hrefs.size());
        for (std::size_t i = 0; i < c.Hrefs.size(); ++i)
            EXPECT_EQ(Hex(ask.Questions[i]), Hex(c.Hrefs[i])) << "question " << i;
        EXPECT_EQ(ask.Unused(), 0u);

        // Given up with room for exactly what the anchors add (past the
        // short-string buffer): the same text, in its own memory.
        ScriptedAsk again(c.Answers);
        Text roomy;
        roomy.reserve(std::max<std::size_t>(c.Out.size(), 16));
        roomy = c.In;
        const char* const buffer = roomy.data();
        const Text linked = LinkUrls(std::move(roomy), Cp932, again.Fn());
        EXPECT_EQ(Hex(linked), Hex(c.Out)) << "in place";
        EXPECT_EQ(linked.data(), buffer) << "copied";
    }
}

// With every answer No the text moved in comes back as it is, not copied;
// with one Yes the result is a new text.
TEST(LinkUrls, AllNoHandsTheTextBackWithoutACopy) {
    Text text(100000, 'a');
    text.replace(5000, 13, " http://x.jp ");
    text.replace(70000, 13, " ftp://y.jp/ ");
    const char* const buffer = text.data();
    const Text same = LinkUrls(std::move(text), Cp932, [](const Text&) { return false; });
    EXPECT_EQ(same.data(), buffer) << "the text was copied";

    Text again = same;
    const char* const before = again.data();
    int asked = 0;
    const Text linked = LinkUrls(std::move(again), Cp932, [&](const Text&) { return ++asked == 2; });
    EXPECT_EQ(asked, 2);
    EXPECT_NE(linked.data(), before);
    EXPECT_EQ(linked.size(), same.size() + 15 + 11);
}

TEST(LinkUrls, AsksAboutTheHrefForm) {
    ScriptedAsk ask({false});
    LinkUrls(Text("see http://a/?x&amp;y&amp;z."), Cp932, ask.Fn());
    EXPECT_EQ(ask.Questions, std::vector<Text>{"http://a/?x&y&amp;z."});
}

// The run of a clipboard or file conversion on escaped text: what the two
// mends of the URL end give, start to finish.
TEST(LinkUrls, EscapedQuotesAroundAUrl) {
    ScriptedAsk ask({true});
    EXPECT_EQ(Hex(LinkUrls(Escaped("\"http://example.com/\"\n"), Cp932, ask.Fn())),
              Hex("&quot;<a href=\"http://example.com/\">http://example.com/</a>&quot;<br>\r\n"));
}

// The operations on UTF-16 code units against the route they replace: the
// units as WTF-8, the operation on those bytes, and back. Every row of the
// byte tables above, each byte taken as the unit of its value (so a lead
// byte is a unit from 0x80 to 0xFF), and rows that matter only for UTF-16.

std::u16string Widened(const Text& bytes) {
    std::u16string units;
    for (char c : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return units;
}

struct UnitsCase {
    const char* Shows;
    std::u16string In;
};

// clang-format off
const UnitsCase Utf16Cases[] = {
    {"unpaired surrogates around a URL", u"\xD800http://a\xDC00 \xDBFF" u"ftp://b\xD83D"},
    {"a URL cut by a surrogate", u"http://a\xDE00" u"b?c"},
    {"a CR dropped between the halves of a pair", u"\xD83D\r\xDE00"},
    {"a line feed between the halves of a pair", u"\xD83D\n\xDE00\r\n"},
    {"a pair, then a special", u"\xD83D\xDE00<\xD83D\xDE00"},
    {"units whose low or high byte is special", u"a\x0A3C\x3C00\x2200\xFF22\x0126\x0D0A\x3E3E\x0A0D"},
    {"a special beside a unit above 0xFF", u"\x3042<\x3042&\x3042\n"},
    {"a unit with a URL character's low byte ends the URL", u"http://a\x0161" u"bc http://x\xFF0F" u"y"},
    {"a unit with a colon's low byte is no scheme end", u"http\x013A//a ftp:\x012F/b"},
    {"full-width colon and slashes", u"http\xFF1A\xFF0F\xFF0F" u"a"},
    {"a URL after a unit with a NUL low byte", u"\x0100http://b"},
    {"only URLs before the first NUL unit", std::u16string(u"http://a\0http://b", 17)},
    {"NUL units and line breaks", std::u16string(u"\0\n\0<\r", 5)},
    {"&amp; in a URL between surrogates", u"\xDC00http://a?x&amp;y&amp;z\xD800"},
    {"closing entities around a URL", u"&quot;http://a&quot; &lt;ftp://b&gt;"},
    {"a URL of full-width letters", u"http://\xFF41\xFF42"},
};
// clang-format on

// Every text both the byte rows and the UTF-16 rows give.
std::vector<std::pair<std::string, std::u16string>> UnitTexts() {
    std::vector<std::pair<std::string, std::u16string>> texts;
    for (const auto& c : SpecialCases) texts.emplace_back(c.Shows, Widened(c.In));
    for (const auto& c : EscapeCases) texts.emplace_back(c.Shows, Widened(c.In));
    for (const auto& c : LineBreakCases) texts.emplace_back(c.Shows, Widened(c.In));
    for (const auto& c : LinkCases) texts.emplace_back(c.Shows, Widened(c.In));
    for (const auto& c : Utf16Cases) texts.emplace_back(c.Shows, c.In);
    return texts;
}

TEST(Utf16Forms, HasSpecialCharsAsTheWtf8Route) {
    for (const auto& [shows, units] : UnitTexts()) {
        SCOPED_TRACE(shows);
        EXPECT_EQ(HasSpecialChars(units), HasSpecialChars(Utf16ToWtf8(units)));
    }
    EXPECT_FALSE(HasSpecialChars(u"\x0A3C\x2200\xFF22\x0126\x3E3E"));
}

// Answers Yes to every question, No to every one, or in turns, starting
// either way.
const std::function<bool(std::size_t)> AnswerScripts[] = {
    [](std::size_t) { return true; },
    [](std::size_t) { return false; },
    [](std::size_t i) { return i % 2 == 0; },
    [](std::size_t i) { return i % 2 == 1; },
};

// The whole conversion of the units: what the conversion of their WTF-8
// form gives, converted back, with the same questions, escaped or not, into
// memory taken once.
TEST(Utf16Forms, ConvertAndLinkUrlsAsTheWtf8Route) {
    for (const auto& [shows, units] : UnitTexts()) {
        for (const bool escape : {false, true}) {
            for (std::size_t script = 0; script < std::size(AnswerScripts); ++script) {
                SCOPED_TRACE(shows + (escape ? " escaped" : "") + " answers " + std::to_string(script));
                const auto& answer = AnswerScripts[script];
                std::vector<Text> expectedAsked, asked;
                const Text bytes = Text(ConvertAndLinkUrls(
                    std::string_view(Utf16ToWtf8(units)), escape, SingleByte,
                    [&](const Text& href) {
                        expectedAsked.push_back(href);
                        return answer(expectedAsked.size() - 1);
                    },
                    std::pmr::new_delete_resource()));
                test::CountingMemory memory;
                const std::pmr::u16string converted = ConvertAndLinkUrls(
                    std::u16string_view(units), escape,
                    [&](const Text& href) {
                        asked.push_back(href);
                        return answer(asked.size() - 1);
                    },
                    &memory);
                EXPECT_EQ(Units(std::u16string(converted)), Units(Wtf8ToUtf16(bytes)));
                EXPECT_EQ(asked, expectedAsked);
                EXPECT_LE(memory.Allocations, 1);
            }
        }
    }
}

// Texts of three-byte units whose WTF-8 form is at the limit and one unit
// past it: the UTF-16 form raises where the WTF-8 route raises, though the
// units themselves are far fewer than the limit. A pair counts four bytes,
// as in WTF-8: with two pairs, one unit more fits. A '<' up front ends each
// search for a special at once.
TEST(Utf16Forms, RaisesWhereTheWtf8FormPassesTheLimit) {
#ifdef _WIN32
    GTEST_SKIP() << "the texts past the limit are mapped with Linux calls; the check is the same code";
#else
    constexpr std::size_t Max = MaxTextLength;
    const test::RepeatedUnits<char16_t> memory(0x3042, Max / 3 + 2);  // HIRAGANA A, three bytes each
    char16_t* const units = memory.Data();
    units[0] = u'<';
    // '<' and then three bytes a unit: the limit exactly.
    const std::u16string_view fits(units, (Max + 2) / 3);
    const std::u16string_view past(units, (Max + 2) / 3 + 1);
    EXPECT_TRUE(HasSpecialChars(fits));
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { HasSpecialChars(past); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { Utf16ToWtf8(past); });
    // The conversion of the text at the limit gets past its check: it asks
    // for the result's capacity, where this stops it before any is taken.
    struct CapacityAsked {};
    EXPECT_THROW(Utf16ToWtf8(fits, [](std::size_t) -> std::size_t { throw CapacityAsked{}; }), CapacityAsked);
    // The check the clipboard makes as it reads the text, alike.
    RequireWtf8Size(fits);
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { RequireWtf8Size(past); });

    // Two pairs of four bytes: the text past the limit by one unit fits.
    for (std::size_t at : {std::size_t{1}, std::size_t{3}}) {
        units[at] = 0xD83D;
        units[at + 1] = 0xDE00;
    }
    static_assert(1 + 2 * 4 + 3 * ((Max + 2) / 3 + 1 - 5) == Max - 1);
    EXPECT_TRUE(HasSpecialChars(past));
    RequireWtf8Size(past);

    // A text whose conversion fits, made one byte too long by the anchor of
    // its URL: the exact count of the WTF-8 form takes a lone low surrogate
    // up front at its three bytes, and the conversion raises after the
    // question. With its last character of two bytes it is the limit
    // exactly, and with a pair of four bytes in place of two characters of
    // three, one byte under it: the sizes fit, only the memory is missing;
    // a character of two bytes more then takes it one byte past.
    // Each conversion counts some 700 million units one by one, which takes
    // minutes unoptimized: the optimized builds run it, the sanitized one
    // does not.
#ifndef __SANITIZE_ADDRESS__
    {
        const std::u16string_view url = u"http://abc";
        const std::size_t front = 1 + url.size();
        const std::size_t anchor = std::string_view("<a href=\"\"></a>").size() + url.size();
        static_assert((Max - 37) % 3 == 0);
        const std::size_t count = front + (Max - 37) / 3;
        ASSERT_EQ(3 + url.size() + anchor + 3 * (count - front), Max + 1);
        const test::RepeatedUnits<char16_t> linked(0x3042, count + 1);
        char16_t* const held = linked.Data();
        held[0] = 0xDC00;
        std::copy(url.begin(), url.end(), held + 1);
        int asked = 0;
        const AskAboutUrl yes = [&](const Text& href) {
            EXPECT_EQ(href, "http://abc");
            ++asked;
            return true;
        };
        const std::u16string_view text(held, count);
        const auto convert = [&] { ConvertAndLinkUrls(text, false, yes, std::pmr::null_memory_resource()); };
        ExpectRaises<ERangeError>(RangeErrorMessage, convert);
        held[count - 1] = 0x00E9;  // LATIN SMALL LETTER E WITH ACUTE, two bytes
        EXPECT_THROW(convert(), std::bad_alloc) << "the limit exactly";
        held[count - 1] = 0x3042;
        held[front] = 0xD83D;  // U+1F600, four bytes
        held[front + 1] = 0xDE00;
        EXPECT_THROW(convert(), std::bad_alloc) << "a pair up front";
        // And with a character of two bytes more, one byte past the limit.
        held[count] = 0x00E9;
        ExpectRaises<ERangeError>(RangeErrorMessage, [&] {
            ConvertAndLinkUrls(std::u16string_view(held, count + 1), false, yes, std::pmr::null_memory_resource());
        });
        EXPECT_EQ(asked, 4);
    }
#endif

    // More units than a text can have bytes, ASCII all: too long whatever
    // they are, with no guess at three bytes a unit to go by.
    const test::RepeatedUnits<char16_t> ascii(u'a', Max + 1);
    const std::u16string_view tooMany(ascii.Data(), Max + 1);
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { HasSpecialChars(tooMany); });
#endif
}

// Texts held elsewhere, at the limit and past it: the forms that convert
// into new memory raise ERangeError where the text, the escaped text before
// its line breaks, or the text they would make is longer than a text can
// be; where every size fits they go on to take the result's memory, which a
// resource without any refuses. Each view is of 'a's after the row's bytes.
struct LimitCase {
    const char* Shows;
    Text Front;
    std::int64_t PastLimit;  // the view's size less MaxTextLength
    bool Escape;             // EscapeAndConvertLineBreaks, else ConvertLineBreaks
    bool Fits;
};

// Every row that gets past the first check counts the whole view, which
// the scalar build does at about a gigabyte a second: they are few.
const LimitCase LimitCases[] = {
    {"one byte past the limit", "", 1, false, false},
    {"one byte past it, though a CR dropped would bring the result back", "\r", 1, false, false},
    {"the limit exactly, and the result too: five CRs dropped take back what a line break adds", "\n\r\r\r\r\r", 0,
     false, true},
    {"a line break that takes it one byte past", "\n", -4, false, false},
    {"escaped one byte past the limit, though the CRs dropped would bring it back", "<\r\r", -2, true, false},
};

TEST(ViewForms, RaiseWhereATextPassesTheLimit) {
#ifdef _WIN32
    GTEST_SKIP() << "the texts past the limit are mapped with Linux calls; the check is the same code";
#else
    constexpr std::size_t Max = MaxTextLength;
    const test::RepeatedUnits<char> memory('a', Max + 1);
    char* const bytes = memory.Data();
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.Shows);
        std::copy(c.Front.begin(), c.Front.end(), bytes);
        const std::string_view text(bytes, static_cast<std::size_t>(static_cast<std::int64_t>(Max) + c.PastLimit));
        const auto convert = [&] {
            std::pmr::memory_resource* const none = std::pmr::null_memory_resource();
            if (c.Escape) {
                EscapeAndConvertLineBreaks(text, none);
            } else {
                ConvertLineBreaks(text, none);
            }
        };
        if (c.Fits) {
            EXPECT_THROW(convert(), std::bad_alloc) << "the sizes fit: only the memory is missing";
        } else {
            ExpectRaises<ERangeError>(RangeErrorMessage, convert);
        }
        std::fill(bytes, bytes + c.Front.size(), 'a');
    }
#endif
}

// Texts at the limit, their conversion and their anchors past it. A text
// whose conversion would pass the limit raises before any URL question: in
// a text this long the conversion counts first and looks for URLs after,
// rather than both in one read. The first view is of 'a's after a URL and a
// line feed, two bytes short of the limit, which the line feed's four bytes
// more take past it.
TEST(ConvertAndLinkUrls, AtTheLimitAndPastIt) {
#ifdef _WIN32
    GTEST_SKIP() << "the texts past the limit are mapped with Linux calls; the check is the same code";
#else
    const test::RepeatedUnits<char> memory('a', MaxTextLength);
    const Text front = "http://a \n";
    std::copy(front.begin(), front.end(), memory.Data());
    const std::string_view text(memory.Data(), MaxTextLength - 2);
    std::vector<Text> asked;
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] {
        ConvertAndLinkUrls(
            text, false, SingleByte,
            [&](const Text& href) {
                asked.push_back(href);
                return true;
            },
            std::pmr::null_memory_resource());
    });
    EXPECT_EQ(asked, std::vector<Text>{}) << "asked before the size was checked";

    // A URL whose anchor takes a text that converts to itself one byte past
    // the limit: asked about, then the text raises.
    const Text url = "http://abcd ";
    std::copy(url.begin(), url.end(), memory.Data());
    const std::size_t anchor = std::string_view("<a href=\"\"></a>").size() + url.size() - 1;
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] {
        ConvertAndLinkUrls(
            std::string_view(memory.Data(), MaxTextLength - anchor + 1), false, SingleByte,
            [&](const Text& href) {
                asked.push_back(href);
                return true;
            },
            std::pmr::null_memory_resource());
    });
    EXPECT_EQ(asked, std::vector<Text>{"http://abcd"});

    // A text of the limit exactly with nothing to convert gets past every
    // check: only the memory is missing.
    std::fill(memory.Data(), memory.Data() + url.size(), 'a');
    EXPECT_THROW(ConvertAndLinkUrls(
                     std::string_view(memory.Data(), MaxTextLength), false, SingleByte,
                     [](const Text&) -> bool { throw std::logic_error("no URL to ask about"); },
                     std::pmr::null_memory_resource()),
                 std::bad_alloc);
#endif
}

// A pattern or a text at the limit is searched, one a byte past it raises.
// The text's first byte is a NUL, so nothing after it is looked at.
TEST(CharAwareFind, AtTheLimitAndPastIt) {
#ifdef _WIN32
    GTEST_SKIP() << "the texts past the limit are mapped with Linux calls; the check is the same code";
#else
    constexpr std::size_t Max = MaxTextLength;
    const test::RepeatedUnits<char> memory('a', Max + 1);
    memory.Data()[0] = '\0';
    const std::string_view atLimit(memory.Data(), Max), past(memory.Data(), Max + 1);
    EXPECT_EQ(CharAwareFind("a", atLimit, Cp932), 0);
    EXPECT_EQ(CharAwareFind(atLimit, "abc", Cp932), 0);
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { CharAwareFind("a", past, Cp932); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { CharAwareFind(past, "abc", Cp932); });
#endif
}

// A text is read only within its bytes: one that ends where readable memory
// ends, with no NUL, is searched to its end.
TEST(CharAwareFind, ReadsNothingPastTheText) {
#ifdef _WIN32
    GTEST_SKIP() << "the memory is mapped with Linux calls";
#else
    const test::RepeatedUnits<char> memory('a', 1);
    const std::string_view last(memory.End() - 3, 3);
    EXPECT_EQ(CharAwareFind("a", last, Cp932), 1);
    EXPECT_EQ(CharAwareFind("b", last, Cp932), 0);
    EXPECT_EQ(CharAwareFind("aaaa", last, Cp932), 0);
#endif
}

}  // namespace
}  // namespace brhtml
