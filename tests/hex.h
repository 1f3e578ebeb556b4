#pragma once
// Byte strings shown in test output.

#include <cstdio>
#include <string>
#include <string_view>

// Katakana SO in code page 932: its second byte is a backslash (0x5C).
#define SO "\x83\x5C"

namespace brhtml::test {

// The bytes as printable ASCII, every other byte as \xNN, so that a mismatch
// in a double-byte row reads as bytes rather than as mojibake.
inline std::string Hex(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return out;
}

// UTF-16 code units in hex, so that a mismatch of Unicode texts reads as
// code units.
template <class Char>
std::string Units(std::basic_string_view<Char> units) {
    static_assert(sizeof(Char) == 2);
    std::string out;
    for (Char c : units) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

inline std::string Units(std::u16string_view units) { return Units<char16_t>(units); }
#ifdef _WIN32
inline std::string Units(std::wstring_view units) { return Units<wchar_t>(units); }
#endif

}  // namespace brhtml::test
