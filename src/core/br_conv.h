#pragma once
// br_conv: the text-to-HTML operations. Each takes whole texts and returns a
// new value; the unit keeps no state. Two engines do the work: the replacing
// engine (br_conv_replace.cpp) escapes and converts line breaks, the URL
// linker (br_conv_links.cpp) finds URLs and writes the anchors; the whole
// conversion of the modes (br_conv_convert.cpp) plans with both and writes
// once. The lead-byte set is passed in by the caller, and the URL questions
// are asked through the function given.
//
// The operations on UTF-16 code units give what the same operation gives on
// the text's WTF-8 form (Utf16ToWtf8), converted back (Wtf8ToUtf16): the
// same units, unpaired surrogates and NUL units included, the same
// questions, and ERangeError exactly where that route raises it, as they
// check the size of the WTF-8 form plus what they add. They need no copy of
// the text in another form. A unit above 0x7F is never replaced and never
// part of a URL.

#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>

#include "core/lead_bytes.h"
#include "core/text.h"

namespace brhtml::br_conv {

// Asks the user whether to link a URL, given its href form; true only for
// an explicit Yes. The question's wording is the caller's.
using AskAboutUrl = std::function<bool(const Text& href)>;

// True if the text holds at least one of the bytes " & < >.
bool HasSpecialChars(std::string_view text);
// The same for UTF-16 code units; ERangeError when the text's WTF-8 form
// would be longer than a text can be.
bool HasSpecialChars(std::u16string_view units);

// The text with each line feed replaced by "<br>\r\n" and each carriage
// return dropped, into a new text in memory of the resource, allocated once
// at its size: the text is copied only as it is converted.
std::pmr::string ConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory);

// The capacity worth giving a text of size bytes read for conversion: room
// for the markup a usual text gains (a break every few dozen bytes, a few
// entities), so that the conversion runs in the text's own memory.
constexpr std::size_t CapacityToConvert(std::size_t size) { return size + size / 4; }

// Each " & < > replaced by &quot; &amp; &lt; &gt; and then the line breaks
// converted as above, in one pass, into a new text in memory of the
// resource. ERangeError when the escaped text alone would be longer than a
// text can be, as the two steps one after the other would raise, even where
// the final text would fit.
std::pmr::string EscapeAndConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory);

// The whole conversion the modes make after the question about the special
// characters: the text escaped and its line breaks converted
// (EscapeAndConvertLineBreaks) when escape is true, only its line breaks
// otherwise (ConvertLineBreaks), then every URL that ask confirms linked
// (LinkUrls): the same text, the same questions in the same order, and
// ERangeError where those steps one after the other raise it. The text is
// read to count what it becomes and to find its URLs, every question is
// asked, and then the result is written once, into a new text in memory
// of the resource allocated once at its size.
std::pmr::string ConvertAndLinkUrls(std::string_view text, bool escape, const LeadByteSet& leadBytes,
                                    const AskAboutUrl& ask, std::pmr::memory_resource* memory);
// The same on UTF-16 code units, which have no lead bytes.
std::pmr::u16string ConvertAndLinkUrls(std::u16string_view units, bool escape, const AskAboutUrl& ask,
                                       std::pmr::memory_resource* memory);
// The same in the text's own memory when its capacity holds the room the
// conversion needs (a text read with room to convert), in a new text
// otherwise.
Text ConvertAndLinkUrls(Text&& text, bool escape, const LeadByteSet& leadBytes, const AskAboutUrl& ask);

// The prefixes that begin a URL: a scheme and the "://" every one ends in
// (the search walks each "://" once for all of them). The linker, its
// reference, the fuzz property and the tests' texts take them from here.
inline constexpr std::string_view UrlPrefixes[] = {"http://", "https://", "ftp://"};
inline constexpr std::string_view UrlSchemeEnd = "://";

// The most units one unit of a text becomes when it is escaped and its line
// breaks converted ("&quot;", "<br>\r\n"): room for that many a unit holds
// any conversion in place.
inline constexpr std::size_t LargestExpansion = 6;

// Position of the first occurrence of pattern in text that lies before the
// text's first NUL and does not begin on the second byte of a double-byte
// character; 0 if none or if either is empty. Bytes are compared exactly.
Pos CharAwareFind(std::string_view pattern, std::string_view text, const LeadByteSet& leadBytes);

// The text with every URL that ask confirms wrapped in an anchor. A URL
// starts at the leftmost "http://", "https://" or "ftp://" that
// CharAwareFind finds, and runs over the URL characters (letters, digits and
// :/_.%~#-=+&?;) after it; an "&" that begins "&quot;", "&lt;" or "&gt;"
// ends it, as the character it stands for would. One question per URL, in
// text order, about its href form, which turns the URL's first "&amp;" back
// into "&". A text in which no URL was confirmed comes back as
// it is, so a caller that moves its text in pays no copy for it; otherwise
// the result is written in one pass, in the text's own memory when its
// capacity holds the anchors (a text read with room to convert).
Text LinkUrls(Text text, const LeadByteSet& leadBytes, const AskAboutUrl& ask);

}  // namespace brhtml::br_conv
