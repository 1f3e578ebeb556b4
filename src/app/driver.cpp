#include "app/driver.h"

#include "app/clipboard_mode.h"
#include "core/cmdline.h"

namespace brhtml {

void RunProgram(const Text& commandLine, Platform& platform, const LeadByteSet& leadBytes) {
    const std::vector<Text> arguments = SplitCommandLine(commandLine, leadBytes);
    if (!arguments.empty()) {
        // File mode is not built yet: a dropped file is left alone.
        return;
    }
    RunClipboardMode(platform, leadBytes);
}

}  // namespace brhtml
