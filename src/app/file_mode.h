#pragma once
// File mode: a text file becomes a complete HTML page, written where the
// save dialog says.

#include <string_view>
#include <vector>

#include "app/platform.h"
#include "core/lead_bytes.h"
#include "core/text.h"
#include "core/user_text.h"

namespace brhtml {

// The proposed name fits the dialog's buffer of this many bytes plus a NUL.
inline constexpr std::size_t SaveDialogNameBytes = 260;

// The page in the pieces it is written in: the title and the text in the
// fixed frame, both unchanged, with <meta charset="label"> first in the head
// unless label is nullptr. The pieces point into title, body and label,
// which must outlive them. ERangeError when the page would be longer than a
// text can be.
std::vector<std::string_view> PagePieces(std::string_view title, std::string_view body, const char* label);

// leadBytes: those of the ANSI code page. A source path in UTF-8 gives a
// UTF-8 page, whatever the source holds.
void RunFileMode(const FilePath& sourcePath, Platform& platform, const LeadByteSet& leadBytes);

}  // namespace brhtml
