#pragma once
// The rule of the character-aware search, candidate by candidate: the first
// match before the text's first NUL that does not start on the second byte of
// a double-byte character (an odd count of lead bytes right before it).

#include <algorithm>

#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml::fuzz {

inline Pos ReferenceFind(const Text& pattern, const Text& text, const LeadByteSet& lead) {
    if (pattern.empty() || text.empty()) return 0;
    const std::size_t limit = std::min(text.find('\0'), text.size());
    for (std::size_t i = 0; i + pattern.size() <= limit; ++i) {
        if (text.compare(i, pattern.size(), pattern) != 0) continue;
        std::size_t leads = 0;
        while (leads < i && lead.IsLead(text[i - 1 - leads])) ++leads;
        if (leads % 2 == 0) return static_cast<Pos>(i + 1);
    }
    return 0;
}

}  // namespace brhtml::fuzz
