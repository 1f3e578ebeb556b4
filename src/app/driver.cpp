#include "app/driver.h"

#include "app/clipboard_mode.h"
#include "app/file_mode.h"
#include "core/cmdline.h"

namespace brhtml {

void RunProgram(const CommandLine& commandLine, Platform& platform, const LeadByteSet& leadBytes) {
    const std::vector<Text> arguments = SplitCommandLine(commandLine.Line, LeadBytesFor(commandLine.Form, leadBytes));
    // The first argument only; the others are ignored.
    if (!arguments.empty())
        RunFileMode(FilePath(arguments.front(), commandLine.Form), platform, leadBytes);
    else
        RunClipboardMode(platform, leadBytes);
}

}  // namespace brhtml
