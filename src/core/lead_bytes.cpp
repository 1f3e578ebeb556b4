#include "core/lead_bytes.h"

namespace brhtml {

LeadByteSet::LeadByteSet(std::initializer_list<Range> ranges) {
    for (Range range : ranges) Add(range);
}

LeadByteSet LeadByteSet::Cp932() { return LeadByteSet{{0x81, 0x9F}, {0xE0, 0xFC}}; }

void LeadByteSet::Add(Range range) {
    for (unsigned byte = range.First; byte <= range.Last; ++byte) lead_[byte] = true;
}

}  // namespace brhtml
