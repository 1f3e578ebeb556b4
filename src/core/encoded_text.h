#pragma once
// Bytes and the form they are in: a text the program works on, a path, a
// piece of a text the user reads. The form decides how the bytes are
// stepped character by character and how the platform shows them, so the
// two always travel together.

#include <cstdint>
#include <string>
#include <utility>

#include "core/lead_bytes.h"

namespace brhtml {

// As in text.h, which includes this header through errors.h.
using Text = std::string;

enum class TextForm : std::uint8_t {
    Own,   // the program's own texts: code page 932
    Ansi,  // the ANSI code page of the system
    Utf8,  // UTF-8 that keeps unpaired surrogates (Utf16ToWtf8)
};

struct EncodedText {
    EncodedText() = default;
    EncodedText(Text bytes, TextForm form = TextForm::Ansi) : Bytes(std::move(bytes)), Form(form) {}  // NOLINT
    EncodedText(const char* bytes) : Bytes(bytes) {}  // NOLINT: an ANSI literal

    bool IsUnicode() const { return Form == TextForm::Utf8; }

    // The lead bytes by which the text is stepped: the ANSI code page's
    // (given) for its texts, code page 932's for the program's own, none
    // for UTF-8, in which no byte of a multi-byte character is ASCII, so
    // every search for ASCII stays exact without them.
    const LeadByteSet& LeadBytes(const LeadByteSet& ansiLeadBytes) const;

    // Other bytes in the same form: a part of this text, or one made from it.
    EncodedText WithBytes(Text bytes) const { return {std::move(bytes), Form}; }

    bool operator==(const EncodedText&) const = default;

    Text Bytes;
    TextForm Form = TextForm::Ansi;
};

// A path as it is handed to the file functions: in the ANSI code page, or in
// UTF-8 when the ANSI code page lacks one of its characters.
using FilePath = EncodedText;

}  // namespace brhtml
