#pragma once
// The run of the program: the command line chooses the mode, which runs once.

#include "app/platform.h"
#include "core/lead_bytes.h"
#include "core/text.h"
#include "core/user_text.h"

namespace brhtml {

// The process command line: in the ANSI code page, or in UTF-8 when the
// ANSI code page lacks one of its characters.
struct CommandLine {
    Text Line;
    TextForm Form = TextForm::Ansi;
};

// Runs the mode the command line asks for. Errors are raised to the caller,
// which reports them. leadBytes: those of the ANSI code page.
void RunProgram(const CommandLine& commandLine, Platform& platform, const LeadByteSet& leadBytes);

}  // namespace brhtml
