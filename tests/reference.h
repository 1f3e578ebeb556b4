#pragma once
// Slow, literal implementations of br_conv's rules, to check the real code
// against: every candidate tested, every search started afresh, the rest of
// the text copied for each URL. Shared by the unit tests and the fuzz targets.

#include <algorithm>
#include <string_view>

#include "core/br_conv.h"

namespace brhtml::reference {

using br_conv::AskYesNo;
using br_conv::UrlQuestion;

inline Pos RefCharAwareFind(const Text& pattern, const Text& text, const LeadByteSet& lead) {
    if (pattern.empty() || text.empty()) return 0;
    const std::size_t limit = std::min(text.find('\0'), text.size());
    for (std::size_t i = 0; i + pattern.size() <= limit; ++i) {
        if (text.compare(i, pattern.size(), pattern) != 0) continue;
        std::size_t leads = 0;
        while (leads < i && lead.IsLead(text[i - 1 - leads])) ++leads;
        if (leads % 2 == 0) return static_cast<Pos>(i + 1);
    }
    return 0;
}

inline Pos RefFindUrlStart(const Text& text, const LeadByteSet& lead) {
    Pos best = 0;
    for (const char* prefix : {"http://", "https://", "ftp://"}) {
        const Pos p = RefCharAwareFind(prefix, text, lead);
        if (p > 0 && (best == 0 || p < best)) best = p;
    }
    return best;
}

inline bool RefIsUrlChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(":/_.%~#-=+&?;").find(static_cast<char>(c)) != std::string_view::npos;
}

inline Pos RefUrlLength(const Text& text, Pos start) {
    Pos n = 0;
    for (std::size_t i = static_cast<std::size_t>(start - 1); i < text.size(); ++i, ++n) {
        if (!RefIsUrlChar(static_cast<unsigned char>(text[i]))) break;
        const Text after = text.substr(i);
        if (after.starts_with("&quot;") || after.starts_with("&lt;") || after.starts_with("&gt;")) break;
    }
    return n;
}

inline Text RefLinkUrls(const Text& text, const LeadByteSet& lead, const AskYesNo& ask) {
    Text output;
    Text rest = text;
    while (!rest.empty()) {
        const Pos start = RefFindUrlStart(rest, lead);
        if (start == 0) {
            output += rest;
            break;
        }
        const Pos n = RefUrlLength(rest, start);
        const Text url = rest.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
        const Pos p = RefCharAwareFind("&amp;", url, lead);
        const Text href = p == 0 ? url : url.substr(0, static_cast<std::size_t>(p)) + url.substr(static_cast<std::size_t>(p + 4));
        const bool yes = ask(Text(UrlQuestion) + href);
        output += rest.substr(0, static_cast<std::size_t>(start - 1));
        output += yes ? "<a href=\"" + href + "\">" + url + "</a>" : url;
        rest = rest.substr(static_cast<std::size_t>(start - 1 + n));
    }
    return output;
}

}  // namespace brhtml::reference
