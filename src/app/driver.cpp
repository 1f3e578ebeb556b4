#include "app/driver.h"

#include "app/clipboard_mode.h"
#include "app/file_mode.h"
#include "core/cmdline.h"
#include "core/unicode.h"

namespace brhtml {

void RunProgram(const CommandLine& commandLine, Platform& platform, const LeadByteSet& leadBytes) {
    // Split in WTF-8 without lead bytes: no byte of a multi-byte form is a
    // blank or a quote, so the items are those the ANSI split gives wherever
    // the code page holds the line, and whole where it does not.
    const std::vector<Text> arguments = SplitCommandLine(Utf16ToWtf8(commandLine.Units), LeadByteSet());
    // The first argument only; the others are ignored.
    if (arguments.empty()) return RunClipboardMode(platform, leadBytes);
    // The split only dropped ASCII bytes, so the item's units come back
    // exactly, an unpaired surrogate included.
    EncodedText first = AnsiIfExact(Wtf8ToUtf16(arguments.front()), platform.Ansi);
    RunFileMode(AsPath(std::move(first)), platform, leadBytes);
}

}  // namespace brhtml
