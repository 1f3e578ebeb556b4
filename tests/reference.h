#pragma once
// Slow, literal implementations of br_conv's rules, to check the real code
// against: every candidate tested, every search started afresh, the rest of
// the text copied for each URL. Shared by the unit tests and the fuzz targets.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/br_conv.h"

namespace brhtml::reference {

using br_conv::AskAboutUrl;

// The characters escaping replaces and their entities, written out here
// apart from the program's table so that the two are compared.
struct RefEntity {
    char Char;
    std::string_view Entity;
};
inline constexpr RefEntity RefEntities[] = {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};

inline Text RefEscapeSpecialChars(const Text& text) {
    Text escaped;
    for (char c : text) {
        const auto* entity = std::find_if(std::begin(RefEntities), std::end(RefEntities),
                                          [c](const RefEntity& e) { return e.Char == c; });
        if (entity == std::end(RefEntities)) {
            escaped += c;
        } else {
            escaped += entity->Entity;
        }
    }
    return escaped;
}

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
    for (const std::string_view prefix : br_conv::UrlPrefixes) {
        const Pos p = RefCharAwareFind(Text(prefix), text, lead);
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

inline Text RefLinkUrls(const Text& text, const LeadByteSet& lead, const AskAboutUrl& ask) {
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
        const Text href =
            p == 0 ? url : url.substr(0, static_cast<std::size_t>(p)) + url.substr(static_cast<std::size_t>(p + 4));
        const bool yes = ask(href);
        output += rest.substr(0, static_cast<std::size_t>(start - 1));
        output += yes ? "<a href=\"" + href + "\">" + url + "</a>" : url;
        rest = rest.substr(static_cast<std::size_t>(start - 1 + n));
    }
    return output;
}

// The text without its carriage returns, as the line-break conversion
// drops them; for UTF-16 and for byte strings alike.
template <class String>
String RefWithoutCr(const String& text) {
    String out;
    for (auto c : text)
        if (c != '\r') out += c;
    return out;
}

// True when an escaped text holds none of the characters escaping replaces
// but those an entity begins with ('&').
inline bool RefNoneLeftToEscape(const Text& escaped) {
    for (const RefEntity& e : RefEntities) {
        const bool opensAnEntity = std::any_of(std::begin(RefEntities), std::end(RefEntities),
                                               [&](const RefEntity& other) { return other.Entity.front() == e.Char; });
        if (!opensAnEntity && escaped.find(e.Char) != Text::npos) return false;
    }
    return true;
}

// The text with the entities turned back into their characters;
// nothing when an "&" opens none of them, which escaping never leaves.
inline std::optional<Text> RefUnescape(const Text& escaped) {
    Text out;
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped[i] != '&') {
            out += escaped[i++];
            continue;
        }
        const std::string_view rest = std::string_view(escaped).substr(i);
        bool known = false;
        for (const RefEntity& e : RefEntities) {
            if (rest.starts_with(e.Entity)) {
                out += e.Char;
                i += e.Entity.size();
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
    }
    return out;
}

// The characters of a path, stepped from its start as the system's
// character-advance function does: a lead byte takes the byte after it
// along, unless the path ends there.
inline std::vector<Text> RefCharacters(const Text& path, const LeadByteSet& lead) {
    std::vector<Text> characters;
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t length = lead.IsLead(path[i]) && i + 1 < path.size() ? 2 : 1;
        characters.push_back(path.substr(i, length));
        i += length;
    }
    return characters;
}

inline Text RefJoin(const std::vector<Text>& characters, std::size_t from, std::size_t to) {
    Text joined;
    for (std::size_t i = from; i < to; ++i) joined += characters[i];
    return joined;
}

// Index of the last character that is one of the given single bytes, or the
// number of characters when there is none.
inline std::size_t RefLastOf(const std::vector<Text>& characters, std::string_view bytes) {
    for (std::size_t i = characters.size(); i > 0; --i) {
        const Text& c = characters[i - 1];
        if (c.size() == 1 && bytes.find(c[0]) != std::string_view::npos) return i - 1;
    }
    return characters.size();
}

inline Text RefNamePart(const Text& path, const LeadByteSet& lead) {
    const auto characters = RefCharacters(path, lead);
    const std::size_t last = RefLastOf(characters, "\\:");
    return last == characters.size() ? path : RefJoin(characters, last + 1, characters.size());
}

inline Text RefHtmlPathFor(const Text& path, const LeadByteSet& lead) {
    const auto characters = RefCharacters(path, lead);
    const std::size_t last = RefLastOf(characters, ".\\:");
    if (last != characters.size() && characters[last] == ".") return RefJoin(characters, 0, last) + ".html";
    return path + ".html";
}

inline Text RefDialogFolderOf(const Text& path, const LeadByteSet& lead) {
    const auto characters = RefCharacters(path, lead);
    const std::size_t last = RefLastOf(characters, "\\:");
    if (last == characters.size()) return Text();
    const bool keepBackslash =
        characters[last] != "\\" || last == 0 || characters[last - 1] == "\\" || characters[last - 1] == ":";
    return RefJoin(characters, 0, keepBackslash ? last + 1 : last);
}

inline Text RefCutAtCharacter(const Text& path, std::size_t maxBytes, const LeadByteSet& lead) {
    Text cut;
    for (const Text& c : RefCharacters(path, lead)) {
        if (cut.size() + c.size() > maxBytes) break;
        cut += c;
    }
    return cut;
}

// Strict UTF-8 to UTF-16, or nothing for anything but well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF).
inline std::optional<std::u16string> RefStrictUtf8(const std::string& bytes) {
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t code;
        // clang-format off
        if (b < 0x80) { length = 1; code = b; }
        else if (b >= 0xC2 && b <= 0xDF) { length = 2; code = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { length = 3; code = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { length = 4; code = b & 0x07; }
        else return std::nullopt;
        // clang-format on
        if (i + length > bytes.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (c & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

}  // namespace brhtml::reference
