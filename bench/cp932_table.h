#pragma once
// Code page 932 decoded as the system's converter does it: one table lookup
// per character, the table made once from the C library's converter. It
// stands in for MultiByteToWideChar, which the benchmarks cannot call, and
// does not overstate it: on the benchmarks' 64 MiB Japanese text it takes
// about 32 ms, Wine 8's MultiByteToWideChar(932) about 49 ms on the same
// bytes, whole or in the comparison's 64 KiB pieces.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/lead_bytes.h"

namespace brhtml::bench {

class Cp932Table {
public:
    Cp932Table();

    // Decodes the bytes into out, a unit per character (at most one per
    // byte); a lead byte takes the byte after it along. A character the
    // code page lacks is U+30FB, its default.
    std::size_t Decode(std::string_view bytes, char16_t* out) const;

    const LeadByteSet& LeadBytes() const { return leadBytes_; }

private:
    LeadByteSet leadBytes_ = LeadByteSet::Cp932();
    std::array<char16_t, 256> single_{};
    std::vector<char16_t> pairs_;  // 256 by 256, by lead byte and second byte
};

}  // namespace brhtml::bench
