#include "app/clipboard_write.h"

#include <algorithm>
#include <utility>

#include "app/messages.h"
#include "app/platform.h"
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

// The text formats and the locale: the system derives those missing from
// any one of the texts.
bool IsTextFamily(unsigned format) {
    return format == ClipboardTextFormat || format == ClipboardOemTextFormat || format == ClipboardUnicodeTextFormat ||
           format == ClipboardLocaleFormat;
}

// Copies of the data the run read, in the clipboard's order, so that they
// go back in it.
std::vector<SavedFormat> SaveWhatWasRead(ClipboardCalls& calls, const std::vector<unsigned>& formats) {
    std::vector<SavedFormat> saved;
    for (const unsigned format : formats) {
        if (!calls.WasRead(format)) continue;
        // Owned before anything else can raise.
        OwnedMemory copy(calls, calls.CopyOfRead(format));
        saved.push_back({format, std::move(copy)});
    }
    return saved;
}

// Puts the saved data back on the emptied clipboard; the formats of before
// that are not there again. Once a text is back, the system makes the other
// text formats and the locale from it.
std::vector<unsigned> Restore(std::vector<SavedFormat>& saved, const std::vector<unsigned>& before) {
    std::vector<unsigned> back;
    for (SavedFormat& item : saved)
        if (item.Data.SetAs(item.Format)) back.push_back(item.Format);
    const bool textBack = std::any_of(back.begin(), back.end(), IsTextFamily);
    std::vector<unsigned> lost;
    for (const unsigned format : before) {
        const bool isBack = std::find(back.begin(), back.end(), format) != back.end();
        if (!isBack && !(textBack && IsTextFamily(format))) lost.push_back(format);
    }
    return lost;
}

// What a predefined format holds, as the report names it; nullptr for one
// it does not know.
const char* PredefinedName(unsigned format) {
    if (IsTextFamily(format)) return ClipboardTextDataName;
    switch (format) {
    case ClipboardBitmapFormat:
    case ClipboardDibFormat:
    case ClipboardPaletteFormat:
    case ClipboardDibV5Format:
        return ClipboardPictureDataName;
    case ClipboardMetafileFormat:
    case ClipboardEnhancedMetafileFormat:
        return ClipboardDrawingDataName;
    case ClipboardFileListFormat:
        return ClipboardFileListDataName;
    default:
        return nullptr;
    }
}

bool IsPrintableAscii(const Text& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

std::vector<Text> LostDataNames(ClipboardCalls& calls, const std::vector<unsigned>& lost) {
    std::vector<Text> names;
    for (const unsigned format : lost) {
        Text name = calls.FormatName(format);
        if (!IsPrintableAscii(name)) {
            const char* predefined = name.empty() ? PredefinedName(format) : nullptr;
            name = predefined != nullptr ? Text(predefined) : ClipboardFormatNumberName(format);
        }
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

void ReplaceClipboardContent(ClipboardCalls& calls, unsigned format, ClipboardCalls::Memory text,
                             ClipboardCalls::Memory locale, bool& emptied) {
    OwnedMemory textMemory(calls, text);
    OwnedMemory localeMemory(calls, locale);
    if (emptied) {
        if (!textMemory.SetAs(format)) RaiseError(ClipboardNotSetMessage);
    } else {
        // Everything that can fail for want of memory happens before the
        // clipboard is emptied, so such a failure leaves it untouched. Data
        // the run did not read is not copied: asking for it would make the
        // program that copied it render it, which may take seconds a format,
        // or forever.
        const std::vector<unsigned> before = calls.Formats();
        std::vector<SavedFormat> saved = SaveWhatWasRead(calls, before);
        if (!calls.Empty()) RaiseError(ClipboardEmptyFailedMessage);
        emptied = true;
        if (!textMemory.SetAs(format)) {
            // Emptied with nothing in its place: what the run read goes back.
            const std::vector<unsigned> lost = Restore(saved, before);
            if (lost.empty()) RaiseError(ClipboardSetFailedMessage);
            RaiseError(ClipboardDataLostMessage(LostDataNames(calls, lost)));
        }
    }
    // Names the code page of the text, so that the texts the system derives
    // from it are right whatever keyboard layout is active.
    localeMemory.SetAs(ClipboardLocaleFormat);
}

}  // namespace brhtml
