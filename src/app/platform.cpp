#include "app/platform.h"

#include "core/byte_scan.h"
#include "core/unicode.h"

namespace brhtml {

std::optional<std::string_view> TClipboard::Data(unsigned format) {
    const std::optional<std::string_view> memory = Block(format);
    if (!memory) return std::nullopt;
    // Scanned with byte_scan rather than the C library's memchr, which is a
    // byte loop in some runtimes.
    const std::string_view text = byte_scan::BeforeNul(*memory);
    RequireTextSize(text.size());
    return text;
}

EncodedText AnsiIfExact(std::u16string_view units, CodePage& ansi) {
    if (std::optional<Text> bytes = ansi.FromUtf16Exactly(std::u16string(units)))
        return {std::move(*bytes), TextForm::Ansi};
    return {Utf16ToWtf8(units), TextForm::Utf8};
}

namespace {

// The code page an answer names; nothing for an empty text, anything but
// decimal digits, or a number no code page has.
std::optional<unsigned> CodePageNumber(const std::optional<std::u16string>& answer) {
    if (!answer || answer->empty() || answer->size() > 5) return std::nullopt;
    unsigned number = 0;
    for (const char16_t c : *answer) {
        if (c < u'0' || c > u'9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - u'0');  // at most 5 digits
    }
    return number <= 0xFFFF ? std::optional<unsigned>(number) : std::nullopt;
}

// Whether a number names a code page of its own that bytes of older
// programs can be in: 0 to 3 stand for the ANSI, OEM, Macintosh and thread
// code pages in force, which are UTF-8 here; UTF-7 and UTF-8 are no legacy
// code page.
bool IsLegacyCodePage(unsigned number) { return number > 3 && number != 65000 && number != Utf8CodePage; }

struct LanguageCodePage {
    std::uint16_t Primary;  // PRIMARYLANGID
    unsigned CodePage;
};

// Primary languages and their ANSI code pages, where it is not 1252 and
// does not depend on the sublanguage.
constexpr LanguageCodePage LanguageCodePages[] = {
    {0x01, 1256},  // Arabic
    {0x02, 1251},  // Bulgarian
    {0x05, 1250},  // Czech
    {0x08, 1253},  // Greek
    {0x0D, 1255},  // Hebrew
    {0x0E, 1250},  // Hungarian
    {0x11, 932},   // Japanese
    {0x12, 949},   // Korean
    {0x15, 1250},  // Polish
    {0x18, 1250},  // Romanian
    {0x19, 1251},  // Russian
    {0x1B, 1250},  // Slovak
    {0x1C, 1250},  // Albanian
    {0x1E, 874},   // Thai
    {0x1F, 1254},  // Turkish
    {0x20, 1256},  // Urdu
    {0x22, 1251},  // Ukrainian
    {0x23, 1251},  // Belarusian
    {0x24, 1250},  // Slovenian
    {0x25, 1257},  // Estonian
    {0x26, 1257},  // Latvian
    {0x27, 1257},  // Lithuanian
    {0x28, 1251},  // Tajik
    {0x29, 1256},  // Persian
    {0x2A, 1258},  // Vietnamese
    {0x2B, 0},     // Armenian
    {0x2F, 1251},  // Macedonian
    {0x37, 0},     // Georgian
    {0x39, 0},     // Hindi
    {0x3F, 1251},  // Kazakh
    {0x40, 1251},  // Kyrgyz
    {0x42, 1250},  // Turkmen
    {0x44, 1251},  // Tatar
    {0x45, 0},     // Bengali
    {0x47, 0},     // Gujarati
    {0x48, 0},     // Odia
    {0x49, 0},     // Tamil
    {0x4A, 0},     // Telugu
    {0x4B, 0},     // Kannada
    {0x4C, 0},     // Malayalam
    {0x4D, 0},     // Assamese
    {0x4E, 0},     // Marathi
    {0x4F, 0},     // Sanskrit
    {0x51, 0},     // Tibetan
    {0x53, 0},     // Khmer
    {0x54, 0},     // Lao
    {0x57, 0},     // Konkani
    {0x59, 1256},  // Sindhi
    {0x5A, 0},     // Syriac
    {0x5B, 0},     // Sinhala
    {0x5E, 0},     // Amharic
    {0x61, 0},     // Nepali
    {0x65, 0},     // Divehi
    {0x6D, 1251},  // Bashkir
    {0x80, 1256},  // Uyghur
    {0x85, 1251},  // Sakha
    {0x8C, 1256},  // Dari
};

}  // namespace

unsigned AnsiCodePageOfLanguage(std::uint16_t language) {
    const unsigned primary = language & 0x3FFu;
    const unsigned sub = static_cast<unsigned>(language) >> 10;
    switch (primary) {
    case 0x04:  // Chinese: traditional in Taiwan, Hong Kong, Macau and the neutral zh-Hant
        return sub == 0x01 || sub == 0x03 || sub == 0x05 || sub == 0x1F ? 950 : 936;
    case 0x1A:  // Croatian, Serbian and Bosnian: Cyrillic or Latin script
        return sub == 0x03 || sub == 0x07 || sub == 0x08 || sub == 0x0A || sub == 0x0C || sub == 0x1B || sub == 0x19
                   ? 1251
                   : 1250;
    case 0x2C:  // Azerbaijani: Cyrillic (and az-Cyrl), else Latin
        return sub == 0x02 || sub == 0x1D ? 1251 : 1254;
    case 0x43:  // Uzbek: Cyrillic (and uz-Cyrl), else Latin
        return sub == 0x02 || sub == 0x1E ? 1251 : 1254;
    case 0x46:  // Punjabi: Arabic script in Pakistan, else Gurmukhi, which has none
        return sub == 0x02 ? 1256 : 0;
    case 0x50:  // Mongolian: Cyrillic (and mn-Cyrl), else the traditional script, which has none
        return sub <= 0x01 || sub == 0x1D ? 1251 : 0;
    case 0x5D:  // Inuktitut: Latin, else syllabics, which have none
        return sub == 0x02 ? 1252 : 0;
    default:
        break;
    }
    for (const LanguageCodePage& entry : LanguageCodePages)
        if (entry.Primary == primary) return entry.CodePage;
    return 1252;
}

unsigned LegacyCodePage(const LegacyCodePageAnswers& answers) {
    for (const std::optional<std::u16string>* answer : {&answers.Legacy, &answers.Default})
        if (const std::optional<unsigned> number = CodePageNumber(*answer); number && IsLegacyCodePage(*number))
            return *number;
    return AnsiCodePageOfLanguage(answers.Language);
}

ExactAnsiConversion ExactAnsiConversionFor(unsigned ansiCodePage) {
    if (ansiCodePage == Utf8CodePage) return {ConvertRejectingInvalid, false};
    return {ConvertWithoutBestFit, true};
}

bool ConvertedExactly(bool usedDefault, std::u16string_view units, std::u16string_view back) {
    return !usedDefault && back == units;
}

std::uint32_t LocaleOfAnsiCodePage(const AnsiLocaleAnswers& answers) {
    return CodePageNumber(answers.UserAnsiCodePage) == answers.AnsiCodePage ? answers.User : answers.System;
}

}  // namespace brhtml
