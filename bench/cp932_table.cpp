/*
 * The constructor asks iconv about every single byte and every pair that opens with a lead byte;
 * Decode then only reads the stored answers. Both test the same lead-byte set, so Decode never
 * looks up a row that was not filled.
 */
#include "cp932_table.h"

#include <iconv.h>

#include <stdexcept>

namespace brhtml::bench {

namespace {

constexpr char16_t DefaultCharacter = u'\x30FB';

// One character of code page 932 as a UTF-16 unit, or the default.
char16_t Convert(iconv_t cd, const char* bytes, std::size_t size) {
    char16_t unit = DefaultCharacter;
    char* in = const_cast<char*>(bytes);
    char* out = reinterpret_cast<char*>(&unit);
    std::size_t inLeft = size, outLeft = sizeof unit;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Success means all the input became exactly one unit. A lead byte alone fails as incomplete
    // and yields the default.
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 || outLeft != 0)
        return DefaultCharacter;
    return unit;
}

}  // namespace

Cp932Table::Cp932Table() : pairs_(256 * 256, DefaultCharacter) {
    // UTF-16LE writes no byte order mark, which would use up the one unit Convert has room for.
    const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        single_[b] = Convert(cd, &byte, 1);
        if (!leadBytes_.IsLead(byte)) continue;
        for (unsigned t = 0; t < 256; ++t) {
            const char pair[2] = {byte, static_cast<char>(t)};
            pairs_[b << 8 | t] = Convert(cd, pair, 2);
        }
    }
    iconv_close(cd);
}

std::size_t Cp932Table::Decode(std::string_view bytes, char16_t* out) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* const start = out;
    while (p != end) {
        // A lead byte at the very end has no partner to read and goes through single_. So 41 82 A0
        // 82 (hex) gives U+0041, U+3042 and U+30FB, and the result is 3.
        if (leadBytes_.IsLead(*p) && end - p >= 2) {
            *out++ = pairs_[static_cast<std::size_t>(p[0]) << 8 | p[1]];
            p += 2;
        } else {
            *out++ = single_[*p++];
        }
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace brhtml::bench
