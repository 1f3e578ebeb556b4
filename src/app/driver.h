#pragma once
// The run of the program: the command line chooses the mode, which runs once.

#include "app/platform.h"
#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml {

// Runs the mode the command line asks for. Errors are raised to the caller,
// which reports them.
void RunProgram(const Text& commandLine, Platform& platform, const LeadByteSet& leadBytes);

}  // namespace brhtml
