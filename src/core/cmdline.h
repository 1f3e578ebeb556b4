#pragma once
// Splitting the process command line into arguments.

#include <vector>

#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml {

// The arguments after the program's own name, up to the first empty item.
// Items are separated by bytes 0x01-0x20; a double quote opens a stretch in
// which blanks are taken, and the quotes themselves are dropped; a pair of
// double quotes among the separators is skipped. Characters are stepped as
// the system's character-advance function does: a lead byte takes the byte
// after it along, unless that byte ends the line. A NUL ends the line.
std::vector<Text> SplitCommandLine(const Text& line, const LeadByteSet& leadBytes);

}  // namespace brhtml
