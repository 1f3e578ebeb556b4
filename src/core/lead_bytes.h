#pragma once
// The lead-byte set: the byte values that begin a double-byte character in
// the ANSI code page. Learned once at start-up and passed down by value.

#include <array>
#include <initializer_list>

namespace brhtml {

class LeadByteSet {
public:
    struct Range {
        unsigned char First;
        unsigned char Last;
    };

    // The empty set of a single-byte code page.
    LeadByteSet() = default;
    // The union of the inclusive ranges.
    explicit LeadByteSet(std::initializer_list<Range> ranges);

    // 0x81-0x9F and 0xE0-0xFC.
    static LeadByteSet Cp932();

    void Add(Range range);
    bool IsLead(unsigned char byte) const noexcept { return lead_[byte]; }
    bool IsLead(char byte) const noexcept { return lead_[static_cast<unsigned char>(byte)]; }

private:
    std::array<bool, 256> lead_{};
};

}  // namespace brhtml
