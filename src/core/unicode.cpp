#include "core/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/byte_scan.h"
#include "core/utf16.h"

namespace brhtml {

namespace {

constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes of a well-formed UTF-8 sequence that starts at p (p < end), or 0.
// surrogates: whether ED A0-BF (the three-byte forms of U+D800-U+DFFF) count.
std::size_t SequenceLength(const unsigned char* p, const unsigned char* end, bool surrogates) {
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (b >= 0xC2 && b <= 0xDF) return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2])) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0;                  // overlong
        if (b == 0xED && p[1] >= 0xA0 && !surrogates) return 0;  // a surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) return 0;
        if (b == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (b == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Whether p starts a three-byte sequence led by E1-EF (p has three bytes
// left): the form of most kana and kanji, which needs no check beyond its
// two continuation bytes, save ED (a surrogate's lead) where surrogates do
// not count.
bool StartsPlainThreeBytes(const unsigned char* p, bool surrogates) {
    if (p[0] == 0xE0 || (p[0] == 0xED && !surrogates)) return false;
    const unsigned word = p[0] | unsigned{p[1]} << 8 | unsigned{p[2]} << 16;
    return (word & 0xC0C0F0u) == 0x8080E0u;
}

constexpr char16_t Replacement = u'\uFFFD';

using utf16::IsSurrogate;
using utf16::PairAt;

// The code units of UTF-16 text held as bytes of either order.
class ByteUnits {
public:
    ByteUnits(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
    std::size_t size() const { return bytes_.size() / 2; }
    char16_t operator[](std::size_t i) const {
        const unsigned first = Byte(bytes_[2 * i]), second = Byte(bytes_[2 * i + 1]);
        return static_cast<char16_t>(bigEndian_ ? first << 8 | second : second << 8 | first);
    }

private:
    std::string_view bytes_;
    bool bigEndian_;
};

// The UTF-8 of the code units written from o on; returns its end. Each
// unit is read before any byte of its own form is written, and only the
// units of the step that writes them are read ahead of that.
template <class Units>
char* WriteUtf8(const Units& units, bool keepLoneSurrogates, char* o) {
    const std::size_t count = units.size();
    auto put = [&o](unsigned value) { *o++ = static_cast<char>(value); };
    for (std::size_t i = 0; i < count; ++i) {
        char32_t code = units[i];
        if (code < 0x80) {
            if constexpr (std::is_same_v<Units, std::u16string_view>) {
                // The whole ASCII run, this unit included.
                i = byte_scan::NarrowAscii(units, i, o) - 1;
            } else {
                put(static_cast<unsigned>(code));
            }
            continue;
        }
        if (code < 0x800) {
            put(0xC0 | code >> 6);
            put(0x80 | (code & 0x3F));
            continue;
        }
        if (PairAt(units, i, count)) {
            code = utf16::CodePointOf(units[i], units[i + 1]);
            ++i;
            put(0xF0 | code >> 18);
            put(0x80 | (code >> 12 & 0x3F));
            put(0x80 | (code >> 6 & 0x3F));
            put(0x80 | (code & 0x3F));
            continue;
        }
        if (!keepLoneSurrogates && IsSurrogate(units[i])) code = Replacement;
        put(0xE0 | code >> 12);
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return o;
}

// UTF-8 of the code units. keepLoneSurrogates: an unpaired surrogate keeps
// its three-byte form; otherwise it becomes U+FFFD, also three bytes. The
// size is counted first, so the result is allocated once and written front
// to back. extra: bytes that the caller appends afterwards; capacityFor, when
// given, the capacity to reserve for the result's size.
template <class Units>
Text EncodeUtf8(const Units& units, bool keepLoneSurrogates, std::size_t extra,
                std::size_t (*capacityFor)(std::size_t) = nullptr) {
    // An unpaired surrogate takes three bytes either way.
    std::uint64_t size = extra;
    if constexpr (std::is_same_v<Units, std::u16string_view>) {
        size += byte_scan::Wtf8Length(units.data(), units.data() + units.size());
    } else {
        size += utf16::Wtf8Length(units, units.size());
    }
    RequireTextSize(size);

    Text out;
    out.reserve(capacityFor ? capacityFor(static_cast<std::size_t>(size)) : static_cast<std::size_t>(size));
    out.resize(static_cast<std::size_t>(size - extra));
    WriteUtf8(units, keepLoneSurrogates, out.data());
    return out;
}

// The size of the UTF-8 that WriteUtf8 writes for the units, and the most
// its output runs ahead of the units' bytes (2 a unit) at the end of any
// step: how far behind the output the units must start for the conversion
// to write over only units it has read.
struct Utf8Extent {
    std::uint64_t Size = 0;
    std::uint64_t Lead = 0;
};

Utf8Extent Utf8ExtentOf(const ByteUnits& units) {
    const std::size_t count = units.size();
    Utf8Extent extent;
    for (std::size_t i = 0; i < count; ++i) {
        extent.Size += utf16::Wtf8Bytes(units, i, count);
        // Units up to i read: 2 (i + 1) bytes, never more than the output
        // in the first steps of a text of kanji.
        const std::uint64_t read = 2 * (std::uint64_t{i} + 1);
        if (extent.Size > read + extent.Lead) extent.Lead = extent.Size - read;
    }
    return extent;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while ((p = byte_scan::SkipAscii(p, end)) != end) {
        // A run of multi-byte characters, stepped without going back to
        // the block scan for each one.
        while (p != end && *p >= 0x80) {
            // Most characters of such a run take three bytes: tested at once.
            if (end - p >= 3 && StartsPlainThreeBytes(p, false)) {
                p += 3;
                continue;
            }
            const std::size_t length = SequenceLength(p, end, false);
            if (length == 0) return false;
            p += length;
        }
    }
    return true;
}

SourceForm DetectSourceEncoding(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return {SourceEncoding::Utf8, 3};
    if (bytes.starts_with("\xFF\xFE")) return {SourceEncoding::Utf16Le, 2};
    if (bytes.starts_with("\xFE\xFF")) return {SourceEncoding::Utf16Be, 2};
    // ASCII alone is read as ANSI, which it is too.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    if (byte_scan::SkipAscii(p, end) != end && IsUtf8(bytes)) return {SourceEncoding::Utf8, 0};
    return {};
}

Text Utf16ToWtf8(std::u16string_view units, std::size_t (*capacityFor)(std::size_t)) {
    return EncodeUtf8(units, true, 0, capacityFor);
}

void RequireWtf8Size(std::u16string_view units) {
    // No unit takes more than three bytes: counted only near the limit.
    if (units.size() <= static_cast<std::size_t>(MaxTextLength) / 3) return;
    RequireTextSize(static_cast<std::int64_t>(byte_scan::Wtf8Length(units.data(), units.data() + units.size())));
}

Text Utf16ToUtf8(std::u16string_view units) { return EncodeUtf8(units, false, 0); }

Text CutUtf8AtCharacter(const Text& bytes, std::size_t maxBytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const unsigned char* p = begin;
    while (p != end) {
        const std::size_t length = SequenceLength(p, end, true);
        const std::size_t step = length == 0 ? 1 : length;
        if (static_cast<std::size_t>(p - begin) + step > maxBytes) break;
        p += step;
    }
    return bytes.substr(0, static_cast<std::size_t>(p - begin));
}

Text CutToUtf16Units(const Text& bytes, std::size_t maxUnits) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    std::size_t units = 0;
    const unsigned char* p = begin;
    while (p != end) {
        const std::size_t length = SequenceLength(p, end, true);
        const std::size_t taken = length == 4 ? 2 : 1;
        if (units + taken > maxUnits) break;
        units += taken;
        p += length == 0 ? 1 : length;
    }
    return bytes.substr(0, static_cast<std::size_t>(p - begin));
}

// Steps as Wtf8ToUtf16 does, which writes what this counts (core/byte_scan.h
// has the rule).
std::size_t Utf16Length(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t count = 0;
    while (p != end) {
        const unsigned char* ascii = byte_scan::SkipAscii(p, end);
        count += static_cast<std::size_t>(ascii - p);
        for (p = ascii; p != end && *p >= 0x80;) {
            if (end - p >= 3 && StartsPlainThreeBytes(p, true)) {
                count += 1;
                p += 3;
                continue;
            }
            const std::size_t length = SequenceLength(p, end, true);
            count += length == 4 ? 2 : 1;
            p += length == 0 ? 1 : length;
        }
    }
    return count;
}

void Wtf8ToUtf16(std::string_view bytes, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p != end) {
        if (*p < 0x80) {
            p = byte_scan::WidenAscii(p, end, out);
            continue;
        }
        if (end - p >= 3 && StartsPlainThreeBytes(p, true)) {
            *out++ = static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
            continue;
        }
        switch (SequenceLength(p, end, true)) {
        case 0:
            *out++ = Replacement;
            p += 1;
            break;
        case 2:
            *out++ = static_cast<char16_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
            break;
        case 3:
            *out++ = static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
            break;
        default: {
            const auto code =
                static_cast<char32_t>((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
            *out++ = utf16::HighSurrogateOf(code);
            *out++ = utf16::LowSurrogateOf(code);
            p += 4;
        }
        }
    }
}

bool Wtf8ToUtf16Within(std::string_view bytes, char16_t* out, std::size_t capacity) noexcept {
    const std::size_t count = Utf16Length(bytes);
    if (count >= capacity) return false;
    Wtf8ToUtf16(bytes, out);
    out[count] = u'\0';
    return true;
}

std::u16string Wtf8ToUtf16(std::string_view bytes) {
    std::u16string out(Utf16Length(bytes), u'\0');
    Wtf8ToUtf16(bytes, out.data());
    return out;
}

Text Utf16FileToUtf8(std::string_view bytes, bool bigEndian, std::size_t (*capacityFor)(std::size_t)) {
    const bool oddByte = bytes.size() % 2 != 0;
    Text out = EncodeUtf8(ByteUnits(bytes, bigEndian), false, oddByte ? 3 : 0, capacityFor);
    if (oddByte) out += "\xEF\xBF\xBD";  // U+FFFD for the byte without its pair
    return out;
}

Text Utf16FileToUtf8(Text&& text, std::size_t start, bool bigEndian) {
    const std::size_t from = std::min(start, text.size());
    const std::string_view bytes = std::string_view(text).substr(from);
    const bool oddByte = bytes.size() % 2 != 0;
    const std::size_t unitBytes = bytes.size() - (oddByte ? 1 : 0);
    const Utf8Extent extent = Utf8ExtentOf(ByteUnits(bytes.substr(0, unitBytes), bigEndian));
    const std::uint64_t size = extent.Size + (oddByte ? 3 : 0);
    RequireTextSize(size);
    // The units are moved to begin Lead bytes in, and the UTF-8 written
    // from the front over the units already read.
    const auto lead = static_cast<std::size_t>(extent.Lead);  // at most half the units' bytes
    const std::size_t room = std::max(lead + unitBytes, static_cast<std::size_t>(size));
    if (room > text.capacity()) return Utf16FileToUtf8(bytes, bigEndian);
    text.resize(std::max(room, text.size()));
    std::memmove(text.data() + lead, text.data() + from, unitBytes);
    const ByteUnits units(std::string_view(text.data() + lead, unitBytes), bigEndian);
    const char* const end = WriteUtf8(units, false, text.data());
    text.resize(static_cast<std::size_t>(end - text.data()));
    if (oddByte) text += "\xEF\xBF\xBD";
    return std::move(text);
}

Text AsciiWithCharacterReferences(std::u16string_view units) {
    Text out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        std::uint32_t code = u;
        if (PairAt(units, i, units.size())) {
            code = utf16::CodePointOf(u, units[i + 1]);
            ++i;
        } else if (IsSurrogate(u)) {
            code = Replacement;
        }
        out += "&#" + std::to_string(code) + ";";
    }
    return out;
}

}  // namespace brhtml
