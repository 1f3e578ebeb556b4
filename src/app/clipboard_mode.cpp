#include "app/clipboard_mode.h"

#include <utility>
#include <vector>

#include "app/conversion.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/html_fragment.h"
#include "core/unicode.h"

namespace brhtml {

namespace {

// The first format named exactly "HTML Format", or 0.
unsigned FindHtmlFormat(TClipboard& clipboard, const std::vector<unsigned>& formats) {
    for (const unsigned format : formats)
        if (clipboard.FormatName(format) == HtmlFormatName) return format;
    return 0;
}

// Whether the text goes out as CF_UNICODETEXT: a text in UTF-8 does. Other
// programs read CF_TEXT through the code page of the locale beside it,
// never through the UTF-8 ANSI code page: under that code page a text
// reaches them whole only as Unicode. Only bytes that are not UTF-8 (an
// ANSI writer's in another code page, without a Unicode form) keep the ANSI
// route, byte for byte.
bool WrittenAsUnicode(std::string_view text, TextForm form, CodePage& ansi) {
    return form != TextForm::Ansi || (ansi.Identifier() == Utf8CodePage && IsUtf8(text));
}

// The text, made in the clipboard's memory when it goes out as it is.
void Write(Platform& platform, std::pmr::string text, TextForm form) {
    TClipboard& clipboard = platform.Clipboard;
    if (!WrittenAsUnicode(text, form, platform.Ansi)) return clipboard.SetText(std::move(text));
    std::pmr::u16string units(Utf16Length(text), u'\0', &clipboard.TextMemory());
    Wtf8ToUtf16(text, units.data());
    clipboard.SetUnicodeText(std::move(units));
}

// The source of the copied fragment, cut once from the Unicode text: in the
// ANSI code page when it holds every character exactly, otherwise in
// Unicode; nothing when the data cannot be had, is not UTF-8, or lacks the
// markers. Cutting a best-fit ANSI form instead would let look-alike
// characters around the fragment (U+FF1C becomes "<" in code page 1252)
// plant markers of their own.
std::optional<EncodedText> TakeFragment(Platform& platform, unsigned htmlFormatId) {
    const std::optional<std::string_view> memory = platform.Clipboard.Block(htmlFormatId);
    if (!memory) return std::nullopt;
    const std::optional<std::u16string> fragment = FragmentOfHtmlData(*memory);
    if (!fragment) return std::nullopt;
    return AnsiIfExact(*fragment, platform.Ansi);
}

// Whether the writer put the Unicode text itself: the system lists a text
// format it derives after the one it derives it from.
bool UnicodeTextCameFirst(const std::vector<unsigned>& formats) {
    for (const unsigned format : formats) {
        if (format == ClipboardUnicodeTextFormat) return true;
        if (format == ClipboardTextFormat) return false;
    }
    return false;
}

// The clipboard's Unicode text. One too long in the form the conversions
// check fails here, before any question, whichever text is taken then.
std::optional<std::u16string_view> ReadUnicodeText(TClipboard& clipboard) {
    const std::optional<std::u16string_view> unicode = clipboard.UnicodeText();
    if (unicode) RequireWtf8Size(*unicode);
    return unicode;
}

// The clipboard's Unicode text when the ANSI text is a lossy copy of it:
// the writer put the Unicode text, and the ANSI text does not convert back
// into it. Nothing when the ANSI text holds everything, and whenever the
// writer put the ANSI text: its derived Unicode form may be wrong when the
// writer's locale has another code page. Under the UTF-8 ANSI code page an
// ANSI writer's text that is not UTF-8 is in another code page (that of an
// older program, named by the locale beside it): the Unicode form the
// system derived through that locale is then the text every reader sees.
std::optional<std::u16string_view> UnicodeInsteadOf(std::string_view ansiText, const std::vector<unsigned>& formats,
                                                    Platform& platform) {
    TClipboard& clipboard = platform.Clipboard;
    if (!clipboard.HasFormat(ClipboardUnicodeTextFormat)) return std::nullopt;
    if (!UnicodeTextCameFirst(formats)) {
        if (platform.Ansi.Identifier() != Utf8CodePage || IsUtf8(ansiText)) return std::nullopt;
        return ReadUnicodeText(clipboard);
    }
    const std::optional<std::u16string_view> unicode = ReadUnicodeText(clipboard);
    // DecodesTo also says "different" for a text with a long run of bytes
    // it cannot cut (DecodePieceLimit). Taking the Unicode text then is
    // safe: the writer put it, so it holds every character it meant, and
    // were the ANSI text a faithful copy, the page is the same characters,
    // handed back as Unicode text, from which the system derives the ANSI
    // text for its readers again.
    if (!unicode || platform.Ansi.DecodesTo(ansiText, *unicode)) return std::nullopt;
    return unicode;
}

}  // namespace

void RunClipboardMode(Platform& platform, const LeadByteSet& leadBytes) {
    TClipboard& clipboard = platform.Clipboard;
    Prompts& prompts = platform.Prompt;
    // Held open for the whole run. Closing when the scope ends also frees
    // the clipboard for other programs when an error ends the run, before
    // the error report waits for the user.
    const ClipboardOpening session(clipboard);

    if (!clipboard.HasFormat(ClipboardTextFormat)) return;

    // Enumerated once: each enumeration of a full clipboard costs a call per
    // format.
    const std::vector<unsigned> formats = clipboard.Formats();
    unsigned htmlFormatId = FindHtmlFormat(clipboard, formats);
    if (htmlFormatId != 0) {
        if (prompts.AskYesNo(HtmlOfferQuestion)) {
            // A fragment that cannot be taken leaves the clipboard as it was,
            // rather than replacing what the user copied by nothing.
            if (const auto fragment = TakeFragment(platform, htmlFormatId))
                Write(platform, std::pmr::string(fragment->Bytes, &clipboard.TextMemory()), fragment->Form);
            else
                prompts.Inform(NoFragmentMessage);
            return;
        }
        htmlFormatId = 0;
    }

    // The text format is there; data that still cannot be had (an owner that
    // fails to render it) must not be taken for an empty text. Both texts
    // are looked at where the system holds them; the one converted is copied
    // only as its first step writes it into the clipboard's memory.
    const std::optional<std::string_view> ansiText = clipboard.Data(ClipboardTextFormat);
    if (!ansiText) RaiseError(ClipboardTextUnavailableMessage);
    const std::optional<std::u16string_view> unicode = UnicodeInsteadOf(*ansiText, formats, platform);

    if (!prompts.AskYesNo(LineBreakQuestion)) return;
    if (unicode) {
        clipboard.SetUnicodeText(
            ConvertText(*unicode, prompts, ClipboardSpecialCharsQuestion, &clipboard.TextMemory()));
        return;
    }
    Write(platform, ConvertText(*ansiText, prompts, ClipboardSpecialCharsQuestion, leadBytes, &clipboard.TextMemory()),
          TextForm::Ansi);
}

}  // namespace brhtml
