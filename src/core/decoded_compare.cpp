#include "core/decoded_compare.h"

#include <algorithm>
#include <memory>

#include "core/byte_scan.h"

namespace brhtml {

namespace {

// Whether a piece may end right before index k: after an ASCII byte that is
// no lead byte. Such a byte begins no character of two bytes (nor of more in
// UTF-8), so whether it stands alone or ends a pair, a character ends with it.
bool CutsBefore(std::string_view text, std::size_t k, const LeadByteSet& leadBytes) {
    const auto last = static_cast<unsigned char>(text[k - 1]);
    return last < 0x80 && !leadBytes.IsLead(last);
}

// The end of the piece that starts at from: about size bytes on, at a cut,
// looking back half a piece, then on up to limit bytes from its start, then
// back to its start; 0 when no cut lies within limit bytes before the
// text's end.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t size, std::size_t limit,
                     const LeadByteSet& leadBytes) {
    if (text.size() - from <= size) return text.size();
    const std::size_t target = from + size;
    for (std::size_t k = target; k > from + size / 2; --k)
        if (CutsBefore(text, k, leadBytes)) return k;
    if (text.size() - from <= limit) {
        for (std::size_t k = target + 1; k < text.size(); ++k)
            if (CutsBefore(text, k, leadBytes)) return k;
        return text.size();
    }
    for (std::size_t k = target + 1; k <= from + limit; ++k)
        if (CutsBefore(text, k, leadBytes)) return k;
    for (std::size_t k = from + size / 2; k > from; --k)
        if (CutsBefore(text, k, leadBytes)) return k;
    return 0;
}

// Whether decode gives every ASCII byte as the code unit of the same value.
bool KeepsAscii(const DecodePiece& decode) {
    char ascii[0x80];
    char16_t units[0x80];
    for (std::size_t i = 0; i < 0x80; ++i) ascii[i] = static_cast<char>(i);
    if (decode(std::string_view(ascii, sizeof ascii), units) != 0x80) return false;
    for (std::size_t i = 0; i < 0x80; ++i)
        if (units[i] != i) return false;
    return true;
}

}  // namespace

bool DecodesTo(std::string_view text, std::u16string_view units, const LeadByteSet& leadBytes,
               const DecodePiece& decode, std::size_t pieceSize, std::size_t pieceLimit) {
    if (text.empty()) return units.empty();
    // Decoded units never outnumber the bytes.
    if (units.size() > text.size()) return false;
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    pieceLimit = std::max(pieceLimit, pieceSize);
    const bool keepsAscii = KeepsAscii(decode);
    std::size_t capacity = 0;
    std::unique_ptr<char16_t[]> buffer;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const char16_t* u = units.data();
    const char16_t* const uEnd = u + units.size();
    std::size_t at = 0;
    while (at < text.size()) {
        if (keepsAscii) {
            at = static_cast<std::size_t>(byte_scan::MatchAscii(bytes + at, bytes + text.size(), u, uEnd) - bytes);
            if (at == text.size()) break;
            // An ASCII byte here is a character of its own, which is not the
            // next unit.
            if (bytes[at] < 0x80) return false;
        }
        const std::size_t end = PieceEnd(text, at, pieceSize, pieceLimit, leadBytes);
        // Rather a different text than a buffer as large as the text.
        if (end == 0) return false;
        const std::size_t length = end - at;
        if (length > capacity) {
            capacity = std::max(length, pieceSize);
            buffer = std::make_unique<char16_t[]>(capacity);
        }
        const std::size_t count = decode(text.substr(at, length), buffer.get());
        if (count > static_cast<std::size_t>(uEnd - u) || !std::equal(buffer.get(), buffer.get() + count, u))
            return false;
        u += count;
        at = end;
    }
    return u == uEnd;
}

}  // namespace brhtml
