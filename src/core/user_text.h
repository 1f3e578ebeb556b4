#pragma once
// Texts the user reads, and paths, with the form their bytes are in. The
// program's own texts are compiled to code page 932; paths and what comes
// from data are in the ANSI code page, or in UTF-8 where the ANSI code page
// cannot hold them. The platform shows each piece in Unicode, converted from
// its own form, so that every text reads right on any system.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brhtml {

// As in text.h, which includes this header through errors.h.
using Text = std::string;

enum class TextForm : std::uint8_t {
    Own,   // the program's own texts: code page 932
    Ansi,  // the ANSI code page of the system
    Utf8,  // UTF-8 that keeps unpaired surrogates (Utf16ToWtf8)
};

struct TextPiece {
    Text Bytes;
    TextForm Form;
    bool operator==(const TextPiece&) const = default;
};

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

// A text the program works on, with the form its bytes are in: the ANSI
// code page, or UTF-8 when the ANSI code page cannot hold it.
struct EncodedText {
    Text Bytes;
    TextForm Form = TextForm::Ansi;
    bool IsUnicode() const { return Form == TextForm::Utf8; }
    bool operator==(const EncodedText&) const = default;
};

// A path as it is handed to the file functions: in the ANSI code page, or in
// UTF-8 when the ANSI code page lacks one of its characters.
struct FilePath {
    FilePath() = default;
    FilePath(Text bytes, TextForm form = TextForm::Ansi) : Bytes(std::move(bytes)), Form(form) {}  // NOLINT
    FilePath(const char* bytes) : Bytes(bytes) {}  // NOLINT: an ANSI literal

    bool IsUnicode() const { return Form == TextForm::Utf8; }
    bool operator==(const FilePath&) const = default;

    Text Bytes;
    TextForm Form = TextForm::Ansi;
};

}  // namespace brhtml
