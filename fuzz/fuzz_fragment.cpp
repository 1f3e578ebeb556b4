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
