#include "win32_platform.h"

#include <windows.h>

#include <optional>
#include <string>

#include "app/messages.h"
#include "core/decoded_compare.h"
#include "core/text.h"
#include "core/unicode.h"

namespace brhtml {

namespace {

[[noreturn]] void RaiseConversionFailure() { RaiseError(ConversionFailedMessage(GetLastError())); }

// Bytes of a code page in UTF-16; characters the code page cannot map come
// out as its default. Code page 932 comes with every Windows; were it
// missing, the ANSI code page shows what it can.
void AppendWide(std::wstring& out, const Text& bytes, UINT codePage) {
    if (bytes.empty()) return;
    const int count = NarrowTo<int>(bytes.size());
    int size = MultiByteToWideChar(codePage, 0, bytes.data(), count, nullptr, 0);
    if (size <= 0 && codePage != CP_ACP) {
        codePage = CP_ACP;
        size = MultiByteToWideChar(codePage, 0, bytes.data(), count, nullptr, 0);
    }
    if (size <= 0) RaiseConversionFailure();
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    MultiByteToWideChar(codePage, 0, bytes.data(), count, out.data() + at, size);
}

void AppendWide(std::wstring& out, const Text& bytes, TextForm form) {
    switch (form) {
    case TextForm::Own:
        AppendWide(out, bytes, OwnCodePage);
        break;
    case TextForm::Ansi:
        AppendWide(out, bytes, CP_ACP);
        break;
    case TextForm::Utf8: {
        const std::u16string units = Wtf8ToUtf16(bytes);
        out.append(units.begin(), units.end());
        break;
    }
    }
}

}  // namespace

std::wstring ToWide(const UserText& text) {
    std::wstring wide;
    for (const TextPiece& piece : text.Pieces()) AppendWide(wide, piece.Bytes, piece.Form);
    return wide;
}

std::wstring ToWide(const FilePath& path) {
    std::wstring wide;
    AppendWide(wide, path.Bytes, path.Form);
    return wide;
}

FilePath PathFromWide(std::wstring_view path) {
    Win32CodePage ansi;
    return AsPath(AnsiIfExact(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()), ansi));
}

namespace {

LeadByteSet LeadBytesOf(UINT codePage) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) return LeadByteSet();
    return LeadByteSet::FromRangeList(info.LeadByte, MAX_LEADBYTES);
}

}  // namespace

LeadByteSet LeadBytesOfAnsiCodePage() { return LeadBytesOf(CP_ACP); }

bool Win32Prompts::AskYesNo(const UserText& question) {
    return MessageBoxW(nullptr, ToWide(question).c_str(), ToWide(UserText(AppTitle)).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32Prompts::Inform(const UserText& message) {
    MessageBoxW(nullptr, ToWide(message).c_str(), ToWide(UserText(AppTitle)).c_str(), MB_OK | MB_ICONINFORMATION);
}

unsigned Win32CodePage::Identifier() { return GetACP(); }

static_assert(ConvertRejectingInvalid == WC_ERR_INVALID_CHARS && ConvertWithoutBestFit == WC_NO_BEST_FIT_CHARS);

std::optional<Text> Win32CodePage::FromUtf16Exactly(const std::u16string& codes) {
    if (codes.empty()) return Text();
    const auto* wide = reinterpret_cast<const wchar_t*>(codes.data());
    const int count = NarrowTo<int>(codes.size());
    const ExactAnsiConversion conversion = ExactAnsiConversionFor(GetACP());
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultFlag = conversion.AsksUsedDefault ? &usedDefault : nullptr;
    const int size = WideCharToMultiByte(CP_ACP, conversion.Flags, wide, count, nullptr, 0, nullptr, usedDefaultFlag);
    // Not exact already when measured.
    if (size <= 0 || usedDefault) return std::nullopt;
    Text text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, conversion.Flags, wide, count, text.data(), size, nullptr, usedDefaultFlag);
    if (!ConvertedExactly(usedDefault != FALSE, codes, ToUtf16(text))) return std::nullopt;
    return text;
}

std::u16string Win32CodePage::ToUtf16(const Text& text) {
    if (text.empty()) return std::u16string();
    const int count = NarrowTo<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), count, nullptr, 0);
    // Bytes came in, so characters must come out: an empty result would be
    // a page or a comparison without the text.
    if (size <= 0) RaiseConversionFailure();
    std::u16string codes(static_cast<std::size_t>(size), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), count, reinterpret_cast<wchar_t*>(codes.data()), size) != size)
        RaiseConversionFailure();
    return codes;
}

bool Win32CodePage::DecodesTo(std::string_view text, std::u16string_view units) {
    return brhtml::DecodesTo(text, units, LeadBytesOfAnsiCodePage(), [](std::string_view piece, char16_t* out) {
        // A piece is never empty, and gives at most a unit per byte.
        const int count = NarrowTo<int>(piece.size());
        const int size = MultiByteToWideChar(CP_ACP, 0, piece.data(), count, reinterpret_cast<wchar_t*>(out), count);
        if (size <= 0) RaiseConversionFailure();
        return static_cast<std::size_t>(size);
    });
}

namespace {

// The legacy ANSI code page of a locale, which Windows 10 1903 and later
// keep apart from LOCALE_IDEFAULTANSICODEPAGE, 65001 under the system-wide
// UTF-8 option; older systems and Wine 8 fail the call.
constexpr LCTYPE UseUtf8LegacyAnsiCodePage = 0x666;
#ifdef LOCALE_IUSEUTF8LEGACYACP
static_assert(UseUtf8LegacyAnsiCodePage == LOCALE_IUSEUTF8LEGACYACP);
#endif

}  // namespace

std::optional<std::u16string> LocaleAnswer(LCID locale, LCTYPE type) {
    wchar_t text[16] = {};
    const int size = GetLocaleInfoW(locale, type, text, 16);
    if (size <= 0) return std::nullopt;
    // The size counts the closing NUL.
    return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(size - 1));
}

unsigned Win32CodePage::LegacyIdentifier() {
    return LegacyCodePage({LocaleAnswer(LOCALE_USER_DEFAULT, UseUtf8LegacyAnsiCodePage),
                           LocaleAnswer(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE), GetUserDefaultLangID()});
}

std::optional<std::u16string> Win32CodePage::LegacyToUtf16Exactly(const Text& text) {
    if (text.empty()) return std::u16string();
    const UINT codePage = LegacyIdentifier();
    // 0 would be the ANSI code page itself.
    if (codePage == 0 || codePage == CP_UTF8) return std::nullopt;
    const int count = NarrowTo<int>(text.size());
    // Fails on a byte that is not a character of the code page, rather than
    // putting its default character in its place.
    const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), count, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::u16string codes(static_cast<std::size_t>(size), u'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), count,
                            reinterpret_cast<wchar_t*>(codes.data()), size) != size)
        return std::nullopt;
    return codes;
}

LeadByteSet Win32CodePage::LegacyLeadBytes() {
    const UINT codePage = LegacyIdentifier();
    return codePage == 0 ? LeadByteSet() : LeadBytesOf(codePage);
}

}  // namespace brhtml
