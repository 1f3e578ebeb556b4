#pragma once
// What the driver needs of the platform, as small interfaces: the Win32
// layer implements them for the real program, the unit tests with fakes.

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lead_bytes.h"
#include "core/text.h"
#include "core/user_text.h"

namespace brhtml {

// The clipboard's predefined text formats (CF_TEXT, CF_UNICODETEXT).
inline constexpr unsigned ClipboardTextFormat = 1;
inline constexpr unsigned ClipboardUnicodeTextFormat = 13;

// The two prompt forms; every box has AppTitle as its caption and no owner,
// and shows its text in Unicode.
class Prompts {
public:
    virtual ~Prompts() = default;
    // A Yes/No question with the question icon; true only for an explicit Yes.
    virtual bool AskYesNo(const UserText& question) = 0;
    // An information box with one OK button.
    virtual void Inform(const UserText& message) = 0;
};

// The process's clipboard object. Openings are counted: only the first opens
// the system clipboard, with the hidden application window as its owner, and
// only the closing that brings the count back to zero closes it.
class TClipboard {
public:
    virtual ~TClipboard() = default;
    // Raises Exception "クリップボードを開くことができません" when the
    // system clipboard cannot be opened.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool HasFormat(unsigned format) = 0;
    // Every format on the clipboard, in the system's enumeration order.
    virtual std::vector<unsigned> Formats() = 0;
    // The registered name of a format as the system holds it, in UTF-8 (no
    // conversion to the ANSI code page, which could turn look-alike
    // characters into the name's); empty for a predefined format.
    virtual Text FormatName(unsigned format) = 0;
    // The whole memory of a format's data, where the system holds it: read
    // before this opening ends and before anything is written. Nothing when
    // the data cannot be had. Raises Exception when the program that renders
    // the data on request does not answer.
    virtual std::optional<std::string_view> Block(unsigned format) = 0;
    // The bytes of a format's data up to the first NUL or the end of its
    // memory (another program may have put data without one), held as
    // Block's; ERangeError for data longer than a text can be.
    std::optional<std::string_view> Data(unsigned format);
    // The CF_UNICODETEXT data up to its first NUL or the end of its memory,
    // in whole code units, held as Data's; nothing when the data cannot be
    // had.
    virtual std::optional<std::u16string_view> UnicodeText() = 0;
    // Memory for texts to be written: a text made in it goes on the
    // clipboard in the memory it was made in, without another copy.
    virtual std::pmr::memory_resource& TextMemory() = 0;
    // Replaces the whole content by the text, as CF_TEXT with a closing NUL;
    // a text not made in TextMemory is copied. Empties the clipboard at most
    // once per opening of the system clipboard. When the text cannot be set,
    // what the run read of the content goes back and Exception is raised;
    // its message names what did not come back.
    virtual void SetText(std::pmr::string text) = 0;
    // The same for code units, written as CF_UNICODETEXT with a closing NUL.
    virtual void SetUnicodeText(std::pmr::u16string units) = 0;
};

// The counting every clipboard object does, written once for the system's
// clipboard and the tests' own: only the first opening opens the system
// clipboard, only the closing that brings the count back to zero closes
// it, and a run empties the content at most once while it holds it.
class CountedClipboard : public TClipboard {
public:
    void Open() final {
        if (openCount_ == 0) {
            OpenSystemClipboard();
            emptied_ = false;
        }
        ++openCount_;
    }
    void Close() final {
        if (openCount_ == 0) return ClosedTooOften();
        if (--openCount_ == 0) CloseSystemClipboard();
    }

protected:
    // Raises Exception "クリップボードを開くことができません" when the
    // system clipboard cannot be opened.
    virtual void OpenSystemClipboard() = 0;
    virtual void CloseSystemClipboard() = 0;
    virtual void ClosedTooOften() {}
    bool IsOpen() const { return openCount_ > 0; }
    // Whether the content was emptied since the system clipboard was opened.
    bool& Emptied() { return emptied_; }

private:
    int openCount_ = 0;
    bool emptied_ = false;
};

// One opening of the clipboard object, closed again when it goes out of
// scope, also when an error leaves that scope.
class ClipboardOpening {
public:
    explicit ClipboardOpening(TClipboard& clipboard) : clipboard_(clipboard) { clipboard_.Open(); }
    ~ClipboardOpening() { clipboard_.Close(); }
    ClipboardOpening(const ClipboardOpening&) = delete;
    ClipboardOpening& operator=(const ClipboardOpening&) = delete;

private:
    TClipboard& clipboard_;
};

// The ANSI code page and the conversions between it and UTF-16.
class CodePage {
public:
    virtual ~CodePage() = default;
    // The code page's number (932 for Shift-JIS).
    virtual unsigned Identifier() = 0;
    // Nothing when a character would be replaced or approximated: no text
    // is ever cut or compared in a best-fit form.
    virtual std::optional<Text> FromUtf16Exactly(const std::u16string& codes) = 0;
    // Raises Exception when the system cannot convert the text.
    virtual std::u16string ToUtf16(const Text& text) = 0;
    // Whether ToUtf16(text) gives exactly the units, found without making
    // that text (DecodesTo); raises as ToUtf16 does.
    virtual bool DecodesTo(std::string_view text, std::u16string_view units) = 0;

    // The ANSI code page of the user's language (932 for Japanese), which
    // older programs still write their files in when the ANSI code page is
    // UTF-8; 0 when the language has none.
    virtual unsigned LegacyIdentifier() = 0;
    // The bytes in that code page as UTF-16; nothing when a byte is not a
    // character of it, or the system cannot convert from it: no character
    // is ever replaced.
    virtual std::optional<std::u16string> LegacyToUtf16Exactly(const Text& text) = 0;
    // Its lead bytes.
    virtual LeadByteSet LegacyLeadBytes() = 0;
};

// The text in the ANSI code page when that holds every character exactly,
// otherwise in UTF-8 that keeps unpaired surrogates (Utf16ToWtf8): what the
// system hands over in UTF-16 (the first command-line argument, a chosen path, a copied
// fragment) keeps its old bytes where it can and its characters always.
EncodedText AnsiIfExact(std::u16string_view units, CodePage& ansi);

// The number of the UTF-8 code page, which may be the ANSI one.
inline constexpr unsigned Utf8CodePage = 65001;

// What the system answered when asked for the legacy code page of the
// user's language: the text of each locale query (nothing where the call
// failed) and the user's language identifier (a LANGID).
struct LegacyCodePageAnswers {
    // The legacy ANSI code page of the user's locale, which stays the old
    // one under the UTF-8 ANSI code page (Windows 10 1903 and later).
    std::optional<std::u16string> Legacy;
    // The locale's default ANSI code page, which may be 65001 under the
    // system-wide UTF-8 option.
    std::optional<std::u16string> Default;
    std::uint16_t Language = 0;
};

// The legacy code page from those answers: the first that names a code page
// of its own (not 0, the placeholders 1-3 for the ones in force, nor UTF-7
// or UTF-8), otherwise the one of the language (AnsiCodePageOfLanguage).
unsigned LegacyCodePage(const LegacyCodePageAnswers& answers);

// The ANSI code page Windows gives a language (932 for Japanese), 0 for a
// language it gives none (Hindi); 1252 for one this table does not list.
unsigned AnsiCodePageOfLanguage(std::uint16_t language);

// Own copies of the flags of the system's conversion from UTF-16 (the Win32
// layer ties them to its WC_ values).
inline constexpr std::uint32_t ConvertRejectingInvalid = 0x80;  // WC_ERR_INVALID_CHARS
inline constexpr std::uint32_t ConvertWithoutBestFit = 0x400;   // WC_NO_BEST_FIT_CHARS

// How a text in UTF-16 is converted to the ANSI code page so that no
// character is replaced or approximated (CodePage::FromUtf16Exactly).
struct ExactAnsiConversion {
    std::uint32_t Flags;
    // Whether the call is asked if it put the default character in.
    bool AsksUsedDefault;
};

// The conversion for the ANSI code page in force: UTF-8 takes neither flag
// nor the question about the default character, and fails on an unpaired
// surrogate instead when asked to reject invalid characters; any other code
// page is kept from best-fit characters and asked whether it used its
// default.
ExactAnsiConversion ExactAnsiConversionFor(unsigned ansiCodePage);

// Whether a conversion to the ANSI code page gave the units exactly: it put
// no default character in, and its bytes convert back into the same units,
// whatever the system made of the flags.
bool ConvertedExactly(bool usedDefault, std::u16string_view units, std::u16string_view back);

// What the system answered when asked which locale names the code page of a
// text in the ANSI code page (the clipboard's CF_LOCALE).
struct AnsiLocaleAnswers {
    std::uint32_t User = 0;  // the user's locale (an LCID)
    // The user's locale's default ANSI code page; nothing where the call
    // failed.
    std::optional<std::u16string> UserAnsiCodePage;
    unsigned AnsiCodePage = 0;  // the ANSI code page in force
    std::uint32_t System = 0;   // the system's locale
};

// A locale whose ANSI code page is the one in force: the user's, when it
// names that code page, otherwise the system's, which defines it.
std::uint32_t LocaleOfAnsiCodePage(const AnsiLocaleAnswers& answers);

// A file open for reading, without sharing; closed when destroyed.
class TFileStream {
public:
    virtual ~TFileStream() = default;
    // The length in bytes.
    virtual std::int64_t Size() = 0;
    // Reads exactly count bytes into the buffer; EReadError when fewer come.
    virtual void ReadBuffer(char* buffer, std::size_t count) = 0;
};

// Files by paths in the ANSI code page, or in UTF-8 where it lacks a
// character of the name.
class Files {
public:
    virtual ~Files() = default;
    // Opens an existing file for reading; EFOpenError with the path when it
    // cannot be opened.
    virtual std::unique_ptr<TFileStream> OpenRead(const FilePath& path) = 0;
    // Writes the pieces, one after the other, as the whole new content of the
    // file at path. They go to a new file beside it first, which replaces the
    // old one only once complete; on any failure the old file stays as it
    // was, or, when the system moved it aside and would not move it back,
    // under the name beside it that the error names. EFCreateError with the
    // path when it cannot be written there, EWriteError when a write fails.
    virtual void WriteReplacing(const FilePath& path, const std::vector<std::string_view>& pieces) = 0;
};

struct SaveDialogSettings {
    Text Title;           // the program's own texts
    FilePath FileName;    // the proposed name, at most 260 bytes (UTF-16 code units in UTF-8)
    Text Filter;          // "description|patterns"
    int FilterIndex = 1;  // the filter selected first, counted from 1
    FilePath InitialDir;  // empty: the system chooses
};

// The system's save dialog, owned by the hidden application window, in
// Explorer style, asking before an existing file is chosen.
class TSaveDialog {
public:
    virtual ~TSaveDialog() = default;
    // The full path the user confirmed, in the ANSI code page when it holds
    // it, else in UTF-8; nothing when the user cancelled. Raises when the
    // dialog itself fails.
    virtual std::optional<FilePath> Execute(const SaveDialogSettings& settings) = 0;
};

// Everything a run uses of the platform.
struct Platform {
    Prompts& Prompt;
    TClipboard& Clipboard;
    CodePage& Ansi;
    Files& FileSystem;
    TSaveDialog& SaveDialog;
};

}  // namespace brhtml
