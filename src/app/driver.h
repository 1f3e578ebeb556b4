#pragma once
// The run of the program: the command line chooses the mode, which runs once.

#include <string>

#include "app/platform.h"
#include "core/lead_bytes.h"
#include "core/text.h"
#include "core/user_text.h"

namespace brhtml {

// The process command line as the system holds it, in UTF-16 (GetCommandLineW).
struct CommandLine {
    std::u16string Units;
};

// Runs the mode the command line asks for. Errors are raised to the caller,
// which reports them. leadBytes: those of the ANSI code page.
//
// The line is split on its Unicode form; the first argument alone chooses
// its form: the ANSI code page when that holds every character of it, else
// UTF-8. The program's own name and the further arguments (the other files
// Explorer passes when several are dropped) are ignored in every respect.
void RunProgram(const CommandLine& commandLine, Platform& platform, const LeadByteSet& leadBytes);

}  // namespace brhtml
