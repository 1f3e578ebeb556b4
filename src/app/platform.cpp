#include "app/platform.h"

#include "core/unicode.h"

namespace brhtml {

EncodedText AnsiIfExact(std::u16string_view units, CodePage& ansi) {
    if (std::optional<Text> bytes = ansi.FromUtf16Exactly(std::u16string(units))) return {std::move(*bytes), TextForm::Ansi};
    return {Utf16ToWtf8(units), TextForm::Utf8};
}

}  // namespace brhtml
