#include "core/br_conv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/byte_scan.h"

namespace brhtml::br_conv {

namespace {

using View = std::string_view;
constexpr std::size_t NotFound = View::npos;

constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

using byte_scan::Replacement;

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

const byte_scan::ReplaceTable<4> SpecialCharReplacer(Entities);
const byte_scan::ReplaceTable<2> LineBreakReplacer(LineBreaks);
const byte_scan::ReplaceTable<6> SpecialCharOrLineBreakReplacer(EntitiesAndLineBreaks);

// The bytes of the table in a text, counted before anything is written.
// Size is the result's; Room what converting in the text's own memory takes:
// its size plus every byte the replacements add before any removal, as the
// unread rest must stay ahead of what is written.
struct ReplacedSize {
    std::size_t Size;
    std::size_t Room;
};

// The first `steps` entries of the table make an intermediate text of their
// own (the escaped text before its line breaks are converted), which must
// fit a text as well.
template <std::size_t N>
ReplacedSize CountReplaced(View text, const byte_scan::ReplaceTable<N>& table, std::size_t steps) {
    const auto counts = byte_scan::CountEach(table.Bytes(), text.data(), text.data() + text.size());
    std::int64_t size = static_cast<std::int64_t>(text.size());
    std::size_t room = text.size();
    for (std::size_t i = 0; i < N; ++i) {
        if (i == steps) RequireTextSize(size);
        const std::size_t with = table.Replacements()[i].With.size();
        size += static_cast<std::int64_t>(counts[i]) * (static_cast<std::int64_t>(with) - 1);
        if (with > 1) room += counts[i] * (with - 1);
    }
    RequireTextSize(size);
    return {static_cast<std::size_t>(size), room};
}

// The text with every byte of the table replaced, in a new text of the
// size counted before.
template <std::size_t N>
Text WriteReplacedCopy(const Text& text, std::size_t size, const byte_scan::ReplaceTable<N>& table) {
    Text result;
    result.resize(size + byte_scan::WriteRoom);
    byte_scan::WriteReplaced(table, text.data(), text.data() + text.size(), result.data());
    result.resize(size);
    return result;
}

// The text with every byte of the table replaced, in a new text allocated
// once at the size counted first.
template <std::size_t N>
Text ReplaceEach(const Text& text, const byte_scan::ReplaceTable<N>& table, std::size_t steps = N) {
    RequireTextSize(text);
    return WriteReplacedCopy(text, CountReplaced(text, table, steps).Size, table);
}

// For converting a text in its own memory: grows it to room bytes (within
// its capacity) and moves its bytes to their end, where the conversion reads
// them while it writes from the front; returns them. Only the pages up to
// room are touched.
View MoveToEnd(Text& text, std::size_t room) {
    const std::size_t size = text.size();
    text.resize(room);
    char* const moved = text.data() + (room - size);
    std::memmove(moved, text.data(), size);
    return View(moved, size);
}

// The same in the text's own memory when its capacity holds the room the
// conversion needs: the text's size, the bytes the replacements add and
// WriteRoom, which keeps the writer WriteRoom bytes behind the reader.
// Otherwise in a new text, as above.
template <std::size_t N>
Text ReplaceEachInPlace(Text&& text, const byte_scan::ReplaceTable<N>& table, std::size_t steps = N) {
    RequireTextSize(text);
    const ReplacedSize counted = CountReplaced(text, table, steps);
    const std::size_t room = counted.Room + byte_scan::WriteRoom;
    if (room > text.capacity()) return WriteReplacedCopy(text, counted.Size, table);
    const View moved = MoveToEnd(text, room);
    const char* const end = byte_scan::WriteReplaced(table, moved.data(), moved.data() + moved.size(), text.data());
    text.resize(static_cast<std::size_t>(end - text.data()));
    return std::move(text);
}

// Whole texts are scanned with byte_scan rather than the C library's
// memchr, which is a byte loop in some runtimes (the msvcrt Wine provides).
constexpr byte_scan::ByteSet<1> Nul{0};
constexpr byte_scan::ByteSet<1> Colon{':'};

// The part of a text that the character-aware search looks at: the bytes
// before its first NUL.
View BeforeNul(View text) {
    const char* const nul = byte_scan::FindAny(Nul, text.data(), text.data() + text.size());
    return text.substr(0, static_cast<std::size_t>(nul - text.data()));
}

// Decides whether a match starts on the second byte of a double-byte
// character: it does when an odd number of lead bytes stand right before
// it, counted back to the start of the searched text. Matches must be tested
// in increasing order; the count of the previous one is kept so that a long
// run of lead bytes is never walked twice.
class TrailByteTest {
public:
    TrailByteTest(View text, const LeadByteSet& leadBytes) : text_(text), leadBytes_(leadBytes) {}

    bool StartsOnTrailByte(std::size_t index) {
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

private:
    View text_;
    const LeadByteSet& leadBytes_;
    std::size_t lastIndex_ = NotFound;
    std::size_t lastCount_ = 0;
};

// Index of the first match of pattern in text that CharAwareFind accepts.
std::size_t CharAwareIndex(View pattern, View text, const LeadByteSet& leadBytes) {
    if (pattern.empty() || text.empty()) return NotFound;
    const View searched = BeforeNul(text);
    TrailByteTest test(text, leadBytes);
    for (std::size_t i = searched.find(pattern); i != NotFound; i = searched.find(pattern, i + 1)) {
        if (!test.StartsOnTrailByte(i)) return i;
    }
    return NotFound;
}

constexpr View Schemes[] = {"http", "https", "ftp"};
constexpr View SchemeEnd = "://";

// Index of the first URL prefix in a text already cut at its first NUL that
// CharAwareFind would accept for its own prefix. All three prefixes end in
// "://", which cannot overlap itself, and at most one of them can end at a
// given "://"; walking the "://" once therefore meets every candidate of all
// three in text order, and the first accepted one is the leftmost of the
// three searches' results.
std::size_t UrlStartIndex(View searched, const LeadByteSet& leadBytes) {
    TrailByteTest test(searched, leadBytes);
    const char* const end = searched.data() + searched.size();
    for (const char* colon = byte_scan::FindAny(Colon, searched.data(), end); colon != end;
         colon = byte_scan::FindAny(Colon, colon + 1, end)) {
        const std::size_t sep = static_cast<std::size_t>(colon - searched.data());
        if (!searched.substr(sep).starts_with(SchemeEnd)) continue;
        for (View scheme : Schemes) {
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
    for (char c : View(":/_.%~#-=+&?;")) url[Byte(c)] = true;
    return url;
}

constexpr std::array<bool, 256> UrlChars = MakeUrlChars();

// The entities that escaping makes of characters that end a URL.
bool BeginsClosingEntity(View text) {
    return text.starts_with("&quot;") || text.starts_with("&lt;") || text.starts_with("&gt;");
}

std::size_t UrlLengthAt(View text, std::size_t start) {
    std::size_t i = start;
    while (i < text.size() && UrlChars[Byte(text[i])]) {
        if (text[i] == '&' && BeginsClosingEntity(text.substr(i))) break;
        ++i;
    }
    return i - start;
}

// The URL with its "&amp;" at index amp (the first that the character-aware
// search finds, or NotFound) turned back into "&", as the two pieces before
// and after the dropped "amp;" (the second empty, at the URL's end, when
// there is none).
std::array<View, 2> HrefForm(View url, std::size_t amp) {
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
// bytes the anchors add: each anchor's opening, href form included, ends
// before its URL's bytes, which are read after it, and every piece is moved
// with memmove.
char* WriteLinked(View text, const std::vector<Link>& links, char* out) {
    const auto put = [&out](View piece) {
        std::memmove(out, piece.data(), piece.size());
        out += piece.size();
    };
    std::size_t copied = 0;
    for (const Link& link : links) {
        const View url = text.substr(link.Start, link.Length);
        put(text.substr(copied, link.Start - copied));
        put("<a href=\"");
        for (View piece : HrefForm(url, link.Amp)) put(piece);
        put("\">");
        put(url);
        put("</a>");
        copied = link.Start + link.Length;
    }
    put(text.substr(copied));
    return out;
}

// The bytes an anchor adds around its href form and link text.
constexpr std::size_t AnchorOverhead = View("<a href=\"\"></a>").size();

// Position of an index into a text whose length has been checked.
Pos PosOf(std::size_t index) { return index == NotFound ? 0 : static_cast<Pos>(index + 1); }

}  // namespace

bool HasSpecialChars(const Text& text) {
    const char* const end = text.data() + text.size();
    return byte_scan::FindAny(SpecialCharReplacer.Bytes(), text.data(), end) != end;
}

Text EscapeSpecialChars(const Text& text) { return ReplaceEach(text, SpecialCharReplacer); }

Text ConvertLineBreaks(const Text& text) { return ReplaceEach(text, LineBreakReplacer); }

Text ConvertLineBreaks(Text&& text) { return ReplaceEachInPlace(std::move(text), LineBreakReplacer); }

Text EscapeAndConvertLineBreaks(const Text& text) {
    return ReplaceEach(text, SpecialCharOrLineBreakReplacer, Entities.size());
}

Text EscapeAndConvertLineBreaks(Text&& text) {
    return ReplaceEachInPlace(std::move(text), SpecialCharOrLineBreakReplacer, Entities.size());
}

Pos CharAwareFind(const Text& pattern, const Text& text, const LeadByteSet& leadBytes) {
    RequireTextSize(pattern);
    RequireTextSize(text);
    return PosOf(CharAwareIndex(pattern, text, leadBytes));
}

Pos FindUrlStart(const Text& text, const LeadByteSet& leadBytes) {
    RequireTextSize(text);
    return PosOf(UrlStartIndex(BeforeNul(text), leadBytes));
}

Pos UrlLength(const Text& text, Pos start) {
    if (start < 1 || start > CheckedAdd(Length(text), 1)) RaiseRangeError();
    return static_cast<Pos>(UrlLengthAt(text, static_cast<std::size_t>(start - 1)));
}

Text LinkUrls(Text text, const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    RequireTextSize(text);
    const View input(text);
    // The rest is input[rest..]. Its first NUL is the input's first NUL at or
    // after rest, as no URL holds a NUL, so the cut is found once.
    const View searchable = BeforeNul(input);
    auto urlStartFrom = [&](std::size_t rest) {
        return UrlStartIndex(searchable.substr(std::min(rest, searchable.size())), leadBytes);
    };

    // Every question first, in text order; the answers do not change where
    // the next URL is. Only the URLs answered Yes are kept.
    std::vector<Link> links;
    std::int64_t size = static_cast<std::int64_t>(input.size());
    Text href;  // reused for every URL
    for (std::size_t rest = 0, start; rest < input.size() && (start = urlStartFrom(rest)) != NotFound;) {
        const std::size_t at = rest + start;
        const View url = input.substr(at, UrlLengthAt(input, at));
        const std::size_t amp = CharAwareIndex("&amp;", url, leadBytes);
        href.clear();
        for (View piece : HrefForm(url, amp)) href.append(piece);
        if (ask(href)) {
            links.push_back({at, url.size(), amp});
            const std::size_t hrefLength = url.size() - (amp == NotFound ? 0 : 4);
            size += static_cast<std::int64_t>(AnchorOverhead + hrefLength);
        }
        rest = at + url.size();
    }
    // Every answer No: the text comes back as it came, without a copy.
    if (links.empty()) return text;

    RequireTextSize(size);
    const auto linkedSize = static_cast<std::size_t>(size);
    if (linkedSize <= text.capacity()) {
        // In the text's own memory.
        const View moved = MoveToEnd(text, linkedSize);
        WriteLinked(moved, links, text.data());
        return text;
    }
    Text output;
    output.resize(linkedSize);
    WriteLinked(input, links, output.data());
    return output;
}

}  // namespace brhtml::br_conv
