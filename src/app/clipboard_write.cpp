#include "app/clipboard_write.h"

#include <utility>

#include "app/messages.h"
#include "core/errors.h"

namespace brhtml {

namespace {

// Memory that is freed unless the clipboard took it.
class OwnedMemory {
public:
    OwnedMemory(ClipboardCalls& calls, ClipboardCalls::Memory memory) : calls_(calls), memory_(memory) {}
    OwnedMemory(OwnedMemory&& other) noexcept : calls_(other.calls_), memory_(std::exchange(other.memory_, nullptr)) {}
    ~OwnedMemory() {
        if (memory_ != nullptr) calls_.Free(memory_);
    }
    OwnedMemory(const OwnedMemory&) = delete;
    OwnedMemory& operator=(const OwnedMemory&) = delete;
    OwnedMemory& operator=(OwnedMemory&&) = delete;

    // Puts the memory on the clipboard; true when it took it.
    bool SetAs(unsigned format) {
        if (memory_ == nullptr || !calls_.Set(format, memory_)) return false;
        memory_ = nullptr;
        return true;
    }

private:
    ClipboardCalls& calls_;
    ClipboardCalls::Memory memory_;
};

struct SavedFormat {
    unsigned Format;
    OwnedMemory Data;
};

constexpr unsigned TextFormat = 1, OemTextFormat = 7, UnicodeTextFormat = 13;

bool IsTextFormat(unsigned format) {
    return format == TextFormat || format == OemTextFormat || format == UnicodeTextFormat;
}

// The formats to copy: all but the text formats that the system derived
// from the writer's text, which it lists after the locale that came with
// that text. They come again from the text once it is back, and copying
// them would render and copy the text two or three times over.
std::vector<unsigned> FormatsToSave(const std::vector<unsigned>& formats) {
    bool textBeforeLocale = false, afterLocale = false;
    std::vector<unsigned> kept;
    for (const unsigned format : formats) {
        if (afterLocale && textBeforeLocale && IsTextFormat(format)) continue;
        if (format == ClipboardLocaleFormat) afterLocale = true;
        if (!afterLocale && IsTextFormat(format)) textBeforeLocale = true;
        kept.push_back(format);
    }
    return kept;
}

// A copy of the content, as far as it is memory.
std::vector<SavedFormat> SaveContent(ClipboardCalls& calls) {
    std::vector<SavedFormat> saved;
    for (const unsigned format : FormatsToSave(calls.Formats())) {
        // Owned before anything else can raise.
        OwnedMemory copy(calls, calls.CopyOf(format));
        saved.push_back({format, std::move(copy)});
    }
    return saved;
}

// Predefined formats held as handles of pictures rather than memory.
constexpr unsigned BitmapFormat = 2, PaletteFormat = 9, DibFormat = 8, DibV5Format = 17;

// Puts the saved content back on the emptied clipboard; false when any of
// it is lost.
bool Restore(std::vector<SavedFormat>& saved) {
    bool pictureBack = false;
    std::vector<unsigned> missing;
    for (SavedFormat& item : saved) {
        if (item.Data.SetAs(item.Format)) {
            pictureBack = pictureBack || item.Format == DibFormat || item.Format == DibV5Format;
        } else {
            missing.push_back(item.Format);
        }
    }
    // The system makes a bitmap and its palette again from a DIB of the
    // same picture; any other format that did not go back is lost.
    for (const unsigned format : missing)
        if (!(pictureBack && (format == BitmapFormat || format == PaletteFormat))) return false;
    return true;
}

}  // namespace

void ReplaceClipboardContent(ClipboardCalls& calls, unsigned format, ClipboardCalls::Memory text,
                             ClipboardCalls::Memory locale, bool& emptied) {
    OwnedMemory textMemory(calls, text);
    OwnedMemory localeMemory(calls, locale);
    if (emptied) {
        if (!textMemory.SetAs(format)) RaiseError(ClipboardSetFailedMessage);
    } else {
        // Everything that can fail for want of memory happens before the
        // clipboard is emptied, so such a failure leaves it untouched.
        std::vector<SavedFormat> saved = SaveContent(calls);
        if (!calls.Empty()) RaiseError(ClipboardEmptyFailedMessage);
        emptied = true;
        if (!textMemory.SetAs(format)) {
            // Emptied with nothing in its place: what the user had copied
            // goes back.
            RaiseError(Restore(saved) ? ClipboardSetFailedMessage : ClipboardContentLostMessage);
        }
    }
    // Names the code page of the text, so that the texts the system derives
    // from it are right whatever keyboard layout is active.
    localeMemory.SetAs(ClipboardLocaleFormat);
}

}  // namespace brhtml
