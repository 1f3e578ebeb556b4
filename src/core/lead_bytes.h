#pragma once
// The lead-byte set: the byte values that begin a double-byte character in
// the ANSI code page. Learned once at start-up and passed down by value.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>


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
    // The ranges as the system lists them (CPINFO.LeadByte): pairs of first
    // and last byte, ended by a pair of zeros or by the end of the list.
    static LeadByteSet FromRangeList(const unsigned char* pairs, std::size_t count);

    void Add(Range range);
    bool IsLead(unsigned char byte) const noexcept { return lead_[byte]; }
    bool IsLead(char byte) const noexcept { return lead_[static_cast<unsigned char>(byte)]; }

private:
    std::array<bool, 256> lead_{};
};

// Bytes in the character that begins at index i of text, as the system's
// character-advance function steps: a lead byte takes the byte after it
// along, unless the text ends there. Every scan by characters steps with it.
inline std::size_t CharacterLength(std::string_view text, std::size_t i, const LeadByteSet& leadBytes) {
    return leadBytes.IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// The text cut to at most maxBytes bytes, never in the middle of a
// double-byte character.
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes, const LeadByteSet& leadBytes);

}  // namespace brhtml
