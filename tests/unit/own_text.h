#pragma once
// The program's own texts (code page 932 once compiled) as other readers
// hold them, by the C library's converter, which maps code page 932 as
// Windows does. Native builds only: the cross build has no such converter.

#ifndef _WIN32
#include <iconv.h>

#include <optional>
#include <string>

namespace brhtml::test {

// The bytes converted from code page 932 into the named encoding; nothing
// when a byte is no character of it.
inline std::optional<std::string> FromCp932(const std::string& bytes, const char* to) {
    const iconv_t converter = iconv_open(to, "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = bytes;
    std::string out(bytes.size() * 4 + 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

inline std::optional<std::string> OwnTextInUtf8(const std::string& bytes) { return FromCp932(bytes, "UTF-8"); }

inline std::optional<std::u16string> OwnTextInUtf16(const std::string& bytes) {
    const std::optional<std::string> le = FromCp932(bytes, "UTF-16LE");
    if (!le) return std::nullopt;
    std::u16string units(le->size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>((*le)[2 * i]) |
                                         static_cast<unsigned char>((*le)[2 * i + 1]) << 8);
    return units;
}

}  // namespace brhtml::test
#endif
