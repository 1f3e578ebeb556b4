#include "app/clipboard_mode.h"

#include <cstdint>
#include <utility>

#include "app/messages.h"
#include "core/br_conv.h"
#include "core/html_fragment.h"

namespace brhtml {

namespace {

// The first format named exactly "HTML Format", or 0.
std::uint16_t FindHtmlFormat(TClipboard& clipboard) {
    const int count = clipboard.FormatCount();
    for (int i = 0; i < count; ++i) {
        const std::uint16_t format = clipboard.Formats(i);
        if (clipboard.FormatName(format) == HtmlFormatName) return format;
    }
    return 0;
}

// The source of the copied fragment, in the ANSI code page; nothing when the
// data cannot be had, is not UTF-8, or lacks the markers.
std::optional<Text> TakeFragment(Platform& platform, std::uint16_t htmlFormatId, const LeadByteSet& leadBytes) {
    const std::optional<Text> data = platform.Clipboard.Data(htmlFormatId);
    if (!data) return std::nullopt;
    const std::optional<std::u16string> codes = DecodeUtf8(*data);
    if (!codes) return std::nullopt;
    return ExtractFragment(platform.Ansi.FromUtf16(*codes), leadBytes);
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

    std::uint16_t htmlFormatId = FindHtmlFormat(clipboard);
    if (htmlFormatId != 0) {
        if (prompts.AskYesNo(HtmlOfferQuestion)) {
            // A fragment that cannot be taken leaves the clipboard as it was,
            // rather than replacing what the user copied by nothing.
            if (const auto fragment = TakeFragment(platform, htmlFormatId, leadBytes))
                clipboard.SetText(*fragment);
            else
                prompts.Inform(NoFragmentMessage);
            return;
        }
        htmlFormatId = 0;
    }

    // The text format is there; data that still cannot be had (an owner that
    // fails to render it) must not be taken for an empty text.
    std::optional<Text> text = clipboard.Data(ClipboardTextFormat);
    if (!text) RaiseException(ClipboardTextUnavailableMessage);

    if (!prompts.AskYesNo(LineBreakQuestion)) return;
    if (br_conv::HasSpecialChars(*text) && prompts.AskYesNo(ClipboardSpecialCharsQuestion))
        *text = br_conv::EscapeSpecialChars(*text);
    *text = br_conv::ConvertLineBreaks(*text);
    const auto ask = [&](const Text& question) { return prompts.AskYesNo(question); };
    clipboard.SetText(br_conv::LinkUrls(std::move(*text), leadBytes, ask));
}

}  // namespace brhtml
