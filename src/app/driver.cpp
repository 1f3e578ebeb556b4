#include "app/driver.h"

#include "app/clipboard_mode.h"
#include "app/file_mode.h"
#include "core/cmdline.h"

namespace brhtml {

void RunProgram(const Text& commandLine, Platform& platform, const LeadByteSet& leadBytes) {
    const std::vector<Text> arguments = SplitCommandLine(commandLine, leadBytes);
    // The first argument only; the others are ignored.
    if (!arguments.empty())
        RunFileMode(arguments.front(), platform, leadBytes);
    else
        RunClipboardMode(platform, leadBytes);
}

}  // namespace brhtml
