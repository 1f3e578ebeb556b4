#pragma once
// Replacing the clipboard's content: the system calls behind it, one by one,
// and the order in which they are made, so that the write asks no program
// for data the run did not read and a failure loses only what it says.

#include <vector>

#include "core/text.h"

namespace brhtml {

// The system clipboard's calls, while the program holds it open. Memory is
// the platform's handle to memory that can be put on the clipboard; until
// Set takes it, it belongs to the caller.
class ClipboardCalls {
public:
    using Memory = void*;
    virtual ~ClipboardCalls() = default;
    // Every format on the clipboard, in the system's enumeration order. Asks
    // no program to render anything.
    virtual std::vector<unsigned> Formats() = 0;
    // The registered name of a format, in UTF-8; empty for a predefined one.
    virtual Text FormatName(unsigned format) = 0;
    // Whether the run read the format's data while it held the clipboard:
    // then a copy of it costs no program a rendering.
    virtual bool WasRead(unsigned format) = 0;
    // A copy of the data of a format the run read, in memory of the
    // caller's; nullptr when it has none. Raises EOutOfMemory when the copy
    // cannot be made.
    virtual Memory CopyOfRead(unsigned format) = 0;
    // Empties the clipboard and makes the program its owner. The data read
    // is gone afterwards.
    virtual bool Empty() = 0;
    // Puts the memory on the clipboard as format; true when the clipboard
    // took it.
    virtual bool Set(unsigned format, Memory memory) = 0;
    virtual void Free(Memory memory) = 0;
};

// The locale that names the code page of a text (CF_LOCALE).
inline constexpr unsigned ClipboardLocaleFormat = 16;

// Other predefined formats, by what they hold.
inline constexpr unsigned ClipboardBitmapFormat = 2, ClipboardMetafileFormat = 3, ClipboardOemTextFormat = 7,
                          ClipboardDibFormat = 8, ClipboardPaletteFormat = 9, ClipboardEnhancedMetafileFormat = 14,
                          ClipboardFileListFormat = 15, ClipboardDibV5Format = 17;

// Replaces the whole content by the text in format, with the locale beside
// it; takes both memories whatever happens. The content is emptied only when
// emptied is false, and then set true. No data is asked for: the copies that
// can go back when the text cannot be set are of what the run already read,
// made before the clipboard is emptied. When the text cannot be set, they go
// back and Exception is raised, whose message says that the clipboard is as
// it was or names the data that is lost.
void ReplaceClipboardContent(ClipboardCalls& calls, unsigned format, ClipboardCalls::Memory text,
                             ClipboardCalls::Memory locale, bool& emptied);

// How the report names the formats that a failed write lost, in their
// order, each name once: a registered format by its name (its number when
// the name is not printable ASCII), the predefined ones by what they hold.
std::vector<Text> LostDataNames(ClipboardCalls& calls, const std::vector<unsigned>& lost);

}  // namespace brhtml
