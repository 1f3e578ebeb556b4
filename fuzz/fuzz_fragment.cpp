// UTF-8 decoding and the fragment cut on any bytes.

#include <string_view>

#include "core/html_fragment.h"
#include "lead_bytes_from.h"
#include "reference.h"

using namespace brhtml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const LeadByteSet lead = fuzz::LeadBytesFrom(input);
    const Text bytes = input.Rest();

    const std::optional<std::u16string> decoded = DecodeUtf8(bytes);
    if (const auto strict = reference::RefStrictUtf8(bytes)) {
        BRHTML_FUZZ_CHECK(decoded.has_value());
        BRHTML_FUZZ_CHECK(*decoded == *strict);
    }

    // The fragment is exactly what stands between the start marker (the
    // unspaced form wherever it stands, else the spaced one) and the first
    // end marker after it.
    auto refCut = [](const Text& text, const LeadByteSet& leadBytes) -> std::optional<Text> {
        std::optional<Text> after;  // everything after the start marker
        if (const Pos p = reference::RefCharAwareFind(StartFragmentMarker, text, leadBytes); p > 0)
            after = text.substr(static_cast<std::size_t>(p) - 1 + std::string_view(StartFragmentMarker).size());
        else if (const Pos q = reference::RefCharAwareFind(SpacedStartFragmentMarker, text, leadBytes); q > 0)
            after = text.substr(static_cast<std::size_t>(q) - 1 + std::string_view(SpacedStartFragmentMarker).size());
        if (!after) return std::nullopt;
        if (const Pos e = reference::RefCharAwareFind(EndFragmentMarker, *after, leadBytes); e > 0)
            return after->substr(0, static_cast<std::size_t>(e) - 1);
        return std::nullopt;
    };
    BRHTML_FUZZ_CHECK(ExtractFragment(bytes, lead) == refCut(bytes, lead));

    // The bytes as the memory of "HTML Format" data: a fragment never holds
    // a NUL, and strict UTF-8 before the first NUL that holds one gives
    // exactly it.
    const std::optional<std::u16string> fromMemory = FragmentOfHtmlData(bytes);
    if (fromMemory) BRHTML_FUZZ_CHECK(fromMemory->find(u'\0') == std::u16string::npos);
    const Text beforeNul = bytes.substr(0, bytes.find('\0'));
    if (reference::RefStrictUtf8(beforeNul)) {
        if (const std::optional<Text> cut = refCut(beforeNul, LeadByteSet())) {
            BRHTML_FUZZ_CHECK(fromMemory.has_value());
            BRHTML_FUZZ_CHECK(*fromMemory == *reference::RefStrictUtf8(*cut));
        }
    }
    return 0;
}
