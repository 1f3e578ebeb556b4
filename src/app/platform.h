#pragma once
// What the driver needs of the platform, as small interfaces: the Win32
// layer implements them for the real program, the unit tests with fakes.

#include <cstdint>
#include <optional>
#include <string>

#include "core/text.h"

namespace brhtml {

// The clipboard's predefined text format (CF_TEXT).
inline constexpr unsigned ClipboardTextFormat = 1;

// The two prompt forms; every box has AppTitle as its caption and no owner.
class Prompts {
public:
    virtual ~Prompts() = default;
    // A Yes/No question with the question icon; true only for an explicit Yes.
    virtual bool AskYesNo(const Text& question) = 0;
    // An information box with one OK button.
    virtual void Inform(const Text& message) = 0;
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
    // The number of formats on the clipboard.
    virtual int FormatCount() = 0;
    // The format at index (from 0) in the system's enumeration order.
    virtual std::uint16_t Formats(int index) = 0;
    // The registered name of a format; empty for a predefined format.
    virtual Text FormatName(unsigned format) = 0;
    // The bytes of a format's data up to the first NUL or the end of its
    // memory; nothing when the data cannot be had.
    virtual std::optional<Text> Data(unsigned format) = 0;
    // Replaces the whole content by the text, as CF_TEXT with a closing NUL.
    // Empties the clipboard at most once per opening of the system clipboard.
    virtual void SetText(const Text& text) = 0;
};

// Conversion of 16-bit character codes into the ANSI code page; characters
// the code page lacks become the conversion's default replacement.
class CodePage {
public:
    virtual ~CodePage() = default;
    virtual Text FromUtf16(const std::u16string& codes) = 0;
};

// Everything a run uses of the platform.
struct Platform {
    Prompts& Prompt;
    TClipboard& Clipboard;
    CodePage& Ansi;
};

}  // namespace brhtml
