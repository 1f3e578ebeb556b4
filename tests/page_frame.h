#pragma once
// The page file mode writes, as the unit and end-to-end tests expect it:
// the frame written out once, around the title and the converted text.

#include <string>

namespace brhtml::test {

// The page of a title and a body, declaring its encoding by label
// ("Shift_JIS", "UTF-8"; nullptr: no declaration).
inline std::string ExpectedPage(const std::string& title, const std::string& body, const char* label) {
    const std::string meta = label != nullptr ? "<meta charset=\"" + std::string(label) + "\">" : "";
    return "<html><head>" + meta + "<title>" + title + "</title></head><body>\r\n" + body + "</body></html>\r\n";
}

}  // namespace brhtml::test
