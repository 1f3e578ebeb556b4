#include "app/driver.h"

#include "app/clipboard_mode.h"
#include "app/file_mode.h"
#include "core/cmdline.h"

namespace brhtml {

void RunProgram(const CommandLine& commandLine, Platform& platform, const LeadByteSet& leadBytes) {
    // UTF-8 is split without lead bytes: none of its multi-byte characters
    // holds an ASCII byte.
    const bool utf8 = commandLine.Form == TextForm::Utf8;
    const std::vector<Text> arguments = SplitCommandLine(commandLine.Line, utf8 ? LeadByteSet() : leadBytes);
    // The first argument only; the others are ignored.
    if (!arguments.empty())
        RunFileMode(FilePath(arguments.front(), commandLine.Form), platform, leadBytes);
    else
        RunClipboardMode(platform, leadBytes);
}

}  // namespace brhtml
