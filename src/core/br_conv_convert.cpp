// The whole conversion the modes make: the text read to count what it
// becomes and to find its URLs, every question asked, then the result
// written once, anchors and all, in memory allocated once at its size.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/br_conv.h"
#include "core/br_conv_engine.h"
#include "core/byte_scan.h"
#include "core/second_thread.h"
#include "core/utf16.h"

namespace brhtml::br_conv {

namespace {

using namespace detail;

template <class Char, std::size_t N>
Char* Put(Char* out, const Ascii<N>& piece) {
    const ViewOf<Char> units = piece.template As<Char>();
    std::memcpy(out, units.data(), units.size() * sizeof(Char));
    return out + units.size();
}

// Writes the text converted by the table, with an anchor around each link,
// from out on, and returns the end; up to WriteRoom units past it may be
// overwritten. out may lie before the text in the same buffer, as the
// replacing engine's in-place rule has it, by the room every unit the
// replacements and the anchors add takes (ConvertInOwnMemory): each link's
// URL is converted once, where its link text goes, and copied from there
// into its href form before it, so nothing is written beyond the units
// that the anchor adds before its URL is read. This form writes the units
// from index from to index to, with the links that lie between.
template <std::size_t N, class Char>
Char* WriteConverted(const byte_scan::ReplaceTable<N, Char>& table, ViewOf<Char> text, std::size_t from, std::size_t to,
                     std::span<const PlannedLink> links, Char* out) {
    const Char* const units = text.data();
    std::size_t done = from;
    for (const PlannedLink& link : links) {
        out = byte_scan::WriteReplaced(table, units + done, units + link.Start, out);
        Char* const href = Put(out, AnchorOpen);
        const std::size_t hrefLength = link.HrefLength();
        Char* const url = href + hrefLength + AnchorHrefEnd.As<Char>().size();
        byte_scan::WriteReplaced(table, units + link.Start, units + link.End, url);
        if (link.Amp == NotFound) {
            std::memcpy(href, url, link.Length * sizeof(Char));
        } else {
            // Without the "amp;" of the first "&amp;".
            std::memcpy(href, url, (link.Amp + 1) * sizeof(Char));
            std::memcpy(href + link.Amp + 1, url + link.Amp + 5, (link.Length - link.Amp - 5) * sizeof(Char));
        }
        Put(href + hrefLength, AnchorHrefEnd);
        out = Put(url + link.Length, AnchorClose);
        done = link.End;
    }
    return byte_scan::WriteReplaced(table, units + done, units + to, out);
}

template <std::size_t N, class Char>
Char* WriteConverted(const byte_scan::ReplaceTable<N, Char>& table, ViewOf<Char> text,
                     const std::vector<PlannedLink>& links, Char* out) {
    return WriteConverted(table, text, 0, text.size(), std::span<const PlannedLink>(links), out);
}

// The bytes of the WTF-8 form of the converted text: the check LinkUrls
// makes on it, exactly. Removing a carriage return can put a low surrogate
// right after a high one, which then make one character of four bytes.
template <std::size_t N>
std::size_t ConvertedWtf8Length(std::u16string_view units, const byte_scan::ReplaceTable<N, char16_t>& table) {
    std::size_t length = 0;
    bool afterHigh = false;
    for (const char16_t& unit : units) {
        for (char16_t converted : ConvertedUnits(table, unit)) {
            const bool pairs = afterHigh && utf16::IsLowSurrogate(converted);
            length += pairs ? 1 : utf16::Wtf8Length(&converted, 1);
            afterHigh = !pairs && utf16::IsHighSurrogate(converted);
        }
    }
    return length;
}

// Raises ERangeError where LinkUrls would on the converted text of the
// given size, for the units the anchors add.
template <std::size_t N>
void RequireLinked(View, std::size_t convertedSize, std::int64_t added, const byte_scan::ReplaceTable<N, char>&) {
    RequireTextSize(static_cast<std::int64_t>(convertedSize) + added);
}

template <std::size_t N>
void RequireLinked(std::u16string_view units, std::size_t convertedSize, std::int64_t added,
                   const byte_scan::ReplaceTable<N, char16_t>& table) {
    // As CheckedSize: three bytes a unit is enough for any text that fits
    // with room to spare; beyond it, the exact count.
    constexpr auto max = static_cast<std::int64_t>(MaxTextLength);
    if (convertedSize <= static_cast<std::size_t>(max) && 3 * static_cast<std::int64_t>(convertedSize) + added <= max)
        return;
    RequireTextSize(static_cast<std::int64_t>(ConvertedWtf8Length(units, table)) + added);
}

// A long text is counted and written by up to MostParts threads, one for
// each part of at least PartUnits units from CountedByTwoUnits on. The parts
// depend on the text's size alone, so a text takes the same way on every
// machine; where it has fewer processors the threads take turns.
constexpr std::size_t MostParts = 8;
constexpr std::size_t CountedByTwoUnits = std::size_t{1} << 20;
constexpr std::size_t PartUnits = CountedByTwoUnits / 2;

// What the conversion of a text takes: counted, its sizes checked, every
// question asked.
struct Plan {
    ReplacedSize Converted;
    LinkPlan Links;
    // Where each of the text's Parts begins, the first at 0, and the units
    // the replacements add before it.
    std::size_t Parts = 1;
    std::array<std::size_t, MostParts> Splits{};
    std::array<std::int64_t, MostParts> AddedBefore{};

    std::size_t Size() const { return Converted.Size + static_cast<std::size_t>(Links.Added); }
    // In the text's own memory: see the replacing engine's in-place rule.
    std::size_t Room() const { return Converted.Room + static_cast<std::size_t>(Links.Added) + byte_scan::WriteRoom; }
};

// The units the replacements of the table add for the counts.
template <std::size_t N, class Char>
std::int64_t UnitsAdded(const std::array<std::size_t, N>& counts, const byte_scan::ReplaceTable<N, Char>& table) {
    std::int64_t added = 0;
    for (std::size_t i = 0; i < N; ++i)
        added +=
            static_cast<std::int64_t>(counts[i]) * (static_cast<std::int64_t>(table.Replacements()[i].With.size()) - 1);
    return added;
}

// The units of a piece counted and then looked at for URLs while they are
// in the cache: the text is read from memory once for both.
constexpr std::size_t PieceUnits = std::size_t{1} << 15;

std::size_t PartsOf(std::size_t units) {
    return units < CountedByTwoUnits ? 1 : std::min(MostParts, units / PartUnits);
}

template <std::size_t N, class Char>
Plan PlanConversion(ViewOf<Char> text, const byte_scan::ReplaceTable<N, Char>& table, std::size_t steps,
                    const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    CheckedSize checked{text};
    checked.Require(0);
    LinkPlanner<N, Char> planner(text, table, leadBytes, ask);
    // The URL questions come after every size check of the conversion. In
    // one read only where none can fail, whatever the text holds: for every
    // text but one of hundreds of megabytes.
    const bool oneRead = checked.SurelyFits(static_cast<std::int64_t>(text.size() * MostAdded(table)));
    const std::size_t parts = oneRead ? PartsOf(text.size()) : 1;
    std::array<std::size_t, MostParts + 1> bounds{};
    for (std::size_t i = 1; i < parts; ++i) bounds[i] = text.size() * i / parts / PieceUnits * PieceUnits;
    bounds[parts] = text.size();
    std::array<std::array<std::size_t, N>, MostParts> counts{};
    const auto countPart = [&](std::size_t i) {
        counts[i] = byte_scan::CountEach(table.Bytes(), text.data() + bounds[i], text.data() + bounds[i + 1]);
    };
    if (oneRead) {
        // Other threads count the parts after the first while this one
        // counts the first and looks for URLs in the whole text; the counts
        // are the units' own, whatever the units around them are.
        OnThreads<MostParts>(parts, [&](std::size_t part) {
            if (part != 0) return countPart(part);
            for (std::size_t at = 0; at < bounds[1]; at += PieceUnits) {
                const std::size_t end = std::min(bounds[1], at + PieceUnits);
                const auto piece = byte_scan::CountEach(table.Bytes(), text.data() + at, text.data() + end);
                for (std::size_t i = 0; i < N; ++i) counts[0][i] += piece[i];
                planner.ScanTo(end);
            }
            planner.ScanTo(text.size());
        });
    } else {
        countPart(0);
    }
    std::array<std::size_t, N> total{};
    Plan plan{{}, {}, parts, {}, {}};
    for (std::size_t part = 0; part < parts; ++part) {
        plan.Splits[part] = bounds[part];
        plan.AddedBefore[part] = UnitsAdded(total, table);
        for (std::size_t i = 0; i < N; ++i) total[i] += counts[part][i];
    }
    plan.Converted = SizeReplaced<Char>(text.size(), total, checked, table, steps);
    if (!oneRead) planner.ScanTo(text.size());
    plan.Links = planner.TakePlan();
    RequireLinked(text, plan.Converted.Size, plan.Links.Added, table);
    return plan;
}

// Where another thread takes over the writing of a long text: the units
// from At on, with the links from Links on, written from Out on in the
// result. The thread before it writes the units before it, the last of
// them, from Apart on (their Units units in the result, at least
// WriteRoom), into a buffer of its own and copies them into place once the
// rest of its part is written: what a write may overwrite past its end then
// never reaches the next thread's units.
struct WriteSplit {
    std::size_t At;
    std::size_t Apart;
    std::size_t Links;
    std::size_t Out;
    std::size_t Units;
};

// The most units of the text written apart.
constexpr std::size_t ApartLimit = 256;

// A split a few units after where the plan's part begins, outside every
// link, past any that leaves too few units before the next, or nothing:
// where units that add nothing leave no room. Past the next part's start,
// the split is dropped as that part's is (WritePlanned).
template <std::size_t N, class Char>
std::optional<WriteSplit> FindWriteSplit(const byte_scan::ReplaceTable<N, Char>& table, ViewOf<Char> text,
                                         const Plan& plan, std::size_t part) {
    const std::size_t split = plan.Splits[part];
    const std::vector<PlannedLink>& links = plan.Links.Links;
    const auto after =
        std::partition_point(links.begin(), links.end(), [&](const PlannedLink& link) { return link.Start < split; });
    auto k = static_cast<std::size_t>(after - links.begin());
    // The units written apart start after a link the split falls in.
    std::size_t apart = k != 0 ? std::max(split, links[k - 1].End) : split;
    std::size_t at = apart;
    std::size_t units = 0;
    while (units < byte_scan::WriteRoom) {
        if (at == apart + ApartLimit) return std::nullopt;
        if (k < links.size() && at == links[k].Start) {
            // Too near the next link: the units apart start after it.
            apart = at = links[k++].End;
            units = 0;
            continue;
        }
        if (at == text.size()) return std::nullopt;
        units += ConvertedUnits(table, text[at++]).size();
    }
    const auto between = byte_scan::CountEach(table.Bytes(), text.data() + split, text.data() + apart);
    std::int64_t anchors = 0;
    for (std::size_t i = 0; i < k; ++i) anchors += static_cast<std::int64_t>(AnchorOverhead + links[i].HrefLength());
    const auto out = static_cast<std::size_t>(static_cast<std::int64_t>(apart) + plan.AddedBefore[part] +
                                              UnitsAdded(between, table) + anchors);
    return WriteSplit{at, apart, k, out + units, units};
}

// Writes the planned conversion into new memory with room for it. A long
// text is written in its parts (FindWriteSplit), each by a thread that
// touches the pages of its part and writes it, so that as many processors
// take the faults and the writing at once.
template <std::size_t N, class Char>
void WritePlanned(const byte_scan::ReplaceTable<N, Char>& table, ViewOf<Char> text, const Plan& plan, Char* out) {
    const std::size_t size = plan.Size();
    // The splits kept: each after the units the one before writes apart.
    std::array<WriteSplit, MostParts> splits{};
    std::size_t count = 0;
    for (std::size_t part = 1; part < plan.Parts; ++part) {
        const std::optional<WriteSplit> split = FindWriteSplit(table, text, plan, part);
        if (split && (count == 0 || split->Apart >= splits[count - 1].At)) splits[count++] = *split;
    }
    if (count == 0) {
        TouchPages(out, size);
        WriteConverted(table, text, plan.Links.Links, out);
        return;
    }
    const std::span<const PlannedLink> links(plan.Links.Links);
    // Part i runs from the split before it (the text's start for the first)
    // up to the units it writes apart before the next (its end for the last).
    const auto write = [&](std::size_t i) {
        const WriteSplit* const next = i < count ? &splits[i] : nullptr;
        const std::size_t from = i == 0 ? 0 : splits[i - 1].At;
        const std::size_t firstLink = i == 0 ? 0 : splits[i - 1].Links;
        const std::size_t to = next ? next->Apart : text.size();
        const std::size_t lastLink = next ? next->Links : links.size();
        const std::size_t start = i == 0 ? 0 : splits[i - 1].Out;
        const std::size_t end = next ? next->Out : size;
        TouchEachPage(reinterpret_cast<char*>(out + start), (end - start) * sizeof(Char));
        WriteConverted(table, text, from, to, links.subspan(firstLink, lastLink - firstLink), out + start);
        if (!next) return;
        // The walk stops within a replacement past WriteRoom units.
        Char apart[2 * byte_scan::WriteRoom + LargestExpansion];
        byte_scan::WriteReplaced(table, text.data() + next->Apart, text.data() + next->At, apart);
        std::memcpy(out + next->Out - next->Units, apart, next->Units * sizeof(Char));
    };
    OnThreads<MostParts>(count + 1, write);
}

template <class String, std::size_t N>
String ConvertInto(ViewOf<CharOf<String>> text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                   std::size_t steps, const LeadByteSet& leadBytes, const AskAboutUrl& ask,
                   const typename String::allocator_type& allocator) {
    const Plan plan = PlanConversion(text, table, steps, leadBytes, ask);
    return AllocatedOnce<String>(plan.Size(), allocator,
                                 [&](CharOf<String>* out) { WritePlanned(table, text, plan, out); });
}

template <class String, std::size_t N>
String ConvertInOwnMemory(String&& text, const byte_scan::ReplaceTable<N, CharOf<String>>& table, std::size_t steps,
                          const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    using Char = CharOf<String>;
    const Plan plan = PlanConversion<N, Char>(text, table, steps, leadBytes, ask);
    if (plan.Room() > text.capacity()) {
        return WrittenOnce<String>(plan.Size(), text.get_allocator(),
                                   [&](Char* out) { WriteConverted<N, Char>(table, text, plan.Links.Links, out); });
    }
    ConvertAtEnd(text, plan.Room(), [&](ViewOf<Char> moved, Char* out) {
        WriteConverted(table, moved, plan.Links.Links, out);
        return plan.Size();
    });
    return std::move(text);
}

}  // namespace

std::pmr::string ConvertAndLinkUrls(std::string_view text, bool escape, const LeadByteSet& leadBytes,
                                    const AskAboutUrl& ask, std::pmr::memory_resource* memory) {
    if (escape)
        return ConvertInto<std::pmr::string>(text, SpecialCharOrLineBreakReplacer<char>, Entities.size(), leadBytes,
                                             ask, memory);
    return ConvertInto<std::pmr::string>(text, LineBreakReplacer<char>, LineBreaks.size(), leadBytes, ask, memory);
}

std::pmr::u16string ConvertAndLinkUrls(std::u16string_view units, bool escape, const AskAboutUrl& ask,
                                       std::pmr::memory_resource* memory) {
    if (escape)
        return ConvertInto<std::pmr::u16string>(units, SpecialCharOrLineBreakReplacer<char16_t>, Entities.size(),
                                                LeadByteSet(), ask, memory);
    return ConvertInto<std::pmr::u16string>(units, LineBreakReplacer<char16_t>, LineBreaks.size(), LeadByteSet(), ask,
                                            memory);
}

Text ConvertAndLinkUrls(Text&& text, bool escape, const LeadByteSet& leadBytes, const AskAboutUrl& ask) {
    if (escape)
        return ConvertInOwnMemory(std::move(text), SpecialCharOrLineBreakReplacer<char>, Entities.size(), leadBytes,
                                  ask);
    return ConvertInOwnMemory(std::move(text), LineBreakReplacer<char>, LineBreaks.size(), leadBytes, ask);
}

}  // namespace brhtml::br_conv
