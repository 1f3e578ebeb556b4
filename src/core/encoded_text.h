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

// A text: a byte string in the ANSI code page, of any byte values, NUL
// included (text.h gives its positions).
using Text = std::string;

enum class TextForm : std::uint8_t {
    Own,   // the program's own texts: code page 932
    Ansi,  // the ANSI code page of the system
    Utf8,  // UTF-8 that keeps unpaired surrogates (Utf16ToWtf8)
};

// The lead bytes of a form (Encoded::LeadBytes).
const LeadByteSet& LeadBytesOfForm(TextForm form, const LeadByteSet& ansiLeadBytes);

// Bytes with their form. Tag keeps texts and paths apart: each is a type of
// its own, and a text becomes a path only where the code says so (AsPath).
template <class Tag>
struct Encoded {
    Encoded() = default;
    Encoded(Text bytes, TextForm form = TextForm::Ansi) : Bytes(std::move(bytes)), Form(form) {}  // NOLINT
    Encoded(const char* bytes) : Bytes(bytes) {}  // NOLINT: an ANSI literal

    bool IsUnicode() const { return Form == TextForm::Utf8; }

    // The lead bytes by which the text is stepped: the ANSI code page's
    // (given) for its texts, code page 932's for the program's own, none
    // for UTF-8, in which no byte of a multi-byte character is ASCII, so
    // every search for ASCII stays exact without them.
    const LeadByteSet& LeadBytes(const LeadByteSet& ansiLeadBytes) const {
        return LeadBytesOfForm(Form, ansiLeadBytes);
    }

    // Other bytes in the same form: a part of this text, or one made from it.
    Encoded WithBytes(Text bytes) const { return {std::move(bytes), Form}; }

    bool operator==(const Encoded&) const = default;

    Text Bytes;
    TextForm Form = TextForm::Ansi;
};

// A text the program works on, or a piece of one the user reads.
using EncodedText = Encoded<struct TextTag>;

// A path as it is handed to the file functions: in the ANSI code page, or in
// UTF-8 when the ANSI code page lacks one of its characters.
using FilePath = Encoded<struct PathTag>;

inline FilePath AsPath(EncodedText text) { return {std::move(text.Bytes), text.Form}; }

}  // namespace brhtml
