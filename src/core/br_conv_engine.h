#pragma once
// What the two engines of br_conv share: the replacing engine
// (br_conv_replace.cpp: escaping and line breaks) and the URL linker
// (br_conv_links.cpp), and the whole conversion that plans with both and
// writes once (br_conv_convert.cpp). Not for use outside br_conv.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/br_conv.h"
#include "core/byte_scan.h"
#include "core/lead_bytes.h"
#include "core/second_thread.h"
#include "core/text.h"

namespace brhtml::br_conv::detail {

// The operations run alike on bytes (char) and on UTF-16 code units
// (char16_t). Every byte they look for, replace or add is ASCII, and a UTF-16
// text holds those as single units, so on UTF-16 they give the units of what
// they give on the text's WTF-8 form; a unit above 0x7F is never one of them.
template <class Char>
using ViewOf = std::basic_string_view<Char>;
template <class String>
using CharOf = typename String::value_type;

using View = std::string_view;
inline constexpr std::size_t NotFound = View::npos;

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
            return {Bytes, std::size(Bytes)};
        } else {
            return {Units, std::size(Units)};
        }
    }
};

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

    // Whether the size plus added fits a text as far as can be told without
    // counting: true means it fits, false that it may not.
    bool SurelyFits(std::int64_t added) const { return Fits(added); }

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
    std::size_t size_;
    bool exact_;
};

using byte_scan::Replacement;

// What escaping and the line breaks replace.
// (Their sizes are counted from the rows.)
inline constexpr auto Entities = std::to_array<Replacement>({
    {'"', "&quot;"},
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
});

inline constexpr auto LineBreaks = std::to_array<Replacement>({
    {'\n', "<br>\r\n"},
    {'\r', ""},
});

template <std::size_t A, std::size_t B>
constexpr std::array<Replacement, A + B> Joined(const std::array<Replacement, A>& first,
                                                const std::array<Replacement, B>& second) {
    std::array<Replacement, A + B> joined{};
    for (std::size_t i = 0; i < A; ++i) joined[i] = first[i];
    for (std::size_t i = 0; i < B; ++i) joined[A + i] = second[i];
    return joined;
}

// Both tables in one: their bytes are disjoint and no entity holds a line
// break's byte, so one pass gives what escaping and then converting the line
// breaks give in turn (the "<br>" a line break becomes is never escaped).
inline constexpr std::array<Replacement, Entities.size() + LineBreaks.size()> EntitiesAndLineBreaks =
    Joined(Entities, LineBreaks);

constexpr bool TablesStayApart(std::span<const Replacement> entities, std::span<const Replacement> lineBreaks) {
    for (const Replacement& entity : entities)
        for (const Replacement& lineBreak : lineBreaks)
            if (entity.Byte == lineBreak.Byte || entity.With.find(static_cast<char>(lineBreak.Byte)) != View::npos)
                return false;
    return true;
}
static_assert(TablesStayApart(Entities, LineBreaks),
              "one pass of both tables gives what escaping and then the line breaks give");
// The check turns away an entity of a line break's byte, and one whose
// replacement holds such a byte.
static_assert(!TablesStayApart(std::to_array<Replacement>({{'\n', "&#10;"}}), LineBreaks) &&
              !TablesStayApart(std::to_array<Replacement>({{'<', "&\r;"}}), LineBreaks));
static_assert(byte_scan::ReplaceTable<EntitiesAndLineBreaks.size()>::Fits(EntitiesAndLineBreaks));

constexpr std::size_t LongestReplacement() {
    std::size_t longest = 0;
    for (const Replacement& r : EntitiesAndLineBreaks) longest = std::max(longest, r.With.size());
    return longest;
}
static_assert(LongestReplacement() == LargestExpansion, "br_conv.h's LargestExpansion is the longest replacement");

template <class Char>
inline const byte_scan::ReplaceTable<Entities.size(), Char> SpecialCharReplacer(Entities);
template <class Char>
inline const byte_scan::ReplaceTable<LineBreaks.size(), Char> LineBreakReplacer(LineBreaks);
template <class Char>
inline const byte_scan::ReplaceTable<EntitiesAndLineBreaks.size(), Char> SpecialCharOrLineBreakReplacer(
    EntitiesAndLineBreaks);

// The units of the table in a text, counted before anything is written.
// Size is the result's; Room what converting in the text's own memory takes:
// its size plus every unit the replacements add before any removal, as the
// unread rest must stay ahead of what is written.
struct ReplacedSize {
    std::size_t Size;
    std::size_t Room;
};

// The sizes of the text of size units with the units of the table counted
// (in the order of its replacements), checked. The first `steps` entries of
// the table make an intermediate text of their own (the escaped text before
// its line breaks are converted), which must fit a text as well.
template <class Char, std::size_t N>
ReplacedSize SizeReplaced(std::size_t size, const std::array<std::size_t, N>& counts, CheckedSize& checked,
                          const byte_scan::ReplaceTable<N, Char>& table, std::size_t steps) {
    std::int64_t added = 0;
    std::size_t room = size;
    for (std::size_t i = 0; i < N; ++i) {
        if (i == steps) checked.Require(added);
        const std::size_t with = table.Replacements()[i].With.size();
        added += static_cast<std::int64_t>(counts[i]) * (static_cast<std::int64_t>(with) - 1);
        if (with > 1) room += counts[i] * (with - 1);
    }
    checked.Require(added);
    return {static_cast<std::size_t>(static_cast<std::int64_t>(size) + added), room};
}

template <class Char, std::size_t N>
ReplacedSize CountReplaced(ViewOf<Char> text, CheckedSize& checked, const byte_scan::ReplaceTable<N, Char>& table,
                           std::size_t steps) {
    const auto counts = byte_scan::CountEach(table.Bytes(), text.data(), text.data() + text.size());
    return SizeReplaced<Char>(text.size(), counts, checked, table, steps);
}

// The most units a replacement of the table adds.
template <std::size_t N, class Char>
std::size_t MostAdded(const byte_scan::ReplaceTable<N, Char>& table) {
    std::size_t most = 0;
    for (const Replacement& r : table.Replacements()) most = std::max(most, r.With.size());
    return most == 0 ? 0 : most - 1;
}

// The units a unit of the text becomes under the table: its replacement,
// or the unit itself.
template <std::size_t N, class Char>
ViewOf<Char> ConvertedUnits(const byte_scan::ReplaceTable<N, Char>& table, const Char& unit) {
    const auto& padded = table.Of(unit);
    return padded.Replaced ? ViewOf<Char>(padded.Units.data(), padded.Length) : ViewOf<Char>(&unit, 1);
}

// A URL of the text that a table converts, found in the text before it is
// converted (LinkPlanner) and answered Yes.
struct PlannedLink {
    std::size_t Start;   // index in the text of the URL's first unit
    std::size_t End;     // index in the text after its last unit
    std::size_t Length;  // of the URL once converted
    std::size_t Amp;     // index in the converted URL of the "&amp;" whose "amp;" the href form drops, or NotFound

    std::size_t HrefLength() const { return Length - (Amp == NotFound ? 0 : 4); }
};

struct LinkPlan {
    std::vector<PlannedLink> Links;
    std::int64_t Added = 0;  // the units the anchors add
};

// Finds the URLs that LinkUrls finds in what the table makes of the text,
// with the same questions in the same order, in the text itself: only the
// units around each colon are looked at in their converted form, as the
// replacements make them (br_conv_links.cpp). The text is looked at piece
// by piece, so that a caller can count each piece while it is in the cache;
// the sizes are not checked here.
template <std::size_t N, class Char>
class LinkPlanner {
public:
    LinkPlanner(ViewOf<Char> text, const byte_scan::ReplaceTable<N, Char>& table, const LeadByteSet& leadBytes,
                const AskAboutUrl& ask);

    // Looks at every colon before index end not looked at yet, asking about
    // each URL found there (one may run past end); after the text's first
    // NUL, at nothing more.
    void ScanTo(std::size_t end);
    LinkPlan TakePlan() { return std::move(plan_); }

private:
    void AtColon(std::size_t sep);
    bool StartsOnTrailByte(std::size_t start);

    ViewOf<Char> text_;
    const byte_scan::ReplaceTable<N, Char>& table_;
    const LeadByteSet& leadBytes_;
    const AskAboutUrl& ask_;
    std::size_t next_ = 0;  // where the search for colons goes on
    std::size_t rest_ = 0;  // where the search resumed after the last URL
    // The lead bytes counted before the last scheme tested since rest_.
    std::size_t lastStart_ = NotFound;
    std::size_t lastCount_ = 0;
    bool ended_ = false;           // the first NUL is behind
    std::basic_string<Char> url_;  // the converted URL, reused for every URL
    Text href_;
    LinkPlan plan_;
};

// The anchor around a URL: AnchorOpen, the href form, AnchorHrefEnd, the
// URL, AnchorClose.
inline constexpr Ascii AnchorOpen("<a href=\"");
inline constexpr Ascii AnchorHrefEnd("\">");
inline constexpr Ascii AnchorClose("</a>");

// The units an anchor adds around its href form and link text.
inline constexpr std::size_t AnchorOverhead = View("<a href=\"\"></a>").size();

// The smallest page of every system the program runs on.
inline constexpr std::size_t PageBytes = 4096;

// Writes one byte of every page of size bytes at bytes, front to back.
inline void TouchEachPage(char* bytes, std::size_t size) {
    auto* const at = reinterpret_cast<volatile char*>(bytes);
    for (std::size_t offset = 0; offset < size; offset += PageBytes) at[offset] = 0;
}

using brhtml::OnSecondThread;

// From this size on, a new text's pages are touched by two threads.
inline constexpr std::size_t TouchedByTwoBytes = std::size_t{1} << 20;

// Touches one byte of every page of a new text's memory before the
// conversion writes it. A page written for the first time costs the system
// more than the conversion's work on it, and taken in this short loop the
// faults cost less than spread through the conversion's loop. From
// TouchedByTwoBytes on, a second thread touches the text's second half while
// this one touches the first, so that two processors take the faults at once
// (the 64 MiB clipboard routes: 7-14 points nearer the copy into fresh
// memory with two processors than with one); where no thread can be
// started, this one touches it all. The halves meet on a page's edge, and
// both threads are done before anything is written.
template <class Char>
void TouchPages(Char* out, std::size_t units) {
    char* const bytes = reinterpret_cast<char*>(out);
    const std::size_t size = units * sizeof(Char);
    if (size >= TouchedByTwoBytes) {
        const std::size_t half = size / 2 / PageBytes * PageBytes;
        const std::jthread second = OnSecondThread([=] { TouchEachPage(bytes + half, size - half); });
        TouchEachPage(bytes, second.joinable() ? half : size);
        return;
    }
    TouchEachPage(bytes, size);
}

// A new text of size units from the allocator, written once by write
// (given where to write, with room for WriteRoom units past the size): its
// memory is never filled before. The pages are write's to touch.
template <class String, class Write>
String AllocatedOnce(std::size_t size, const typename String::allocator_type& allocator, Write write) {
    String result(allocator);
    result.resize_and_overwrite(size + byte_scan::WriteRoom, [&](CharOf<String>* out, std::size_t) {
        write(out);
        return size;
    });
    return result;
}

// The same, with the pages touched before write writes them.
template <class String, class Write>
String WrittenOnce(std::size_t size, const typename String::allocator_type& allocator, Write write) {
    return AllocatedOnce<String>(size, allocator, [&](CharOf<String>* out) {
        TouchPages(out, size);
        write(out);
    });
}

// For converting a text in its own memory: moves its units to the end of
// its first room units (within its capacity), where write reads them
// while it writes from the front; write returns the size of what it wrote,
// the text's new size. Only the pages up to room are touched, and none
// is filled before it is written.
template <class String, class Write>
void ConvertAtEnd(String& text, std::size_t room, Write write) {
    using Char = CharOf<String>;
    const std::size_t size = text.size();
    text.resize_and_overwrite(room, [&](Char* data, std::size_t) {
        Char* const moved = data + (room - size);
        std::memmove(moved, data, size * sizeof(Char));
        return static_cast<std::size_t>(write(ViewOf<Char>(moved, size), data));
    });
}

}  // namespace brhtml::br_conv::detail
