// UTF-8 decoding and the fragment cut on any bytes.

#include <string_view>

#include "core/html_fragment.h"
#include "lead_bytes_from.h"
#include "reference.h"

using namespace brhtml;

namespace {

// Strict UTF-8 to UTF-16, or nothing for anything but well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF).
std::optional<std::u16string> StrictDecode(const std::string& bytes) {
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t code;
        if (b < 0x80) { length = 1; code = b; }
        else if (b >= 0xC2 && b <= 0xDF) { length = 2; code = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { length = 3; code = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { length = 4; code = b & 0x07; }
        else return std::nullopt;
        if (i + length > bytes.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (c & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const LeadByteSet lead = fuzz::LeadBytesFrom(input);
    const Text bytes = input.Rest();

    const std::optional<std::u16string> decoded = DecodeUtf8(bytes);
    if (const auto strict = StrictDecode(bytes)) {
        BRHTML_FUZZ_CHECK(decoded.has_value());
        BRHTML_FUZZ_CHECK(*decoded == *strict);
    }

    // The fragment is exactly what stands between the start marker (the
    // unspaced form wherever it stands, else the spaced one) and the first
    // end marker after it.
    std::optional<Text> after;  // everything after the start marker
    if (const Pos p = reference::RefCharAwareFind(StartFragmentMarker, bytes, lead); p > 0)
        after = bytes.substr(static_cast<std::size_t>(p) - 1 + std::string_view(StartFragmentMarker).size());
    else if (const Pos q = reference::RefCharAwareFind(SpacedStartFragmentMarker, bytes, lead); q > 0)
        after = bytes.substr(static_cast<std::size_t>(q) - 1 + std::string_view(SpacedStartFragmentMarker).size());
    std::optional<Text> expected;
    if (after) {
        if (const Pos e = reference::RefCharAwareFind(EndFragmentMarker, *after, lead); e > 0)
            expected = after->substr(0, static_cast<std::size_t>(e) - 1);
    }
    BRHTML_FUZZ_CHECK(ExtractFragment(bytes, lead) == expected);
    return 0;
}
