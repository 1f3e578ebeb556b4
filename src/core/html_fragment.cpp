#include "core/html_fragment.h"

#include <algorithm>
#include <cstdint>

#include "core/br_conv.h"
#include "core/byte_scan.h"
#include "core/unicode.h"
#include "core/utf16.h"

namespace brhtml {

std::optional<std::u16string> DecodeUtf8(std::string_view data) {
    std::u16string codes;
    // A sequence never gives more codes than it has bytes, so this is enough for the whole result.
    codes.reserve(data.size());
    const std::size_t size = data.size();
    // Through unsigned char first: a signed char E3 would widen to FFFFFFE3 and fail the range
    // tests.
    auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
    // The low six bits of the continuation byte at i, or nothing.
    auto continuation = [&](std::size_t i) -> std::optional<std::uint32_t> {
        // The bounds test makes a sequence cut off by the end of the data fail like a wrong byte.
        if (i >= size || (byteAt(i) & 0xC0) != 0x80) return std::nullopt;
        return byteAt(i) & 0x3F;
    };

    for (std::size_t i = 0; i < size;) {
        const std::uint32_t first = byteAt(i);
        if (first < 0x80) {
            codes += static_cast<char16_t>(first);
            i += 1;
        } else if (first >= 0xF0 && first <= 0xF7) {
            const auto b2 = continuation(i + 1), b3 = continuation(i + 2), b4 = continuation(i + 3);
            if (!b2 || !b3 || !b4) return std::nullopt;
            // F0 9F 98 80 gives 1F000 + 600 = U+1F600, stored as D83D DE00.
            const std::uint32_t code = (first & 0x07) << 18 | *b2 << 12 | *b3 << 6 | *b4;
            if (code > 0x10FFFF) {
                codes += u'\uFFFD';
            } else if (code >= 0x10000) {
                codes += utf16::HighSurrogateOf(code);
                codes += utf16::LowSurrogateOf(code);
            } else {
                codes += static_cast<char16_t>(code);  // an overlong form
            }
            i += 4;
        } else if (first & 0x20) {
            const auto b2 = continuation(i + 1), b3 = continuation(i + 2);
            if (!b2 || !b3) return std::nullopt;
            // E3 81 82 gives 3000 + 40 + 2 = U+3042. A surrogate such as ED A0 80 passes through
            // as D800.
            codes += static_cast<char16_t>((first & 0x0F) << 12 | *b2 << 6 | *b3);
            i += 3;
        } else {
            const auto b2 = continuation(i + 1);
            if (!b2) return std::nullopt;
            codes += static_cast<char16_t>((first & 0x1F) << 6 | *b2);
            i += 2;
        }
    }
    return codes;
}

std::optional<Text> ExtractFragment(const Text& html, const LeadByteSet& leadBytes) {
    // CharAwareFind gives the 1-based position of the first match, 0 for
    // none; the cuts count from 0.
    std::string_view marker = StartFragmentMarker;
    Pos start = br_conv::CharAwareFind(StartFragmentMarker, html, leadBytes);
    if (start == 0) {
        marker = SpacedStartFragmentMarker;
        start = br_conv::CharAwareFind(SpacedStartFragmentMarker, html, leadBytes);
    }
    if (start == 0) return std::nullopt;
    const std::size_t afterMarker = static_cast<std::size_t>(start) - 1 + marker.size();
    const Text after = afterMarker < html.size() ? html.substr(afterMarker) : Text();
    const Pos end = br_conv::CharAwareFind(EndFragmentMarker, after, leadBytes);
    if (end == 0) return std::nullopt;
    return after.substr(0, static_cast<std::size_t>(end) - 1);
}

namespace {

// The fragment of data read as far as it is to be read. The markers are
// searched only up to a NUL, as every text search is: data read across NULs
// has them dropped before.
std::optional<std::u16string> FragmentOf(std::string_view data, bool acrossNuls) {
    RequireTextSize(data.size());
    std::optional<std::u16string> codes = DecodeUtf8(data);
    if (!codes) return std::nullopt;
    if (acrossNuls) codes->erase(std::remove(codes->begin(), codes->end(), u'\0'), codes->end());
    // No byte of a UTF-8 multi-byte character is ASCII: the markers are
    // found without lead bytes.
    const std::optional<Text> fragment = ExtractFragment(Utf16ToWtf8(*codes), LeadByteSet());
    if (!fragment) return std::nullopt;
    return Wtf8ToUtf16(*fragment);
}

}  // namespace

std::optional<std::u16string> FragmentOfHtmlData(std::string_view memory) {
    const std::size_t nul = byte_scan::BeforeNul(memory).size();
    // A fragment cut before the first NUL holds none: both markers stand
    // before it.
    if (std::optional<std::u16string> fragment = FragmentOf(memory.substr(0, nul), false)) return fragment;
    if (nul == memory.size()) return std::nullopt;
    const std::size_t lastEnd = memory.rfind(EndFragmentMarker);
    if (lastEnd == std::string_view::npos || lastEnd < nul) return std::nullopt;
    return FragmentOf(memory.substr(0, lastEnd + sizeof EndFragmentMarker - 1), true);
}

}  // namespace brhtml
