/*
 * Fills the lead-byte table from ranges and uses it to shorten texts on character boundaries.
 */
#include "core/lead_bytes.h"

namespace brhtml {

LeadByteSet::LeadByteSet(std::initializer_list<Range> ranges) {
    for (Range range : ranges) Add(range);
}

LeadByteSet LeadByteSet::Cp932() { return LeadByteSet{{0x81, 0x9F}, {0xE0, 0xFC}}; }

LeadByteSet LeadByteSet::FromRangeList(const unsigned char* pairs, std::size_t count) {
    LeadByteSet leadBytes;
    // A last byte without a partner is ignored.
    for (std::size_t i = 0; i + 1 < count && (pairs[i] != 0 || pairs[i + 1] != 0); i += 2)
        leadBytes.Add({pairs[i], pairs[i + 1]});
    return leadBytes;
}

void LeadByteSet::Add(Range range) {
    // The counter is wider than a byte, or a Last of 0xFF would never end the loop.
    for (unsigned byte = range.First; byte <= range.Last; ++byte) lead_[byte] = true;
}

std::string CutAtCharacter(const std::string& text, std::size_t maxBytes, const LeadByteSet& leadBytes) {
    std::size_t cut = 0;
    for (std::size_t i = 0, length; i < text.size(); i += length) {
        length = CharacterLength(text, i, leadBytes);
        // Bytes 41 82 A0 cut to 2 keep only 41.
        if (i + length > maxBytes) break;
        cut = i + length;
    }
    return text.substr(0, cut);
}

}  // namespace brhtml
