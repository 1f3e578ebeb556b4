#pragma once
// The copied fragment of clipboard "HTML Format" data: UTF-8 decoding into
// 16-bit codes, and the cut between the fragment markers.

#include <optional>
#include <string>
#include <string_view>

#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml {

inline constexpr char StartFragmentMarker[] = "<!--StartFragment-->";
inline constexpr char SpacedStartFragmentMarker[] = "<!--StartFragment -->";
inline constexpr char EndFragmentMarker[] = "<!--EndFragment-->";

// The 16-bit codes of UTF-8 data, or nothing when a continuation byte
// (0x80-0xBF) is missing where one is required. A first byte below 0x80 is
// one code; F0-F7 begins four bytes, given as a surrogate pair (U+FFFD above
// U+10FFFF); any other first byte with bit 0x20 set begins three bytes, and
// with it clear two. First bytes and overlong forms are not checked further.
std::optional<std::u16string> DecodeUtf8(std::string_view data);

// The text between the start marker (the unspaced form wherever it stands,
// else the spaced one) and the first end marker after it; nothing when there
// is no start marker or no end marker after it.
std::optional<Text> ExtractFragment(const Text& html, const LeadByteSet& leadBytes);

// The copied fragment of "HTML Format" data, in 16-bit codes, from the whole
// memory the data is held in. The data is its bytes before the first NUL,
// where a text ends: decoded (DecodeUtf8) and cut (ExtractFragment). When
// those hold no fragment and a NUL stands before the memory's end, the data
// is read on, across NULs, up to the last end marker in the memory, and its
// NULs are dropped before the cut: some writers put their markup
// NUL-terminated before the end marker (Wine's bridge does with LibreOffice
// Writer's), HTML holds no NUL character, and a fragment handed back with one
// would end there for every reader. What follows the last end marker (the
// memory's padding, which may be anything) is no part of the data. Nothing
// when the data is not UTF-8 or holds no fragment; ERangeError for data
// longer than a text can be.
std::optional<std::u16string> FragmentOfHtmlData(std::string_view memory);

}  // namespace brhtml
