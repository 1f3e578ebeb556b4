// The copies of the program's texts outside app/messages.h are the
// program's own texts: the Unicode ones the Western and UTF-8 scenarios
// compare boxes with, and the prompts the users' READMEs quote. A wording
// changed in app/messages.h alone fails here, natively, in seconds, rather
// than only in the Wine suites after a cross build, or never.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdio>
#include <string>

#include "app/messages.h"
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

}  // namespace
}  // namespace brhtml
#endif
