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

// UTF-16 code units in hex, followed by the text they spell in UTF-8
// between quotes (an unpaired surrogate and a control character as \uXXXX),
// so that a mismatch of Unicode texts reads as code units and as text.
template <class Char>
std::string Units(std::basic_string_view<Char> units) {
    static_assert(sizeof(Char) == 2);
    std::string out, text;
    auto append = [&text](unsigned code) {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto c = static_cast<unsigned>(units[i]);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", c);
        out += buf;
        const bool high = c >= 0xD800 && c < 0xDC00;
        const bool pairs = high && i + 1 < units.size() && static_cast<unsigned>(units[i + 1]) >= 0xDC00 &&
                           static_cast<unsigned>(units[i + 1]) < 0xE000;
        if (pairs) {
            const auto low = static_cast<unsigned>(units[i + 1]);
            std::snprintf(buf, sizeof buf, "%04X ", low);
            out += buf;
            append(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else if ((c >= 0xD800 && c < 0xE000) || c < 0x20 || c == 0x7F || c == '\\') {
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            text += buf;
        } else {
            append(c);
        }
    }
    return out + "\"" + text + "\"";
}

inline std::string Units(std::u16string_view units) { return Units<char16_t>(units); }
#ifdef _WIN32
inline std::string Units(std::wstring_view units) { return Units<wchar_t>(units); }
#endif

}  // namespace brhtml::test
