#pragma once
// The label a page declares for its encoding in <meta charset>.

namespace brhtml {

// The WHATWG label of an ANSI code page, or nullptr for a code page that
// has none.
const char* CharsetLabel(unsigned codePage);

inline constexpr char Utf8Label[] = "UTF-8";

}  // namespace brhtml
