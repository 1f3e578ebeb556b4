// The whole conversion of the modes (ConvertAndLinkUrls) finds its URLs in
// the text before it is converted: the rows are the places where the
// converted text differs from the text around a URL, each in every form.

#include <gtest/gtest.h>

#include <deque>
#include <memory_resource>
#include <string>
#include <vector>

#include "core/br_conv.h"
#include "fakes/fake_platform.h"
#include "test_util.h"

namespace brhtml {
namespace {

using br_conv::ConvertAndLinkUrls;
using test::Hex;
using test::ScriptedAsk;
using test::Units;

struct WholeCase {
    const char* Shows;
    Text In;
    bool Escape;
    LeadByteSet Lead;
    std::deque<bool> Answers;
    std::vector<Text> Asked;
    Text Out;
};

std::u16string Widened(const Text& bytes) {
    std::u16string units;
    for (char c : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return units;
}

Text Repeated(const Text& piece, std::size_t times) {
    Text repeated;
    for (std::size_t i = 0; i < times; ++i) repeated += piece;
    return repeated;
}

bool HasLeadBytes(const LeadByteSet& set) {
    for (unsigned b = 0; b < 256; ++b)
        if (set.IsLead(static_cast<unsigned char>(b))) return true;
    return false;
}

TEST(ConvertAndLinkUrls, FindsTheUrlsOfTheConvertedText) {
    constexpr std::size_t P = 524288;
    const LeadByteSet none;
    const LeadByteSet cp932 = LeadByteSet::Cp932();
    // clang-format off
    const std::vector<WholeCase> cases = {
        {"a carriage return inside the scheme is dropped first", "ht\rtp://x", false, none, {true}, {"http://x"},
         "<a href=\"http://x\">http://x</a>"},
        {"and one between the colon and the slashes", "http:\r//x", false, none, {true}, {"http://x"},
         "<a href=\"http://x\">http://x</a>"},
        {"and one inside the URL", "http://a\rb c", false, none, {true}, {"http://ab"},
         "<a href=\"http://ab\">http://ab</a> c"},
        {"a line break ends the URL", "http://a\r\nb", false, none, {true}, {"http://a"},
         "<a href=\"http://a\">http://a</a><br>\r\nb"},
        {"escaped, an & continues the URL and the href takes the first back", "http://x/?a&b&c", true, none, {true},
         {"http://x/?a&b&amp;c"}, "<a href=\"http://x/?a&b&amp;c\">http://x/?a&amp;b&amp;c</a>"},
        {"escaped, a quotation mark ends the URL", "http://x\"y", true, none, {true}, {"http://x"},
         "<a href=\"http://x\">http://x</a>&quot;y"},
        {"not escaped, the text's own &quot; ends it, also split by a carriage return", "http://x&\rquot;y", false,
         none, {true}, {"http://x"}, "<a href=\"http://x\">http://x</a>&quot;y"},
        {"escaped, the text's own &quot; becomes &amp;quot; and stays in the URL", "http://x&quot;y", true, none,
         {true}, {"http://x&quot;y"}, "<a href=\"http://x&quot;y\">http://x&amp;quot;y</a>"},
        {"a lead byte before the scheme once the carriage return between is dropped", "\x83\rhttp://x", false, cp932,
         {}, {}, "\x83http://x"},
        {"three lead bytes before the scheme: its first letter is the third one's second byte", "\x83\x83\x83http://x",
         false, cp932, {}, {}, "\x83\x83\x83http://x"},
        {"a replacement that ends in a lead byte of the set", "<http://x", true, LeadByteSet({{';', ';'}}), {}, {},
         "&lt;http://x"},
        {"a replacement that ends in two lead bytes of the set: the scheme starts a character", "<ftp://x", true,
         LeadByteSet({{';', ';'}, {'t', 't'}}), {true}, {"ftp://x"}, "&lt;<a href=\"ftp://x\">ftp://x</a>"},
        {"the search ends at the first NUL", Text("a\0http://x", 10), false, none, {}, {}, Text("a\0http://x", 10)},
        {"a URL answered No stays as it is, the next is asked", "http://a\r\nftp://b", false, none, {false, true},
         {"http://a", "ftp://b"}, "http://a<br>\r\n<a href=\"ftp://b\">ftp://b</a>"},
        // The text is read in pieces of 32 KiB units: what each holds
        // counted once, a URL found across the edge between two.
        {"specials in the first piece and the third, escaped", "<" + Text(2 * 32768, 'a') + "&\n", true, none, {},
         {}, "&lt;" + Text(2 * 32768, 'a') + "&amp;<br>\r\n"},
        {"a URL across the edge between two pieces, and one in the last piece", Text(32760, 'a') +
         " http://x/\"y\" ftp://z", true, none, {true, true}, {"http://x/", "ftp://z"}, Text(32760, 'a') +
         " <a href=\"http://x/\">http://x/</a>&quot;y&quot; <a href=\"ftp://z\">ftp://z</a>"},
        // From a mebibyte on, a second thread counts the second half: an
        // "&" where it begins, a line feed after it, a URL in it.
        {"a text of a mebibyte, its halves counted apart", "<" + Text(524287, 'a') + "&\n" + Text(524290, 'a') +
         " ftp://x/\"y\">", true, none, {true}, {"ftp://x/"}, "&lt;" + Text(524287, 'a') + "&amp;<br>\r\n" +
         Text(524290, 'a') + " <a href=\"ftp://x/\">ftp://x/</a>&quot;y&quot;&gt;"},
        // Written by two threads from where the count was split (here at
        // 512 Ki units), a few units on, where their units and those before
        // them put the second thread's part; it begins with units that it
        // replaces, which a write of the part before that ran on would
        // leave as they are.
        {"a mebibyte written by two threads, a link and a special before the split", "ftp://b \"" +
         Text(524279, 'a') + Text(32, '<') + Text(524288, 'a') + " ftp://c", true, none, {true, true},
         {"ftp://b", "ftp://c"}, "<a href=\"ftp://b\">ftp://b</a> &quot;" + Text(524279, 'a') + Repeated("&lt;", 32)
         + Text(524288, 'a') + " <a href=\"ftp://c\">ftp://c</a>"},
        {"and a link across the split, its \"&\" after it", Text(524280, 'a') + " ftp://x/" + Text(100, 'b') +
         "&" + Text(10, 'b') + " " + Text(40, '<') + Text(524288, 'a'), true, none, {true}, {"ftp://x/" +
         Text(100, 'b') + "&" + Text(10, 'b')}, Text(524280, 'a') + " <a href=\"ftp://x/" + Text(100, 'b') + "&" +
         Text(10, 'b') + "\">ftp://x/" + Text(100, 'b') + "&amp;" + Text(10, 'b') + "</a> " + Repeated("&lt;", 40) +
         Text(524288, 'a')},
        {"and carriage returns after the split, which add nothing", Text(524288, 'a') + Text(100, '\r') +
         Text(40, '<') + Text(524288, 'a'), true, none, {}, {}, Text(524288, 'a') + Repeated("&lt;", 40) +
         Text(524288, 'a')},
        {"a mebibyte with too many carriage returns after the split for two threads", Text(524288, 'a') +
         Text(300, '\r') + Text(40, '<') + Text(524288, 'a'), true, none, {}, {}, Text(524288, 'a') +
         Repeated("&lt;", 40) + Text(524288, 'a')},
        {"and one with a link right at the split", Text(524288, 'a') + "ftp://y " + Text(40, '<') +
         Text(524288, 'a'), true, none, {true}, {"ftp://y"}, Text(524288, 'a') + "<a href=\"ftp://y\">ftp://y</a> " +
         Repeated("&lt;", 40) + Text(524288, 'a')},
        // From four mebibytes on, eight threads count and write the text,
        // its parts beginning every 512 Ki units: each part's offset holds
        // what every part before it adds.
        {"four mebibytes in eight parts, each after the first beginning with units it replaces", "ftp://b \"" +
         Text(P - 9, 'a') + Repeated(Text(32, '<') + Text(P - 32, 'a'), 7) + " ftp://c", true, none, {true, true},
         {"ftp://b", "ftp://c"}, "<a href=\"ftp://b\">ftp://b</a> &quot;" + Text(P - 9, 'a') +
         Repeated(Repeated("&lt;", 32) + Text(P - 32, 'a'), 7) + " <a href=\"ftp://c\">ftp://c</a>"},
        // A link right at one split, one a few units after another: each
        // thread's part begins after it. A link from inside one part to 16
        // units before the next split leaves that split no room after the
        // units written apart: the part before it takes both.
        {"and links at the splits, one across two of them", Text(P, 'a') + "ftp://y " + Text(P - 8, 'a') +
         Text(10, 'a') + "ftp://z " + Text(P - 18, 'a') + Text(100, 'a') + "ftp://" + Text(2 * P - 122, 'x') + " " +
         Text(15, 'a') + Text(40, '<') + Text(P - 40, 'a') + Text(2 * P, 'a') + "!", true, none, {true, true, true},
         {"ftp://y", "ftp://z", "ftp://" + Text(2 * P - 122, 'x')}, Text(P, 'a') +
         "<a href=\"ftp://y\">ftp://y</a> " + Text(P - 8, 'a') + Text(10, 'a') + "<a href=\"ftp://z\">ftp://z</a> " +
         Text(P - 18, 'a') + Text(100, 'a') + "<a href=\"ftp://" + Text(2 * P - 122, 'x') + "\">ftp://" +
         Text(2 * P - 122, 'x') + "</a> " + Text(15, 'a') + Repeated("&lt;", 40) + Text(P - 40, 'a') + Text(2 * P, 'a') + "!"},
    };
    // clang-format on
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        {
            ScriptedAsk ask(c.Answers);
            test::CountingMemory memory;
            const std::pmr::string out =
                ConvertAndLinkUrls(std::string_view(c.In), c.Escape, c.Lead, ask.Fn(), &memory);
            EXPECT_EQ(Hex(Text(out)), Hex(c.Out)) << "into new memory";
            EXPECT_EQ(ask.Questions, c.Asked);
            EXPECT_LE(memory.Allocations, 1);
        }
        for (const std::size_t room : {std::size_t{0}, c.In.size() * 8 + 64}) {
            ScriptedAsk ask(c.Answers);
            Text text;
            text.reserve(room);
            text = c.In;
            if (room == 0) text.shrink_to_fit();
            const char* const buffer = text.data();
            const Text out = ConvertAndLinkUrls(std::move(text), c.Escape, c.Lead, ask.Fn());
            EXPECT_EQ(Hex(out), Hex(c.Out)) << "with room " << room;
            EXPECT_EQ(ask.Questions, c.Asked);
            if (room != 0) {
                EXPECT_EQ(out.data(), buffer) << "copied despite the room";
            }
        }
        // UTF-16 code units have no lead bytes.
        if (HasLeadBytes(c.Lead)) continue;
        ScriptedAsk ask(c.Answers);
        const std::pmr::u16string units =
            ConvertAndLinkUrls(Widened(c.In), c.Escape, ask.Fn(), std::pmr::new_delete_resource());
        EXPECT_EQ(Units(std::u16string(units)), Units(Widened(c.Out))) << "as UTF-16";
        EXPECT_EQ(ask.Questions, c.Asked);
    }
}

// A question that fails while the second half of a long text is counted
// ends the conversion with its error.
TEST(ConvertAndLinkUrls, AFailedQuestionEndsTheCountOfALongText) {
    struct Failed {};
    const Text text = "http://x " + Text(std::size_t{1} << 21, 'a');
    const auto failing = [](const Text&) -> bool { throw Failed{}; };
    EXPECT_THROW(
        ConvertAndLinkUrls(std::string_view(text), true, LeadByteSet(), failing, std::pmr::new_delete_resource()),
        Failed);
    std::u16string units(text.begin(), text.end());
    EXPECT_THROW(ConvertAndLinkUrls(std::u16string_view(units), true, failing, std::pmr::new_delete_resource()),
                 Failed);
}

// A text held elsewhere ends where its view ends, though the memory after
// it goes on: a URL is not read on past the view's end, nor a "://" found
// across it.
TEST(ConvertAndLinkUrls, ATextEndsWhereItsViewEnds) {
    const struct {
        const char* Shows;
        Text Memory;
        std::size_t Size;
        std::vector<Text> Asked;
        Text Out;
    } cases[] = {
        {"a URL at the view's end", "a http://xy", 10, {"http://x"}, "a <a href=\"http://x\">http://x</a>"},
        {"a scheme whose slashes lie past the end", "a http://x", 8, {}, "a http:/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        ScriptedAsk ask(std::deque<bool>(c.Asked.size(), true));
        const std::pmr::string out = ConvertAndLinkUrls(std::string_view(c.Memory).substr(0, c.Size), false,
                                                        LeadByteSet(), ask.Fn(), std::pmr::new_delete_resource());
        EXPECT_EQ(Hex(Text(out)), Hex(c.Out));
        EXPECT_EQ(ask.Questions, c.Asked);
        const std::u16string units = Widened(c.Memory);
        ScriptedAsk unitsAsk(std::deque<bool>(c.Asked.size(), true));
        const std::pmr::u16string unitsOut = ConvertAndLinkUrls(std::u16string_view(units).substr(0, c.Size), false,
                                                                unitsAsk.Fn(), std::pmr::new_delete_resource());
        EXPECT_EQ(Units(std::u16string(unitsOut)), Units(Widened(c.Out))) << "as UTF-16";
        EXPECT_EQ(unitsAsk.Questions, c.Asked);
    }
}

}  // namespace
}  // namespace brhtml
