#include "core/br_conv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/byte_scan.h"

namespace brhtml::br_conv {

namespace {

// The operations run alike on bytes (char) and on UTF-16 code units
// (char16_t). Every byte they look for, replace or add is ASCII, and a UTF-16
// text holds those as single units, so on UTF-16 they give the units of what
// they give on the text's WTF-8 form; a unit above 0x7F is never one of them.
template <class Char>
using ViewOf = std::basic_string_view<Char>;
template <class String>
using CharOf = typename String::value_type;

using View = std::string_view;
constexpr std::size_t NotFound = View::npos;

using byte_scan::Replacement;

// An ASCII literal in either unit type.
template <std::size_t N>
struct Ascii {
    char Bytes[N - 1];
    char16_t Units[N - 1];

    consteval Ascii(const char (&text)[N]) : Bytes{}, Units{} {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            Bytes[i] = text[i];
            Units[i] = static_cast<char16_t>(text[i]);
        }
    }

    template <class Char>
    constexpr ViewOf<Char> As() const {
        if constexpr (std::is_same_v<Char, char>) {
            return {Bytes, N - 1};
        } else {
            return {Units, N - 1};
        }
    }
};

constexpr std::array<Replacement, 4> Entities{{
    {'"', "&quot;"},
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
}};

constexpr std::array<Replacement, 2> LineBreaks{{
    {'\n', "<br>\r\n"},
    {'\r', ""},
}};

// Both tables in one: their bytes are disjoint and no replacement holds a
// byte of the other table, so one pass gives what the two give in turn.
constexpr std::array<Replacement, 6> EntitiesAndLineBreaks{{
    Entities[0], Entities[1], Entities[2], Entities[3], LineBreaks[0], LineBreaks[1],
}};

static_assert(byte_scan::ReplaceTable<6>::Fits(EntitiesAndLineBreaks));

template <class Char>
const byte_scan::ReplaceTable<4, Char> SpecialCharReplacer(Entities);
template <class Char>
const byte_scan::ReplaceTable<2, Char> LineBreakReplacer(LineBreaks);
template <class Char>
const byte_scan::ReplaceTable<6, Char> SpecialCharOrLineBreakReplacer(EntitiesAndLineBreaks);

// The size a text's checks run on, plus what an operation adds. For bytes
// it is the text's size. For UTF-16 it is the size of the text's WTF-8
// form, which the UTF-8 route converts and checks: a UTF-16 text fails
// exactly where that route fails. Every addition is ASCII, one unit per
// byte. The WTF-8 size is counted only when three bytes a unit could pass
// the limit; no text that fits in memory with room to spare needs it.
class CheckedSize {
public:
    explicit CheckedSize(std::string_view text) : size_(text.size()), exact_(true) {}
    explicit CheckedSize(std::u16string_view units) : units_(units), exact_(false) {
        // A unit takes at most three bytes. Beyond the limit, counted at once.
        if (units.size() <= static_cast<std::size_t>(MaxTextLength)) {
            size_ = 3 * units.size();
        } else {
            Count();
        }
    }

    // Raises ERangeError unless the size plus added fits a text.
    void Require(std::int64_t added) {
        if (Fits(added)) return;
        if (!exact_) {
            Count();
            if (Fits(added)) return;
        }
        RaiseRangeError();
    }

private:
    bool Fits(std::int64_t added) const {
        return static_cast<std::int64_t>(size_) + added <= static_cast<std::int64_t>(MaxTextLength);
    }
    void Count() {
        size_ = byte_scan::Wtf8Length(units_.data(), units_.data() + units_.size());
        exact_ = true;
    }

    std::u16string_view units_;
    std::size_t size_ = 0;
    bool exact_;
};

// The units of the table in a text, counted before anything is written.
// Size is the result's; Room what converting in the text's own memory takes:
// its size plus every unit the replacements add before any removal, as the
// unread rest must stay ahead of what is written.
struct ReplacedSize {
    std::size_t Size;
    std::size_t Room;
};

// The first `steps` entries of the table make an intermediate text of their
// own (the escaped text before its line breaks are converted), which must
// fit a text as well.
template <class Char, std::size_t N>
ReplacedSize CountReplaced(ViewOf<Char> text, CheckedSize& checked, const byte_scan::ReplaceTable<N, Char>& table,
                           std::size_t steps) {
    const auto counts = byte_scan::CountEach(table.Bytes(), text.data(), text.data() + text.size());
    std::int64_t added = 0;
    std::size_t room = text.size();
    for (std::size_t i = 0; i < N; ++i) {
        if (i == steps) checked.Require(added);
        const std::size_t with = table.Replacements()[i].With.size();
        added += static_cast<std::int64_t>(counts[i]) * (static_cast<std::int64_t>(with) - 1);
        if (with > 1) room += counts[i] * (with - 1);
    }
    checked.Require(added);
    return {static_cast<std::size_t>(static_cast<std::int64_t>(text.size()) + added), room};
}

// The text with every unit of the table replaced, in a new text of the
// size counted before, allocated once with the allocator.
template <class String, std::size_t N>
String WriteReplacedCopy(ViewOf<CharOf<String>> text, std::size_t size,
                         const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                         const typename String::allocator_type& allocator) {
    String result(allocator);
    result.resize(size + byte_scan::WriteRoom);
    byte_scan::WriteReplaced(table, text.data(), text.data() + text.size(), result.data());
    result.resize(size);
    return result;
}

// The text with every unit of the table replaced, in a new text allocated
// once, with the allocator, at the size counted first.
template <class String, std::size_t N>
String ReplaceEach(ViewOf<CharOf<String>> text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                   std::size_t steps, const typename String::allocator_type& allocator = {}) {
    CheckedSize checked{text};
    checked.Require(0);
    const std::size_t size = CountReplaced<CharOf<String>>(text, checked, table, steps).Size;
    return WriteReplacedCopy<String>(text, size, table, allocator);
}

// For converting a text in its own memory: grows it to room units (within
// its capacity) and moves its units to their end, where the conversion reads
// them while it writes from the front; returns them. Only the pages up to
// room are touched.
template <class String>
ViewOf<CharOf<String>> MoveToEnd(String& text, std::size_t room) {
    const std::size_t size = text.size();
    text.resize(room);
    CharOf<String>* const moved = text.data() + (room - size);
    std::memmove(moved, text.data(), size * sizeof(CharOf<String>));
    return ViewOf<CharOf<String>>(moved, size);
}

// The same in the text's own memory when its capacity holds the room the
// conversion needs: the text's size, the units the replacements add and
// WriteRoom, which keeps the writer WriteRoom units behind the reader.
// Otherwise in a new text, as above.
template <class String, std::size_t N>
String ReplaceEachInPlace(String&& text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                          std::size_t steps = N) {
    using Char = CharOf<String>;
    CheckedSize checked{ViewOf<Char>(text)};
    checked.Require(0);
    const ReplacedSize counted = CountReplaced<Char>(text, checked, table, steps);
    const std::size_t room = counted.Room + byte_scan::WriteRoom;
    if (room > text.capacity()) return WriteReplacedCopy<String>(text, counted.Size, table, text.get_allocator());
    const ViewOf<Char> moved = MoveToEnd(text, room);
    const Char* const end = byte_scan::WriteReplaced(table, moved.data(), moved.data() + moved.size(), text.data());
    text.resize(static_cast<std::size_t>(end - text.data()));
    return std::move(text);
}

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

template <class Char>
bool HoldsSpecialChar(ViewOf<Char> text) {
    const Char* const end = text.data() + text.size();
    return byte_scan::FindAny(SpecialCharReplacer<Char>.Bytes(), text.data(), end) != end;
}

// Position of an index into a text whose length has been checked.
Pos PosOf(std::size_t index) { return index == NotFound ? 0 : static_cast<Pos>(index + 1); }

}  // namespace

bool HasSpecialChars(std::string_view text) { return HoldsSpecialChar<char>(text); }

bool HasSpecialChars(std::u16string_view units) {
    CheckedSize checked(units);
    checked.Require(0);
    return HoldsSpecialChar(units);
}

Text EscapeSpecialChars(const Text& text) {
    return ReplaceEach<Text>(text, SpecialCharReplacer<char>, Entities.size());
}

Text ConvertLineBreaks(const Text& text) { return ReplaceEach<Text>(text, LineBreakReplacer<char>, LineBreaks.size()); }

std::pmr::string ConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::string>(text, LineBreakReplacer<char>, LineBreaks.size(), memory);
}

std::pmr::u16string ConvertLineBreaks(std::u16string_view units, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::u16string>(units, LineBreakReplacer<char16_t>, LineBreaks.size(), memory);
}

Text ConvertLineBreaks(Text&& text) { return ReplaceEachInPlace(std::move(text), LineBreakReplacer<char>); }

std::u16string ConvertLineBreaks(std::u16string&& text) {
    return ReplaceEachInPlace(std::move(text), LineBreakReplacer<char16_t>);
}

Text EscapeAndConvertLineBreaks(const Text& text) {
    return ReplaceEach<Text>(text, SpecialCharOrLineBreakReplacer<char>, Entities.size());
}

std::pmr::string EscapeAndConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::string>(text, SpecialCharOrLineBreakReplacer<char>, Entities.size(), memory);
}

std::pmr::u16string EscapeAndConvertLineBreaks(std::u16string_view units, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::u16string>(units, SpecialCharOrLineBreakReplacer<char16_t>, Entities.size(), memory);
}

Text EscapeAndConvertLineBreaks(Text&& text) {
    return ReplaceEachInPlace(std::move(text), SpecialCharOrLineBreakReplacer<char>, Entities.size());
}

std::u16string EscapeAndConvertLineBreaks(std::u16string&& text) {
    return ReplaceEachInPlace(std::move(text), SpecialCharOrLineBreakReplacer<char16_t>, Entities.size());
}

Pos CharAwareFind(const Text& pattern, const Text& text, const LeadByteSet& leadBytes) {
    RequireTextSize(pattern);
    RequireTextSize(text);
    return PosOf(CharAwareIndex<char>(pattern, text, leadBytes));
}

Pos FindUrlStart(const Text& text, const LeadByteSet& leadBytes) {
    RequireTextSize(text);
    return PosOf(UrlStartIndex(BeforeNul<char>(text), leadBytes));
}

Pos UrlLength(const Text& text, Pos start) {
    if (start < 1 || start > CheckedAdd(Length(text), 1)) RaiseRangeError();
    return static_cast<Pos>(UrlLengthAt<char>(text, static_cast<std::size_t>(start - 1)));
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
