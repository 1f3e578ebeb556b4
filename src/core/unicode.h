#pragma once
// Unicode texts beside the ANSI ones: telling a UTF-8 or UTF-16 source from
// an ANSI one, and conversions between UTF-16 and UTF-8.
//
// A UTF-8 text is handled with the empty lead-byte set: no byte of a UTF-8
// multi-byte character is ASCII, so every search, escape and URL scan of
// br_conv stays exact on it.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/text.h"

namespace brhtml {

// Whether the bytes are well-formed UTF-8 throughout: no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut short. True for ASCII.
bool IsUtf8(std::string_view bytes);

enum class SourceEncoding {
    Ansi,  // the ANSI code page: the bytes are taken as they are
    Utf8,
    Utf16Le,
    Utf16Be,
};

struct SourceForm {
    SourceEncoding Encoding = SourceEncoding::Ansi;
    std::size_t BomLength = 0;  // bytes of the byte-order mark, dropped from the text
};

// How a file's bytes are to be read: UTF-8 when they start with EF BB BF, or
// when they are well-formed UTF-8 and hold a byte of 0x80 or above; UTF-16
// when they start with FF FE (little-endian) or FE FF (big-endian); ANSI
// otherwise, ASCII included.
SourceForm DetectSourceEncoding(std::string_view bytes);

// UTF-16 as UTF-8, in which an unpaired surrogate keeps its own three-byte
// form (WTF-8), so that Wtf8ToUtf16 gives back every UTF-16 text unchanged.
// ERangeError when the result would be longer than a text can be.
// capacityFor, when given, gives the result's capacity for its size, so that
// a text to be converted further can be given room to do it in place.
Text Utf16ToWtf8(std::u16string_view units, std::size_t (*capacityFor)(std::size_t size) = nullptr);

// ERangeError when Utf16ToWtf8 would raise it: the UTF-16 text is held to
// the size of its WTF-8 form, as the text it stands for.
void RequireWtf8Size(std::u16string_view units);

// UTF-16 as well-formed UTF-8: an unpaired surrogate becomes U+FFFD.
Text Utf16ToUtf8(std::u16string_view units);

// The UTF-8 text cut, at a character, to at most maxBytes bytes.
Text CutUtf8AtCharacter(const Text& bytes, std::size_t maxBytes);

// The UTF-8 text cut, at a character, to at most maxUnits UTF-16 code units.
Text CutToUtf16Units(const Text& bytes, std::size_t maxUnits);

// The inverse of Utf16ToWtf8; also exact on such a text after ASCII bytes
// were inserted or removed. A byte that begins no well-formed sequence
// becomes U+FFFD.
std::u16string Wtf8ToUtf16(std::string_view bytes);

// The same into memory of the caller's, which holds Utf16Length(bytes) code
// units, so that a large text can go straight into the memory it is handed
// over in.
std::size_t Utf16Length(std::string_view bytes);
void Wtf8ToUtf16(std::string_view bytes, char16_t* out);

// The same followed by a NUL in the caller's capacity code units, taking no
// memory of its own, for code that must not fail (a destructor's); false,
// and nothing written, when the units and their NUL do not fit.
bool Wtf8ToUtf16Within(std::string_view bytes, char16_t* out, std::size_t capacity) noexcept;

// The bytes of a UTF-16 file (without its byte-order mark) as UTF-8. An
// unpaired surrogate and an odd last byte become U+FFFD: a page cannot hold
// them. ERangeError when the result would be longer than a text can be.
// capacityFor as for Utf16ToWtf8.
Text Utf16FileToUtf8(std::string_view bytes, bool bigEndian, std::size_t (*capacityFor)(std::size_t size) = nullptr);
// The same for a file's bytes held in a text from start on (after the
// byte-order mark), written in the text's own memory when its capacity
// holds Utf16FileToUtf8Room of the bytes' count, so that a large file is
// never held beside its UTF-8; in a new text otherwise.
Text Utf16FileToUtf8(Text&& text, std::size_t start, bool bigEndian);

// The room the conversion above may need for count bytes of UTF-16: every
// unit becomes at most three bytes, and an odd last byte three.
constexpr std::size_t Utf16FileToUtf8Room(std::size_t count) { return count + count / 2 + 3; }

// The text in ASCII, which reads the same in every ASCII-based encoding a
// page may declare: each other character as a decimal character reference
// (U+30E1 as "&#12513;"), an unpaired surrogate as that of U+FFFD, which a
// page cannot hold otherwise.
Text AsciiWithCharacterReferences(std::u16string_view units);

}  // namespace brhtml
