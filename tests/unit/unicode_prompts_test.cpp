// The Unicode copies of the program's texts that the Western and UTF-8
// scenarios compare boxes with are the program's own texts: a wording
// changed in app/messages.h alone fails here, natively, in seconds, rather
// than only in the Wine suites after a cross build.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <iconv.h>

#include <cerrno>
#include <string>

#include "app/messages.h"
#include "hex.h"
#include "unicode_prompts.h"

namespace brhtml {
namespace {

// The program's own bytes (code page 932) in UTF-16, by the C library's
// converter, which maps code page 932 as Windows does; nothing for bytes it
// cannot convert.
std::optional<std::u16string> FromCp932(const std::string& bytes) {
    const iconv_t converter = iconv_open("UTF-16LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = bytes;
    std::string out(bytes.size() * 4 + 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    std::u16string units((out.size() - outLeft) / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                         static_cast<unsigned char>(out[2 * i + 1]) << 8);
    return units;
}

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
        {"URL", UrlQuestionAbout("http://x.jp/").Bytes(), unicode_prompts::UrlQuestion(u"http://x.jp/")},
        {"file confirmation", FileConfirmation(FilePath("C:\\a.txt"), FilePath("C:\\a.html")).Bytes(),
         unicode_prompts::FileConfirmation(u"C:\\a.txt", u"C:\\a.html")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        const std::optional<std::u16string> own = FromCp932(c.Own);
        ASSERT_TRUE(own.has_value()) << "not code page 932: " << test::Hex(c.Own);
        EXPECT_EQ(test::Units(*own), test::Units(c.Unicode));
    }
}

}  // namespace
}  // namespace brhtml
#endif
