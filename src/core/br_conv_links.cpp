// The URL linker: finding each URL as the user's text reads it (never on
// the second byte of a double-byte character, never after a NUL), one
// question per URL, and the anchors written in one pass; and the same
// search on a text before it is converted, for the whole conversion.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <span>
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
constexpr byte_scan::ByteSet<1> Colon{':'};

// The part of a text that the character-aware search looks at: the units
// before its first NUL.
using byte_scan::BeforeNul;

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

constexpr Ascii SchemeEnd("://");
static_assert(UrlSchemeEnd == View("://"));

// An ASCII text of up to 15 units, made at compile time from a view, in
// either unit type.
struct AsciiForms {
    char Bytes[15]{};
    char16_t Units[15]{};
    std::size_t Size = 0;

    constexpr AsciiForms() = default;
    constexpr explicit AsciiForms(View text) : Size(text.size()) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            Bytes[i] = text[i];
            Units[i] = static_cast<char16_t>(text[i]);
        }
    }
    template <class Char>
    constexpr ViewOf<Char> As() const {
        if constexpr (std::is_same_v<Char, char>) {
            return {Bytes, Size};
        } else {
            return {Units, Size};
        }
    }
};

constexpr std::size_t SchemeCount = std::size(UrlPrefixes);

// The schemes of UrlPrefixes, the "://" they end in taken off. The walk over
// the "://" (UrlStartIndex, LinkPlanner::AtColon) holds because every prefix
// ends in it and no scheme ends in another, so that at most one of them ends
// at a given "://".
constexpr std::array<AsciiForms, SchemeCount> MakeSchemes() {
    std::array<AsciiForms, SchemeCount> schemes{};
    for (std::size_t i = 0; i < SchemeCount; ++i) {
        const View prefix = UrlPrefixes[i];
        schemes[i] = AsciiForms(prefix.substr(0, prefix.size() - UrlSchemeEnd.size()));
    }
    return schemes;
}

constexpr bool PrefixesFitTheWalk(std::span<const View> prefixes) {
    for (const View prefix : prefixes) {
        if (prefix.size() <= UrlSchemeEnd.size() || !prefix.ends_with(UrlSchemeEnd) || prefix.size() > 15) return false;
        if (prefix.substr(0, prefix.size() - UrlSchemeEnd.size()).find(':') != View::npos) return false;
    }
    for (const View a : prefixes)
        for (const View b : prefixes)
            if (a != b && a.ends_with(b)) return false;
    return true;
}
static_assert(PrefixesFitTheWalk(UrlPrefixes),
              "every URL prefix is a scheme without ':' and the \"://\", none ending another");
// The check turns away each kind of prefix the walk cannot take.
constexpr View NoScheme[] = {"://"};
constexpr View NoSchemeEnd[] = {"http:/"};
constexpr View TooLong[] = {"abcdefghijklm://"};  // 16: more than an AsciiForms holds
constexpr View ColonInScheme[] = {"a:b://"};
constexpr View OneEndsAnother[] = {"http://", "ttp://"};
static_assert(PrefixesFitTheWalk(std::to_array<View>({"abcdefghijkl://"})) && !PrefixesFitTheWalk(NoScheme) &&
              !PrefixesFitTheWalk(NoSchemeEnd) && !PrefixesFitTheWalk(TooLong) && !PrefixesFitTheWalk(ColonInScheme) &&
              !PrefixesFitTheWalk(OneEndsAnother));

constexpr std::array<AsciiForms, SchemeCount> SchemeTable = MakeSchemes();

// The schemes, in the order they are tried at a "://".
template <class Char>
std::array<ViewOf<Char>, SchemeCount> Schemes() {
    std::array<ViewOf<Char>, SchemeCount> schemes;
    for (std::size_t i = 0; i < SchemeCount; ++i) schemes[i] = SchemeTable[i].template As<Char>();
    return schemes;
}

// Index of the first URL prefix in a text already cut at its first NUL that
// CharAwareFind would accept for its own prefix. All three prefixes end in
// "://", which cannot overlap itself, and at most one of them can end at a
// given "://"; walking the "://" once therefore meets every candidate of all
// three in text order, and the first accepted one is the leftmost of the
// three searches' results.
template <class Char>
std::size_t UrlStartIndex(ViewOf<Char> searched, const LeadByteSet& leadBytes) {
    const std::array<ViewOf<Char>, SchemeCount> schemes = Schemes<Char>();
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

constexpr Ascii AmpEntity("&amp;");

// The entities escaping makes of characters that end a URL: those of the
// escape table (Entities) whose character is no URL character.
constexpr std::size_t ClosingEntityCount() {
    std::size_t count = 0;
    for (const Replacement& r : Entities)
        if (!UrlChars[r.Byte]) ++count;
    return count;
}

constexpr std::array<AsciiForms, ClosingEntityCount()> MakeClosingEntities() {
    std::array<AsciiForms, ClosingEntityCount()> entities{};
    std::size_t n = 0;
    for (const Replacement& r : Entities)
        if (!UrlChars[r.Byte]) entities[n++] = AsciiForms(r.With);
    return entities;
}

constexpr std::array<AsciiForms, ClosingEntityCount()> ClosingEntities = MakeClosingEntities();
// The "&amp;" of the URL's "&", which stays in it.
static_assert(UrlChars['&']);

// Whether a text begins with one of the entities that escaping makes of
// characters that end a URL, told by startsWith of each entity.
template <class Char, class StartsWith>
bool BeginsClosingEntity(StartsWith startsWith) {
    for (const AsciiForms& entity : ClosingEntities)
        if (startsWith(entity.template As<Char>())) return true;
    return false;
}

template <class Char>
bool BeginsClosingEntity(ViewOf<Char> text) {
    return BeginsClosingEntity<Char>([text](ViewOf<Char> entity) { return text.starts_with(entity); });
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
        ConvertAtEnd(text, linkedSize, [&](ViewOf<Char> moved, Char* out) {
            WriteLinked(moved, links, out);
            return linkedSize;
        });
        return text;
    }
    return WrittenOnce<String>(linkedSize, text.get_allocator(), [&](Char* out) { WriteLinked(input, links, out); });
}

// The converted text read around places of the text it is made from, as
// LinkPlanner needs it. A carriage return becomes nothing, so every walk
// steps over it; every other unit becomes one or more units. Every
// replacement of more than one unit ends in ';' or a line feed, neither
// a letter nor a unit the URL search needs after it, so a scheme starts and
// a URL ends only where the units of one unit of the text end and those of
// the next begin.
template <std::size_t N, class Char>
class ConvertedReader {
public:
    ConvertedReader(ViewOf<Char> text, const byte_scan::ReplaceTable<N, Char>& table) : text_(text), table_(table) {}

    ViewOf<Char> UnitsOf(std::size_t index) const { return ConvertedUnits(table_, text_[index]); }

    // Whether what the units from index on become begins with pattern.
    bool StartsWith(std::size_t index, ViewOf<Char> pattern) const {
        std::size_t matched = 0;
        for (; matched < pattern.size() && index < text_.size(); ++index) {
            for (Char unit : UnitsOf(index)) {
                if (matched == pattern.size()) return true;
                if (unit != pattern[matched++]) return false;
            }
        }
        return matched == pattern.size();
    }

    // Where the units from that index up to before end become, back to
    // from, exactly pattern at their end: the index of the unit that begins
    // it, or NotFound.
    std::size_t StartOfEnding(std::size_t from, std::size_t end, ViewOf<Char> pattern) const {
        std::size_t left = pattern.size();
        for (std::size_t index = end; index > from; --index) {
            const ViewOf<Char> units = UnitsOf(index - 1);
            for (std::size_t k = units.size(); k > 0; --k) {
                if (left == 0) return NotFound;  // ends inside a replacement
                if (units[k - 1] != pattern[--left]) return NotFound;
            }
            if (left == 0) return index - 1;
        }
        return NotFound;
    }

private:
    ViewOf<Char> text_;
    const byte_scan::ReplaceTable<N, Char>& table_;
};

constexpr byte_scan::ByteSet<2> ColonOrNul{':', 0};

}  // namespace

namespace detail {

// As LinkIn on the converted text: the same "://" walked, the same schemes
// tried in the same order, the same lead bytes counted back to where the
// search resumed (TrailByteTest, with the count of the last start tested
// kept), the same URL characters and the same questions; indices are the
// text's, lengths the converted text's.
template <std::size_t N, class Char>
LinkPlanner<N, Char>::LinkPlanner(ViewOf<Char> text, const byte_scan::ReplaceTable<N, Char>& table,
                                  const LeadByteSet& leadBytes, const AskAboutUrl& ask)
    : text_(text), table_(table), leadBytes_(leadBytes), ask_(ask) {}

template <std::size_t N, class Char>
void LinkPlanner<N, Char>::ScanTo(std::size_t end) {
    const Char* const begin = text_.data();
    // The units before the first NUL, which the conversion keeps as it is.
    while (!ended_ && next_ < end) {
        const Char* const found = byte_scan::FindAny(ColonOrNul, begin + next_, begin + end);
        if (found == begin + end) {
            next_ = end;
            return;
        }
        if (*found == Char(0)) {
            ended_ = true;
            return;
        }
        const auto colon = static_cast<std::size_t>(found - begin);
        next_ = colon + 1;
        AtColon(colon);
        next_ = std::max(next_, rest_);
    }
}

template <std::size_t N, class Char>
bool LinkPlanner<N, Char>::StartsOnTrailByte(std::size_t index) {
    if constexpr (!std::is_same_v<Char, char>) {
        return false;
    } else {
        std::size_t count = 0;
        for (std::size_t i = index; i > rest_; --i) {
            if (i == lastStart_) {
                count += lastCount_;
                break;
            }
            const ViewOf<Char> units = ConvertedUnits(table_, text_[i - 1]);
            std::size_t lead = 0;
            while (lead < units.size() && leadBytes_.IsLead(units[units.size() - 1 - lead])) ++lead;
            count += lead;
            if (lead != units.size()) break;
        }
        lastStart_ = index;
        lastCount_ = count;
        return count % 2 == 1;
    }
}

template <std::size_t N, class Char>
void LinkPlanner<N, Char>::AtColon(std::size_t sep) {
    const ConvertedReader<N, Char> converted(text_, table_);
    // The "//" of the "://" after the colon.
    if (!converted.StartsWith(sep + 1, SchemeEnd.As<Char>().substr(1))) return;
    std::size_t start = NotFound;
    for (ViewOf<Char> scheme : Schemes<Char>()) {
        start = converted.StartOfEnding(rest_, sep, scheme);
        if (start == NotFound) continue;
        if (StartsOnTrailByte(start)) return;
        break;
    }
    if (start == NotFound) return;

    // The URL's units as converted: an "&" of the text stays one or
    // becomes "&amp;", which never closes it; a carriage return becomes
    // nothing; every other unit that converts begins with a unit that is no
    // URL character or with an "&" that closes it. The runs between are
    // the text's own units.
    const bool escapes = table_.Of(Char('&')).Replaced;
    url_.clear();
    std::size_t run = start;
    std::size_t i = start;
    for (; i < text_.size(); ++i) {
        const Char unit = text_[i];
        if (unit == Char('&')) {
            if (!escapes) {
                // The "&" stays as it is, and may begin an entity.
                if (BeginsClosingEntity<Char>([&](ViewOf<Char> entity) { return converted.StartsWith(i, entity); }))
                    break;
                continue;
            }
        } else if (unit != Char('\r')) {
            if (!IsUrlChar(unit)) break;
            continue;
        }
        url_.append(text_.substr(run, i - run));
        if (unit == Char('&')) url_.append(AmpEntity.As<Char>());
        run = i + 1;
    }
    url_.append(text_.substr(run, i - run));
    const std::size_t amp = CharAwareIndex(AmpEntity.As<Char>(), ViewOf<Char>(url_), leadBytes_);
    href_.clear();
    for (ViewOf<Char> piece : HrefForm(ViewOf<Char>(url_), amp)) AppendHref(href_, piece);
    if (ask_(href_)) {
        plan_.Links.push_back({start, i, url_.size(), amp});
        plan_.Added += static_cast<std::int64_t>(AnchorOverhead + plan_.Links.back().HrefLength());
    }
    // The search resumes after the URL, its lead bytes counted back to there.
    rest_ = i;
    lastStart_ = NotFound;
    lastCount_ = 0;
}

template class LinkPlanner<LineBreaks.size(), char>;
template class LinkPlanner<EntitiesAndLineBreaks.size(), char>;
template class LinkPlanner<LineBreaks.size(), char16_t>;
template class LinkPlanner<EntitiesAndLineBreaks.size(), char16_t>;

}  // namespace detail

namespace {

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

}  // namespace brhtml::br_conv
