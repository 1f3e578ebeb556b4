#pragma once
// Texts the user reads, and paths, with the form their bytes are in. The
// program's own texts are compiled to code page 932; paths and what comes
// from data are in the ANSI code page, or in UTF-8 where the ANSI code page
// cannot hold them. The platform shows each piece in Unicode, converted from
// its own form, so that every text reads right on any system.

#include <string>
#include <utility>
#include <vector>

#include "core/encoded_text.h"

namespace brhtml {

// A piece of a text the user reads, in its own form.
using TextPiece = EncodedText;

// A text in pieces of known forms.
class UserText {
public:
    UserText() = default;
    // One of the program's own texts.
    UserText(const char* own) { Add(own, TextForm::Own); }  // NOLINT: literals convert freely
    explicit UserText(Text own) { Add(std::move(own), TextForm::Own); }

    UserText& Add(Text bytes, TextForm form) {
        if (!bytes.empty()) pieces_.push_back({std::move(bytes), form});
        return *this;
    }
    UserText& Add(const UserText& more) {
        for (const TextPiece& piece : more.pieces_) pieces_.push_back(piece);
        return *this;
    }

    const std::vector<TextPiece>& Pieces() const { return pieces_; }
    // The bytes of every piece, joined as they are: the text itself where
    // every piece is in code page 932.
    Text Bytes() const {
        Text bytes;
        for (const TextPiece& piece : pieces_) bytes += piece.Bytes;
        return bytes;
    }

    bool operator==(const UserText&) const = default;

private:
    std::vector<TextPiece> pieces_;
};

}  // namespace brhtml
