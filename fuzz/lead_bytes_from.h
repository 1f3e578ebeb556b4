#pragma once
// A lead-byte set chosen by the input: code page 932's, none, or one made of
// the input's next bytes.

#include "core/lead_bytes.h"
#include "fuzz_check.h"


namespace brhtml::fuzz {

inline LeadByteSet LeadBytesFrom(Input& input) {
    switch (input.Byte() % 3) {
    case 0:
        return LeadByteSet::Cp932();
    case 1:
        return LeadByteSet();
    default: {
        LeadByteSet set;
        for (int i = input.Byte() % 4; i > 0; --i) {
            const std::uint8_t first = input.Byte() | 0x80, last = input.Byte() | 0x80;
            if (first <= last) set.Add({first, last});
        }
        return set;
    }
    }
}

}  // namespace brhtml::fuzz
