// The Unicode conversions on any input: every UTF-16 text survives the trip
// through UTF-8 and back, also after the CRs were removed from its UTF-8
// form; the UTF-8 test agrees with a strict decoder; a UTF-16 file always
// gives well-formed UTF-8; comparing a text with code units piece by piece
// agrees with decoding it whole, unless bounded pieces meet a run they
// cannot cut, which may only count as different.

#include <algorithm>

#include "core/decoded_compare.h"
#include "core/unicode.h"
#include "fuzz_check.h"
#include "reference.h"

using namespace brhtml;

namespace {

// A double-byte code page in which a lead byte takes any byte after it.
std::u16string DecodeDoubleBytes(std::string_view text, const LeadByteSet& leadBytes) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto unit = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        if (leadBytes.IsLead(text[i]) && i + 1 < text.size())
            unit = static_cast<char16_t>(unit << 8 | static_cast<unsigned char>(text[++i]));
        out += unit;
    }
    return out;
}

// Whether the text holds limit bytes in a row after none of which a piece
// may end (no ASCII byte that is no lead byte), with a byte after them.
bool HasRunWithoutCut(std::string_view text, const LeadByteSet& leadBytes, std::size_t limit) {
    std::size_t run = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        run = b < 0x80 && !leadBytes.IsLead(b) ? 0 : run + 1;
        if (run >= limit) return true;
    }
    return false;
}

// DecodesTo in small pieces against the whole decoded text, for its own
// units and for units taken from the input; with small pieces of at most
// twice their size, also the same except where a run without a cut is
// longer than that, where it may only say "different".
void CheckDecodesTo(const std::string& bytes, const std::u16string& units, std::size_t pieceSize) {
    const LeadByteSet cp932 = LeadByteSet::Cp932();
    const LeadByteSet none;
    for (const LeadByteSet* leadBytes : {&cp932, &none}) {
        const auto whole = [&](std::string_view text) {
            return leadBytes == &none ? Wtf8ToUtf16(text) : DecodeDoubleBytes(text, *leadBytes);
        };
        const DecodePiece decode = [&](std::string_view piece, char16_t* out) {
            const std::u16string decoded = whole(piece);
            std::copy(decoded.begin(), decoded.end(), out);
            return decoded.size();
        };
        const std::u16string decoded = whole(bytes);
        BRHTML_FUZZ_CHECK(DecodesTo(bytes, decoded, *leadBytes, decode, pieceSize));
        BRHTML_FUZZ_CHECK(DecodesTo(bytes, units, *leadBytes, decode, pieceSize) == (units == decoded));
        if (!decoded.empty()) {
            const std::u16string shorter = decoded.substr(0, decoded.size() - 1);
            BRHTML_FUZZ_CHECK(!DecodesTo(bytes, shorter, *leadBytes, decode, pieceSize));
        }

        const std::size_t limit = 2 * pieceSize;
        std::size_t largest = 0;
        const DecodePiece bounded = [&](std::string_view piece, char16_t* out) {
            // The one question whether ASCII stays ASCII has 128 bytes.
            if (std::any_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                largest = std::max(largest, piece.size());
            return decode(piece, out);
        };
        const bool cuttable = !HasRunWithoutCut(bytes, *leadBytes, limit);
        for (const std::u16string* candidate : {&decoded, &units}) {
            const bool same = DecodesTo(bytes, *candidate, *leadBytes, bounded, pieceSize, limit);
            BRHTML_FUZZ_CHECK(cuttable ? same == (*candidate == decoded) : !same || *candidate == decoded);
        }
        BRHTML_FUZZ_CHECK(largest <= limit);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The input's bytes in pairs as UTF-16 code units.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const Text wtf8 = Utf16ToWtf8(units);
    BRHTML_FUZZ_CHECK(Wtf8ToUtf16(wtf8) == units);

    BRHTML_FUZZ_CHECK(Wtf8ToUtf16(reference::RefWithoutCr(wtf8)) == reference::RefWithoutCr(units));

    const auto strict = reference::RefStrictUtf8(bytes);
    BRHTML_FUZZ_CHECK(IsUtf8(bytes) == strict.has_value());
    // Well-formed UTF-8 is its own WTF-8.
    if (strict) BRHTML_FUZZ_CHECK(Wtf8ToUtf16(bytes) == *strict);

    for (bool bigEndian : {false, true}) {
        const Text utf8 = Utf16FileToUtf8(bytes, bigEndian);
        BRHTML_FUZZ_CHECK(IsUtf8(utf8));
        if (!bigEndian && size % 2 == 0 && IsUtf8(wtf8)) BRHTML_FUZZ_CHECK(utf8 == wtf8);
        // In its own memory, behind a mark, the same bytes.
        Text roomy;
        roomy.reserve(Utf16FileToUtf8Room(size + 2));
        roomy.assign("\xFF\xFE");
        roomy += bytes;
        BRHTML_FUZZ_CHECK(Utf16FileToUtf8(std::move(roomy), 2, bigEndian) == utf8);
    }

    CheckDecodesTo(bytes, units, size == 0 ? 1 : data[0] % 16 + 1);
    return 0;
}
