// The whole conversion the modes make: the text read to count what it
// becomes and to find its URLs, every question asked, then the result
// written once, anchors and all, in memory allocated once at its size.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/br_conv.h"
#include "core/br_conv_engine.h"
#include "core/byte_scan.h"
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
// that the anchor adds before its URL is read.
template <std::size_t N, class Char>
Char* WriteConverted(const byte_scan::ReplaceTable<N, Char>& table, ViewOf<Char> text,
                     const std::vector<PlannedLink>& links, Char* out) {
    const Char* const units = text.data();
    std::size_t done = 0;
    for (const PlannedLink& link : links) {
        out = byte_scan::WriteReplaced(table, units + done, units + link.Start, out);
        Char* const href = Put(out, AnchorOpen);
        const std::size_t hrefLength = link.Length - (link.Amp == NotFound ? 0 : 4);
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
    return byte_scan::WriteReplaced(table, units + done, units + text.size(), out);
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

// What the conversion of a text takes: counted, its sizes checked, every
// question asked.
struct Plan {
    ReplacedSize Converted;
    LinkPlan Links;

    std::size_t Size() const { return Converted.Size + static_cast<std::size_t>(Links.Added); }
    // In the text's own memory: see the replacing engine's in-place rule.
    std::size_t Room() const { return Converted.Room + static_cast<std::size_t>(Links.Added) + byte_scan::WriteRoom; }
};

// The units of a piece counted and then looked at for URLs while they are
// in the cache: the text is read from memory once for both.
constexpr std::size_t PieceUnits = std::size_t{1} << 15;
constexpr std::size_t CountedByTwoUnits = std::size_t{1} << 20;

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
    std::array<std::size_t, N> counts{};
    if (oneRead) {
        // From CountedByTwoUnits on, a second thread counts the text's second
        // half while this one counts the first and looks for URLs in the
        // whole text; the counts are the units' own, whatever the units
        // around them are.
        std::size_t split = text.size();
        std::array<std::size_t, N> second{};
        std::jthread counter;
        if (text.size() >= CountedByTwoUnits) {
            split = text.size() / 2 / PieceUnits * PieceUnits;
            counter = OnSecondThread(
                [&] { second = byte_scan::CountEach(table.Bytes(), text.data() + split, text.data() + text.size()); });
            if (!counter.joinable()) split = text.size();
        }
        for (std::size_t at = 0; at < split; at += PieceUnits) {
            const std::size_t end = std::min(split, at + PieceUnits);
            const auto piece = byte_scan::CountEach(table.Bytes(), text.data() + at, text.data() + end);
            for (std::size_t i = 0; i < N; ++i) counts[i] += piece[i];
            planner.ScanTo(end);
        }
        planner.ScanTo(text.size());
        if (counter.joinable()) {
            counter.join();
            for (std::size_t i = 0; i < N; ++i) counts[i] += second[i];
        }
    } else {
        counts = byte_scan::CountEach(table.Bytes(), text.data(), text.data() + text.size());
    }
    Plan plan{SizeReplaced<Char>(text.size(), counts, checked, table, steps), {}};
    if (!oneRead) planner.ScanTo(text.size());
    plan.Links = planner.TakePlan();
    RequireLinked(text, plan.Converted.Size, plan.Links.Added, table);
    return plan;
}

template <class String, std::size_t N>
String ConvertInto(ViewOf<CharOf<String>> text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                   std::size_t steps, const LeadByteSet& leadBytes, const AskAboutUrl& ask,
                   const typename String::allocator_type& allocator) {
    const Plan plan = PlanConversion(text, table, steps, leadBytes, ask);
    return WrittenOnce<String>(plan.Size(), allocator,
                               [&](CharOf<String>* out) { WriteConverted(table, text, plan.Links.Links, out); });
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
