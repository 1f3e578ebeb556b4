#pragma once
// Scans of paths. Each steps the path character by character in its own
// form (the lead bytes of the ANSI code page, given as ansiLeadBytes, for a
// path in it; none for UTF-8), so the second byte of a double-byte
// character (0x5C in ソ and 表) is never taken for a backslash, a colon or a
// period. What they give is in the path's form.

#include <cstdint>

#include "core/encoded_text.h"
#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml {

// Everything after the path's last backslash or colon; the whole path when
// it holds neither.
FilePath NamePart(const FilePath& path, const LeadByteSet& ansiLeadBytes);

// The path with its extension replaced by ".html": everything before the
// last period, when that period comes after the last backslash or colon, and
// otherwise the whole path, followed by ".html".
FilePath HtmlPathFor(const FilePath& path, const LeadByteSet& ansiLeadBytes);

// The folder of a path for the save dialog: up to and including its last
// backslash or colon, without a final backslash unless that backslash is the
// first byte or follows a colon or another backslash; empty when the path
// holds neither.
FilePath DialogFolderOf(const FilePath& path, const LeadByteSet& ansiLeadBytes);

// A path for a temporary file beside path: path's folder followed by a name
// made from number, as long as path's own name in UTF-16 code units, which
// the file system counts (a double-byte character of the ANSI code page is
// one, a UTF-8 character of four bytes two), but at most 9 ("~" and hex
// digits; a single hex digit for a name of one unit), so that in every
// folder where path can be created this can be too. Other numbers give other
// names.
FilePath TemporaryPathBeside(const FilePath& path, std::uint32_t number, const LeadByteSet& ansiLeadBytes);

}  // namespace brhtml
