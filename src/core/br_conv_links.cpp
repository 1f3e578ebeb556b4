// The URL linker: finding each URL as the user's text reads it (never on
// the second byte of a double-byte character, never after a NUL), one
// question per URL, and the anchors written in one pass.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/br_conv.h"
#include "core/br_conv_engine.h"
#include "core/byte_scan.h"

namespace brhtml::br_conv {

namespace {

using namespace detail;

// Whole texts are scanned with byte_scan rather than the C library's
// memchr, which is a byte loop in some runtimes (the msvcrt Wine provides).
constexpr byte_scan::ByteSet<1> Nul{0};
constexpr byte_scan::ByteSet<1> Colon{':'};

// The part of a text that the character-aware search looks at: the units
// before its first NUL.
template <class Char>
ViewOf<Char> BeforeNul(ViewOf<Char> text) {
    const Char* const nul = byte_scan::FindAny(Nul, text.data(), text.data() + text.size());
    return text.substr(0, static_cast<std::size_t>(nul - text.data()));
}

// Decides whether a match starts on the second byte of a double-byte
// character: it does when an odd number of lead bytes stand right before
// it, counted back to the start of the searched text. Matches must be tested
// in increasing order; the count of the previous one is kept so that a long
// run of lead bytes is never walked twice. UTF-16 has no lead bytes: no
// match starts inside a character there.
template <class Char>
class TrailByteTest {
public:
    TrailByteTest(ViewOf<Char> text, const LeadByteSet& leadBytes) : text_(text), leadBytes_(leadBytes) {}

    bool StartsOnTrailByte(std::size_t index) {
        if constexpr (!std::is_same_v<Char, char>) {
            return false;
        } else {
            std::size_t count = 0;
            for (std::size_t i = index; i > 0 && leadBytes_.IsLead(text_[i - 1]); --i) {
                if (i - 1 == lastIndex_) {
                    count += 1 + lastCount_;
                    break;
                }
                ++count;
            }
            lastIndex_ = index;
            lastCount_ = count;
            return count % 2 == 1;
        }
    }

private:
    ViewOf<Char> text_;
    const LeadByteSet& leadBytes_;
    std::size_t lastIndex_ = NotFound;
    std::size_t lastCount_ = 0;
};

// Index of the first match of pattern in text that CharAwareFind accepts.
template <class Char>
std::size_t CharAwareIndex(ViewOf<Char> pattern, ViewOf<Char> text, const LeadByteSet& leadBytes) {
    if (pattern.empty() || text.empty()) return NotFound;
    const ViewOf<Char> searched = BeforeNul(text);
    TrailByteTest<Char> test(text, leadBytes);
    for (std::size_t i = searched.find(pattern); i != NotFound; i = searched.find(pattern, i + 1)) {
        if (!test.StartsOnTrailByte(i)) return i;
    }
    return NotFound;
}

constexpr Ascii Http("http");
constexpr Ascii Https("https");
constexpr Ascii Ftp("ftp");
constexpr Ascii SchemeEnd("://");

// Index of the first URL prefix in a text already cut at its first NUL that
// CharAwareFind would accept for its own prefix. All three prefixes end in
// "://", which cannot overlap itself, and at most one of them can end at a
// given "://"; walking the "://" once therefore meets every candidate of all
// three in text order, and the first accepted one is the leftmost of the
// three searches' results.
template <class Char>
std::size_t UrlStartIndex(ViewOf<Char> searched, const LeadByteSet& leadBytes) {
    const ViewOf<Char> schemes[] = {Http.As<Char>(), Https.As<Char>(), Ftp.As<Char>()};
    TrailByteTest<Char> test(searched, leadBytes);
    const Char* const end = searched.data() + searched.size();
    for (const Char* colon = byte_scan::FindAny(Colon, searched.data(), end); colon != end;
         colon = byte_scan::FindAny(Colon, colon + 1, end)) {
        const std::size_t sep = static_cast<std::size_t>(colon - searched.data());
        if (!searched.substr(sep).starts_with(SchemeEnd.As<Char>())) continue;
        for (ViewOf<Char> scheme : schemes) {
            if (sep < scheme.size() || searched.substr(sep - scheme.size(), scheme.size()) != scheme) continue;
            const std::size_t start = sep - scheme.size();
            if (!test.StartsOnTrailByte(start)) return start;
            break;
        }
    }
    return NotFound;
}

constexpr std::array<bool, 256> MakeUrlChars() {
    std::array<bool, 256> url{};
    for (int c = 'a'; c <= 'z'; ++c) url[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) url[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) url[static_cast<std::size_t>(c)] = true;
    for (char c : View(":/_.%~#-=+&?;")) url[static_cast<unsigned char>(c)] = true;
    return url;
}

constexpr std::array<bool, 256> UrlChars = MakeUrlChars();

// Every URL character is ASCII: a unit above 0xFF is none.
template <class Char>
bool IsUrlChar(Char c) {
    const unsigned value = byte_scan::ValueOf(c);
    return value < UrlChars.size() && UrlChars[value];
}

constexpr Ascii QuotEntity("&quot;");
constexpr Ascii LtEntity("&lt;");
constexpr Ascii GtEntity("&gt;");
constexpr Ascii AmpEntity("&amp;");

// The entities that escaping makes of characters that end a URL.
template <class Char>
bool BeginsClosingEntity(ViewOf<Char> text) {
    return text.starts_with(QuotEntity.As<Char>()) || text.starts_with(LtEntity.As<Char>()) ||
           text.starts_with(GtEntity.As<Char>());
}

template <class Char>
std::size_t UrlLengthAt(ViewOf<Char> text, std::size_t start) {
    std::size_t i = start;
    while (i < text.size() && IsUrlChar(text[i])) {
        if (text[i] == Char('&') && BeginsClosingEntity(text.substr(i))) break;
        ++i;
    }
    return i - start;
}

// The URL with its "&amp;" at index amp (the first that the character-aware
// search finds, or NotFound) turned back into "&", as the two pieces before
// and after the dropped "amp;" (the second empty, at the URL's end, when
// there is none).
template <class Char>
std::array<ViewOf<Char>, 2> HrefForm(ViewOf<Char> url, std::size_t amp) {
    if (amp == NotFound) return {url, url.substr(url.size())};
    return {url.substr(0, amp + 1), url.substr(amp + 5)};
}

// A URL answered Yes.
struct Link {
    std::size_t Start;   // index of the URL in the text
    std::size_t Length;  // of the URL
    std::size_t Amp;     // index in the URL of the "&amp;" whose "amp;" the href form drops, or NotFound
};

constexpr Ascii AnchorOpen("<a href=\"");
constexpr Ascii AnchorHrefEnd("\">");
constexpr Ascii AnchorClose("</a>");

// Writes the text with an anchor around each link from out on and returns
// the end. out may lie before the text in the same buffer by at least the
// units the anchors add: each anchor's opening, href form included, ends
// before its URL's units, which are read after it, and every piece is moved
// with memmove.
template <class Char>
Char* WriteLinked(ViewOf<Char> text, const std::vector<Link>& links, Char* out) {
    const auto put = [&out](ViewOf<Char> piece) {
        std::memmove(out, piece.data(), piece.size() * sizeof(Char));
        out += piece.size();
    };
    std::size_t copied = 0;
    for (const Link& link : links) {
        const ViewOf<Char> url = text.substr(link.Start, link.Length);
        put(text.substr(copied, link.Start - copied));
        put(AnchorOpen.As<Char>());
        for (ViewOf<Char> piece : HrefForm(url, link.Amp)) put(piece);
        put(AnchorHrefEnd.As<Char>());
        put(url);
        put(AnchorClose.As<Char>());
        copied = link.Start + link.Length;
    }
    put(text.substr(copied));
    return out;
}

// The units an anchor adds around its href form and link text.
constexpr std::size_t AnchorOverhead = View("<a href=\"\"></a>").size();

// The href form as the question's text. A URL's units are all ASCII, so a
// UTF-16 URL's bytes are its units narrowed: those of its WTF-8 form.
template <class Char>
void AppendHref(Text& href, ViewOf<Char> piece) {
    if constexpr (std::is_same_v<Char, char>) {
        href.append(piece);
    } else {
        for (Char c : piece) href += static_cast<char>(c);
    }
}

template <class String>
String LinkIn(String text, const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    using Char = CharOf<String>;
    CheckedSize checked{ViewOf<Char>(text)};
    checked.Require(0);
    const ViewOf<Char> input(text);
    // The rest is input[rest..]. Its first NUL is the input's first NUL at or
    // after rest, as no URL holds a NUL, so the cut is found once.
    const ViewOf<Char> searchable = BeforeNul(input);
    auto urlStartFrom = [&](std::size_t rest) {
        return UrlStartIndex(searchable.substr(std::min(rest, searchable.size())), leadBytes);
    };

    // Every question first, in text order; the answers do not change where
    // the next URL is. Only the URLs answered Yes are kept.
    std::vector<Link> links;
    std::int64_t added = 0;
    Text href;  // reused for every URL
    for (std::size_t rest = 0, start; rest < input.size() && (start = urlStartFrom(rest)) != NotFound;) {
        const std::size_t at = rest + start;
        const ViewOf<Char> url = input.substr(at, UrlLengthAt(input, at));
        const std::size_t amp = CharAwareIndex(AmpEntity.As<Char>(), url, leadBytes);
        href.clear();
        for (ViewOf<Char> piece : HrefForm(url, amp)) AppendHref(href, piece);
        if (ask(href)) {
            links.push_back({at, url.size(), amp});
            const std::size_t hrefLength = url.size() - (amp == NotFound ? 0 : 4);
            added += static_cast<std::int64_t>(AnchorOverhead + hrefLength);
        }
        rest = at + url.size();
    }
    // Every answer No: the text comes back as it came, without a copy.
    if (links.empty()) return text;

    checked.Require(added);
    const std::size_t linkedSize = input.size() + static_cast<std::size_t>(added);
    if (linkedSize <= text.capacity()) {
        // In the text's own memory.
        const ViewOf<Char> moved = MoveToEnd(text, linkedSize);
        WriteLinked(moved, links, text.data());
        return text;
    }
    String output(text.get_allocator());
    output.resize(linkedSize);
    WriteLinked(input, links, output.data());
    return output;
}

// Position of an index into a text whose length has been checked.
Pos PosOf(std::size_t index) { return index == NotFound ? 0 : static_cast<Pos>(index + 1); }

}  // namespace

Pos CharAwareFind(std::string_view pattern, std::string_view text, const LeadByteSet& leadBytes) {
    RequireTextSize(pattern.size());
    RequireTextSize(text.size());
    return PosOf(CharAwareIndex<char>(pattern, text, leadBytes));
}

Text LinkUrls(Text text, const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    return LinkIn(std::move(text), leadBytes, ask);
}

std::pmr::string LinkUrls(std::pmr::string text, const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    return LinkIn(std::move(text), leadBytes, ask);
}

std::u16string LinkUrls(std::u16string text, const AskAboutUrl& ask) {
    return LinkIn(std::move(text), LeadByteSet(), ask);
}

std::pmr::u16string LinkUrls(std::pmr::u16string text, const AskAboutUrl& ask) {
    return LinkIn(std::move(text), LeadByteSet(), ask);
}

}  // namespace brhtml::br_conv
