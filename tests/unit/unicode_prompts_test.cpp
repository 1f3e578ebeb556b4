// The copies of the program's texts outside app/messages.h are the
// program's own texts: the Unicode ones the Western and UTF-8 scenarios
// compare boxes with, and the prompts the users' READMEs quote. A wording
// changed in app/messages.h alone fails here, natively, in seconds, rather
// than only in the Wine suites after a cross build, or never. The README's
// account of where a URL starts and ends is held to the linker the same way.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "core/br_conv.h"
#include "core/br_conv_engine.h"
#include "hex.h"
#include "own_text.h"
#include "unicode_prompts.h"

namespace brhtml {
namespace {

using test::Hex;

TEST(UnicodePrompts, AreTheProgramsTexts) {
    const struct {
        const char* Shows;
        std::string Own;  // as the program shows it, in code page 932
        std::u16string Unicode;
    } cases[] = {
        {"caption", AppTitle, std::u16string(unicode_prompts::Caption)},
        {"line breaks", LineBreakQuestion, std::u16string(unicode_prompts::LineBreakQuestion)},
        {"special characters", ClipboardSpecialCharsQuestion,
         std::u16string(unicode_prompts::ClipboardSpecialCharsQuestion)},
        {"HTML offer", HtmlOfferQuestion, std::u16string(unicode_prompts::HtmlOfferQuestion)},
        {"title", TitleQuestion, std::u16string(unicode_prompts::TitleQuestion)},
        {"save dialog", SaveDialogTitle, std::u16string(unicode_prompts::SaveDialogTitle)},
        {"report caption", ErrorReportCaption, std::u16string(unicode_prompts::ErrorReportCaption)},
        {"fixed report", FixedErrorReport, std::u16string(unicode_prompts::FixedErrorReport)},
        {"URL", UrlQuestionAbout("http://x.jp/").Bytes(), unicode_prompts::UrlQuestion(u"http://x.jp/")},
        {"file confirmation", FileConfirmation(FilePath("C:\\a.txt"), FilePath("C:\\a.html")).Bytes(),
         unicode_prompts::FileConfirmation(u"C:\\a.txt", u"C:\\a.html")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        const std::optional<std::u16string> own = test::OwnTextInUtf16(c.Own);
        ASSERT_TRUE(own.has_value()) << "not code page 932: " << test::Hex(c.Own);
        EXPECT_EQ(test::Units(*own), test::Units(c.Unicode));
    }
}

// UTF-8 text of this source file's own (its literals are compiled to code
// page 932).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string ReadSourceFile(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen((std::string(BRHTML_SOURCE_DIR) + "/" + path).c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// The program's own text in UTF-8 as a document quotes it: on one line, and
// in the README's Markdown with < and > as entities.
std::string Quoted(const std::string& own, bool markdown) {
    const std::optional<std::string> utf8 = test::OwnTextInUtf8(own);
    if (!utf8) return "(not code page 932: " + test::Hex(own) + ")";
    std::string out;
    for (const char c : *utf8) {
        if (c == '\r' || c == '\n') continue;
        if (markdown && c == '<') {
            out += "&lt;";
        } else if (markdown && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// Every prompt README.md (its tables) and the users' packaging/README.txt
// (between corner brackets) name, as the program words it; a file's name in the file
// confirmation stands as … or ... there.
TEST(UnicodePrompts, TheReadmesQuoteThem) {
    const std::string readme = ReadSourceFile("README.md");
    const std::string users = ReadSourceFile("packaging/README.txt");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(users.empty());
    const std::string confirmation = FileConfirmation(FilePath("\x01"), FilePath("\x02")).Bytes();
    const std::string url = UrlQuestionAbout("").Bytes();
    const struct {
        const char* Shows;
        std::string Own;
        bool InUsersReadme;
    } prompts[] = {
        {"HTML offer", HtmlOfferQuestion, true},
        {"no fragment", NoFragmentMessage, false},
        {"line breaks", LineBreakQuestion, true},
        {"clipboard's special characters", ClipboardSpecialCharsQuestion, false},
        {"file's special characters", FileSpecialCharsQuestion, false},  // below, with the clipboard's
        {"URL", url, true},
        {"title", TitleQuestion, true},
        {"save dialog", SaveDialogTitle, false},
        {"cancelled", CancelledMessage, false},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.Shows);
        EXPECT_NE(readme.find(Quoted(p.Own, true)), std::string::npos)
            << "README.md quotes no \"" << Quoted(p.Own, true) << "\"";
        if (p.InUsersReadme) {
            EXPECT_NE(users.find(U8(u8"「") + Quoted(p.Own, false) + U8(u8"」")), std::string::npos)
                << "packaging/README.txt quotes no " << Quoted(p.Own, false);
        }
    }
    // The users' README names the special-characters question of both modes
    // in one, with "（クリップボード内の）" before the file mode's.
    EXPECT_EQ(Hex(ClipboardSpecialCharsQuestion), Hex("クリップボード内の" + std::string(FileSpecialCharsQuestion)));
    EXPECT_NE(users.find(U8(u8"「（クリップボード内の）") + Quoted(FileSpecialCharsQuestion, false) + U8(u8"」")),
              std::string::npos);

    std::string markdown = Quoted(confirmation, true), plain = Quoted(confirmation, false);
    for (std::string* form : {&markdown, &plain}) {
        const std::string placeholder = form == &markdown ? U8(u8"…") : "...";
        for (const char c : {'\x01', '\x02'}) form->replace(form->find(c), 1, placeholder);
    }
    EXPECT_NE(readme.find(markdown), std::string::npos) << "README.md quotes no \"" << markdown << "\"";
    EXPECT_NE(users.find(U8(u8"「") + plain + U8(u8"」")), std::string::npos)
        << "packaging/README.txt quotes no " << plain;
}

// "Where a URL ends": the prefixes its first sentence names in backticks
// are the linker's, and the URL characters it lists are those a URL runs
// over: each printable ASCII character after "http://a" is asked about as
// part of the URL exactly when the README lists it (letters and digits
// aside, which it names in words).
TEST(Readme, SaysWhereAUrlStartsAndEnds) {
    const std::string readme = ReadSourceFile("README.md");
    const std::size_t section = readme.find("## Where a URL ends");
    ASSERT_NE(section, std::string::npos) << "README.md has no \"Where a URL ends\"";
    const std::size_t sentenceEnd = readme.find(" and goes on over", section);
    ASSERT_NE(sentenceEnd, std::string::npos);
    std::set<std::string> named;
    for (std::size_t at = readme.find('`', section); at < sentenceEnd; at = readme.find('`', at + 1)) {
        const std::size_t close = readme.find('`', at + 1);
        named.insert(readme.substr(at + 1, close - at - 1));
        at = close;
    }
    const std::set<std::string> prefixes(std::begin(br_conv::UrlPrefixes), std::end(br_conv::UrlPrefixes));
    EXPECT_EQ(named, prefixes);

    const std::size_t listStart = readme.find("digits and\n`", sentenceEnd);
    ASSERT_NE(listStart, std::string::npos) << "the list of URL characters moved";
    const std::size_t open = readme.find('`', listStart);
    const std::string listed = readme.substr(open + 1, readme.find('`', open + 1) - open - 1);
    for (char c = '!'; c <= '~'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(c))) continue;
        const std::string text = std::string("http://a") + c + "b";
        std::vector<Text> asked;
        br_conv::LinkUrls(text, LeadByteSet(), [&](const Text& href) {
            asked.push_back(href);
            return false;
        });
        ASSERT_FALSE(asked.empty());
        const bool inUrl = asked.front().size() > std::string_view("http://a").size();
        EXPECT_EQ(inUrl, listed.find(c) != std::string::npos)
            << "'" << c << "': " << (inUrl ? "a URL character the README does not list" : "listed, but ends a URL");
    }
}

// The characters escaping replaces and their entities, as the READMEs name
// them: README.md's "`" & < >` become entities" and "holds `" & < >`", the
// users' README's line " & < > を &quot; &amp; &lt; &gt; に置き換える"; and the
// entities "Where a URL ends" says a URL stops before, which are those the
// linker stops before.
TEST(Readme, NamesTheEscapedCharacters) {
    const std::string readme = ReadSourceFile("README.md");
    const std::string users = ReadSourceFile("packaging/README.txt");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(users.empty());
    std::string chars, entities, endChars, endEntities;
    std::vector<std::string> ending;
    for (const byte_scan::Replacement& r : br_conv::detail::Entities) {
        const std::string with(r.With);
        chars += (chars.empty() ? "" : " ") + std::string(1, static_cast<char>(r.Byte));
        entities += (entities.empty() ? "" : " ") + with;
        std::vector<Text> asked;
        br_conv::LinkUrls("http://a" + with + "b", LeadByteSet(), [&](const Text& href) {
            asked.push_back(href);
            return false;
        });
        if (asked == std::vector<Text>{"http://a"}) {
            ending.push_back("`" + with + "`");
            endChars += (endChars.empty() ? "" : " ") + std::string(1, static_cast<char>(r.Byte));
        }
    }
    for (const char* before : {"the characters `", "holds `"}) {
        std::size_t count = 0;
        for (std::size_t at = readme.find(before); at != std::string::npos; at = readme.find(before, at + 1), ++count) {
            const std::size_t open = at + std::string_view(before).size();
            EXPECT_EQ(readme.substr(open, readme.find('`', open) - open), chars) << "after \"" << before << "\"";
        }
        EXPECT_GT(count, 0u) << "README.md has no \"" << before << "\"";
    }
    EXPECT_NE(users.find(chars + U8(u8" を ") + entities + U8(u8" に置き換える")), std::string::npos)
        << "packaging/README.txt names no \"" << chars << "\" and \"" << entities << "\"";

    ASSERT_GE(ending.size(), 2u);
    for (std::size_t i = 0; i + 1 < ending.size(); ++i) endEntities += ending[i] + (i + 2 < ending.size() ? ", " : "");
    endEntities += " and " + ending.back();
    const std::string urlEnd = "before " + endEntities + ": whether brhtml escaped `" + endChars + "`";
    std::string flowed = readme;
    std::replace(flowed.begin(), flowed.end(), '\n', ' ');
    EXPECT_NE(flowed.find(urlEnd), std::string::npos) << "README.md says no \"" << urlEnd << "\"";
}

}  // namespace
}  // namespace brhtml
#endif
