#pragma once
// Byte strings shown in test output.

#include <cstdio>
#include <string>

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

}  // namespace brhtml::test
