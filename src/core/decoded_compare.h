#pragma once
// Whether a text in a code page decodes into given UTF-16 code units,
// without making the whole decoded text: the clipboard's ANSI text is held
// against its Unicode text this way, and a large text costs a small buffer
// that stays in the cache instead of a second text in new memory.

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/lead_bytes.h"

namespace brhtml {

// Decodes a piece of text into the code units at out, at most one unit per
// byte, and returns how many it wrote; raises when the system cannot
// convert. A piece given to it always ends at the end of a character.
using DecodePiece = std::function<std::size_t(std::string_view piece, char16_t* out)>;

// The bytes a piece holds, unless no place to cut is near.
inline constexpr std::size_t DecodePieceSize = std::size_t{1} << 16;
// The most bytes a piece ever holds.
inline constexpr std::size_t DecodePieceLimit = 2 * DecodePieceSize;

// From this many pieces of text on, the comparison is split between threads
// (a mebibyte in pieces of DecodePieceSize).
inline constexpr std::size_t ComparedByTwoPieces = 16;

// Whether decode, given the whole text at once, would give exactly units.
// The text goes to decode in pieces of about pieceSize bytes, each cut right
// after an ASCII byte that is no lead byte: whether a decoder takes it as the
// second byte of a lead byte before it (though invalid there) or as a
// character of its own, a character ends with it, so none straddles a cut.
// The end of the text is a cut as well. A piece never holds more than
// pieceLimit bytes (at least pieceSize): where no cut lies within that many
// bytes the text counts as different, which only a run of that many bytes
// without ASCII, not even a line break, can make. Runs of ASCII are
// compared without decode when it gives every ASCII byte as the same unit
// (asked once). From ComparedByTwoPieces pieces on, the text is compared
// in parts that begin after line feeds, up to eight, each by a thread of
// its own; in a text without line feeds to begin them, a second thread
// compares it from a cut near its middle, from the end back, while this one
// compares it up to there. So decode is called from several threads at
// once. Stops at a difference; where decode raises, so does this, unless a
// difference comes before it in the text.
bool DecodesTo(std::string_view text, std::u16string_view units, const LeadByteSet& leadBytes,
               const DecodePiece& decode, std::size_t pieceSize = DecodePieceSize,
               std::size_t pieceLimit = DecodePieceLimit);

}  // namespace brhtml
