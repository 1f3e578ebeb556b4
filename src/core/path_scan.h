#pragma once
// Scans of paths in the ANSI code page that never take the second byte of a
// double-byte character for a backslash.

#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml {

// Everything after the path's last backslash or colon; the whole path when
// it holds neither.
Text NamePart(const Text& path, const LeadByteSet& leadBytes);

}  // namespace brhtml
