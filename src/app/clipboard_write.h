#pragma once
// Replacing the clipboard's content so that a failure loses nothing: the
// system calls behind it, one by one, and the order in which they are made.

#include <vector>

namespace brhtml {

// The system clipboard's calls, while the program holds it open. Memory is
// the platform's handle to memory that can be put on the clipboard; until
// Set takes it, it belongs to the caller.
class ClipboardCalls {
public:
    using Memory = void*;
    virtual ~ClipboardCalls() = default;
    // Every format on the clipboard, in the system's enumeration order.
    virtual std::vector<unsigned> Formats() = 0;
    // A copy of the format's data in memory of the caller's, or nullptr when
    // its data is not memory that can be copied (a bitmap or metafile
    // handle) or cannot be had. Raises EOutOfMemory when the copy cannot be
    // made.
    virtual Memory CopyOf(unsigned format) = 0;
    // Empties the clipboard and makes the program its owner.
    virtual bool Empty() = 0;
    // Puts the memory on the clipboard as format; true when the clipboard
    // took it.
    virtual bool Set(unsigned format, Memory memory) = 0;
    virtual void Free(Memory memory) = 0;
};

// The locale that names the code page of a text (CF_LOCALE).
inline constexpr unsigned ClipboardLocaleFormat = 16;

// Replaces the whole content by the text in format, with the locale beside
// it; takes both memories whatever happens. The content is emptied only when
// emptied is false, and then set true. Before emptying, a copy of every
// format that can be copied is made; when the text cannot be set, that copy
// is put back and Exception raised, with a message that says whether the
// clipboard is as it was or lost its content.
void ReplaceClipboardContent(ClipboardCalls& calls, unsigned format, ClipboardCalls::Memory text,
                             ClipboardCalls::Memory locale, bool& emptied);

}  // namespace brhtml
