#include "core/decoded_compare.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "core/byte_scan.h"
#include "core/second_thread.h"

namespace brhtml {

namespace {

// Whether a piece may end right before index k: after an ASCII byte that is
// no lead byte. Such a byte begins no character of two bytes (nor of more in
// UTF-8), so whether it stands alone or ends a pair, a character ends with it.
bool CutsBefore(std::string_view text, std::size_t k, const LeadByteSet& leadBytes) {
    const auto last = static_cast<unsigned char>(text[k - 1]);
    return last < 0x80 && !leadBytes.IsLead(last);
}

// The end of the piece that starts at from: about size bytes on, at a cut,
// looking back half a piece, then on up to limit bytes from its start, then
// back to its start; 0 when no cut lies within limit bytes before the
// text's end.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t size, std::size_t limit,
                     const LeadByteSet& leadBytes) {
    if (text.size() - from <= size) return text.size();
    const std::size_t target = from + size;
    for (std::size_t k = target; k > from + size / 2; --k)
        if (CutsBefore(text, k, leadBytes)) return k;
    if (text.size() - from <= limit) {
        for (std::size_t k = target + 1; k < text.size(); ++k)
            if (CutsBefore(text, k, leadBytes)) return k;
        return text.size();
    }
    for (std::size_t k = target + 1; k <= from + limit; ++k)
        if (CutsBefore(text, k, leadBytes)) return k;
    for (std::size_t k = from + size / 2; k > from; --k)
        if (CutsBefore(text, k, leadBytes)) return k;
    return 0;
}

// The start of the piece that ends at to, a cut: as PieceEnd the other way,
// about size bytes before it, looking on half a piece, then back up to
// limit bytes before its end, then on to its end; NoCut when no cut lies
// within limit bytes before to, the text's start being one.
constexpr std::size_t NoCut = std::string_view::npos;

std::size_t PieceStart(std::string_view text, std::size_t to, std::size_t size, std::size_t limit,
                       const LeadByteSet& leadBytes) {
    if (to <= size) return 0;
    const std::size_t target = to - size;
    for (std::size_t k = target; k < to - size / 2; ++k)
        if (CutsBefore(text, k, leadBytes)) return k;
    if (to <= limit) {
        for (std::size_t k = target; k-- > 1;)
            if (CutsBefore(text, k, leadBytes)) return k;
        return 0;
    }
    for (std::size_t k = target; k-- > to - limit;)
        if (CutsBefore(text, k, leadBytes)) return k;
    for (std::size_t k = to - size / 2; k < to; ++k)
        if (CutsBefore(text, k, leadBytes)) return k;
    return NoCut;
}

// Whether decode gives every ASCII byte as the code unit of the same value.
bool KeepsAscii(const DecodePiece& decode) {
    char ascii[0x80];
    char16_t units[0x80];
    for (std::size_t i = 0; i < 0x80; ++i) ascii[i] = static_cast<char>(i);
    if (decode(std::string_view(ascii, sizeof ascii), units) != 0x80) return false;
    for (std::size_t i = 0; i < 0x80; ++i)
        if (units[i] != i) return false;
    return true;
}

// One side of a comparison: a text that starts and ends at a cut, compared
// piece by piece from its start on or from its end back, until the other
// side, if any, says to stop.
class Comparison {
public:
    Comparison(const LeadByteSet& leadBytes, const DecodePiece& decode, std::size_t pieceSize, std::size_t pieceLimit,
               bool keepsAscii, std::function<bool()> stop)
        : leadBytes_(leadBytes),
          decode_(decode),
          pieceSize_(pieceSize),
          pieceLimit_(pieceLimit),
          keepsAscii_(keepsAscii),
          stop_(std::move(stop)) {}

    // How many units from the start of units on the text decodes into;
    // nothing when it decodes into other units, or when stopped.
    std::optional<std::size_t> Front(std::string_view text, std::u16string_view units) {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        const char16_t* u = units.data();
        const char16_t* const uEnd = u + units.size();
        std::size_t at = 0;
        while (at < text.size()) {
            if (stop_()) return std::nullopt;
            if (keepsAscii_) {
                at = static_cast<std::size_t>(byte_scan::MatchAscii(bytes + at, bytes + text.size(), u, uEnd) - bytes);
                if (at == text.size()) break;
                // An ASCII byte here is a character of its own, which is not
                // the next unit.
                if (bytes[at] < 0x80) return std::nullopt;
            }
            const std::size_t end = PieceEnd(text, at, pieceSize_, pieceLimit_, leadBytes_);
            // Rather a different text than a buffer as large as the text.
            if (end == 0) return std::nullopt;
            const std::size_t count = Decode(text.substr(at, end - at));
            if (count > static_cast<std::size_t>(uEnd - u) || !std::equal(buffer_.get(), buffer_.get() + count, u))
                return std::nullopt;
            u += count;
            at = end;
        }
        return static_cast<std::size_t>(u - units.data());
    }

    // How many units before the end of units the text decodes into, from
    // its end back; nothing as Front.
    std::optional<std::size_t> Back(std::string_view text, std::u16string_view units) {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        const char16_t* const uBegin = units.data();
        const char16_t* u = uBegin + units.size();
        std::size_t to = text.size();
        while (to > 0) {
            if (stop_()) return std::nullopt;
            if (keepsAscii_) {
                // An ASCII byte after another that is no lead byte is a
                // character of its own; the first of a run may be the
                // second byte of a pair, and is left to the piece before.
                std::size_t from =
                    static_cast<std::size_t>(byte_scan::MatchAsciiBack(bytes, bytes + to, uBegin, u) - bytes);
                if (from != to && from != 0 && !CutsBefore(text, from, leadBytes_)) {
                    ++from;
                    ++u;
                }
                to = from;
                if (to == 0) break;
            }
            const std::size_t start = PieceStart(text, to, pieceSize_, pieceLimit_, leadBytes_);
            if (start == NoCut) return std::nullopt;
            const std::size_t count = Decode(text.substr(start, to - start));
            if (count > static_cast<std::size_t>(u - uBegin) ||
                !std::equal(buffer_.get(), buffer_.get() + count, u - count))
                return std::nullopt;
            u -= count;
            to = start;
        }
        return static_cast<std::size_t>(uBegin + units.size() - u);
    }

private:
    // The piece decoded into the buffer; the units it gave.
    std::size_t Decode(std::string_view piece) {
        if (piece.size() > capacity_) {
            capacity_ = std::max(piece.size(), pieceSize_);
            buffer_ = std::make_unique<char16_t[]>(capacity_);
        }
        return decode_(piece, buffer_.get());
    }

    const LeadByteSet& leadBytes_;
    const DecodePiece& decode_;
    std::size_t pieceSize_;
    std::size_t pieceLimit_;
    bool keepsAscii_;
    std::function<bool()> stop_;
    std::size_t capacity_ = 0;
    std::unique_ptr<char16_t[]> buffer_;
};

// A cut at or after the middle of the text, within limit bytes; the text's
// size where there is none.
std::size_t CutNearMiddle(std::string_view text, std::size_t limit, const LeadByteSet& leadBytes) {
    const std::size_t middle = text.size() / 2;
    for (std::size_t k = middle; k < text.size() && k - middle <= limit; ++k)
        if (CutsBefore(text, k, leadBytes)) return k;
    return text.size();
}

// The whole comparison from the text's two ends: this thread compares the
// first side from the start of the units on, a second thread the other
// from their end back; the text decodes into the units when each side does
// and their units add up to all of them. A side that finds a difference
// stops the other; an error of the second does not stop the first.
bool CompareSides(std::string_view text, std::u16string_view units, const LeadByteSet& leadBytes,
                  const DecodePiece& decode, std::size_t pieceSize, std::size_t pieceLimit, bool keepsAscii) {
    const std::size_t split =
        text.size() / pieceSize >= ComparedByTwoPieces ? CutNearMiddle(text, pieceLimit, leadBytes) : text.size();
    if (split == text.size()) {
        Comparison whole(leadBytes, decode, pieceSize, pieceLimit, keepsAscii, [] { return false; });
        const std::optional<std::size_t> matched = whole.Front(text, units);
        return matched && *matched == units.size();
    }
    std::atomic<bool> differs{false};
    std::optional<std::size_t> back;
    std::exception_ptr backFailure;
    const std::string_view second = text.substr(split);
    const auto compareBack = [&](std::stop_token stop) {
        Comparison side(leadBytes, decode, pieceSize, pieceLimit, keepsAscii,
                        [&] { return stop.stop_requested() || differs.load(std::memory_order_relaxed); });
        try {
            back = side.Back(second, units);
            if (!back) differs = true;
        } catch (...) {
            // The first side goes on: a difference there comes first.
            backFailure = std::current_exception();
        }
    };
    std::optional<std::size_t> front;
    {
        // An error here stops the other side as the thread is joined.
        std::jthread backSide = OnSecondThread(compareBack);
        Comparison side(leadBytes, decode, pieceSize, pieceLimit, keepsAscii,
                        [&] { return differs.load(std::memory_order_relaxed); });
        front = side.Front(text.substr(0, split), units);
        // A difference in the first side comes before anything of the
        // second, as it would reading the text from its start; the second
        // is stopped as its thread is joined. Stopped, the first side ends
        // on a difference the second found.
        if (!front) return false;
        if (backSide.joinable()) {
            backSide.join();
        } else {
            compareBack(std::stop_token());
        }
    }
    if (backFailure) std::rethrow_exception(backFailure);
    return back && *front + *back == units.size();
}

// A long text is compared in up to MostParts parts, one for every
// PiecesAPart pieces, each by a thread of its own, from a line feed near
// its share of the text on. Where a part starts in the units is not known
// before the parts before it are compared; each thread starts its part
// after the units' line feed of the same number, which is where it starts
// when the texts are the same and each line feed of the text is a
// character of its own (a lead byte may take one along). The text decodes
// into the units when each part does from where the part before it ended.
// From a part that did not start there, the rest of the text is compared
// again, on two sides.
constexpr std::size_t MostParts = 8;
constexpr std::size_t PiecesAPart = ComparedByTwoPieces / 2;
constexpr std::size_t NoStart = std::u16string_view::npos;

const byte_scan::ByteSet<1> LineFeed{'\n'};

template <class Char>
std::size_t LineFeeds(std::basic_string_view<Char> text) {
    return byte_scan::CountEach(LineFeed, text.data(), text.data() + text.size())[0];
}

// Where the parts after the first begin: right after the first line feed
// from each part's share of the text on, and before the next share begins.
std::vector<std::size_t> PartStarts(std::string_view text, std::size_t parts, const LeadByteSet& leadBytes) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 1; i < parts; ++i) {
        const std::size_t share = text.size() * i / parts;
        const std::size_t next = text.size() * (i + 1) / parts;
        const std::size_t feed = text.find('\n', std::max(share, starts.back()));
        if (feed < next && CutsBefore(text, feed + 1, leadBytes)) starts.push_back(feed + 1);
    }
    return starts;
}

// The index right after the units' count-th line feed, given how many each
// of their blocks holds; NoStart where they hold fewer.
std::size_t AfterLineFeed(std::u16string_view units, std::size_t count, const std::vector<std::size_t>& blockStarts,
                          const std::vector<std::size_t>& blockFeeds) {
    std::size_t block = 0;
    for (; block < blockFeeds.size() && count > blockFeeds[block]; ++block) count -= blockFeeds[block];
    if (block == blockFeeds.size()) return NoStart;
    constexpr std::size_t Stride = 4096;
    std::size_t at = blockStarts[block];
    for (;;) {
        const std::size_t end = std::min(at + Stride, units.size());
        const std::size_t here = LineFeeds(units.substr(at, end - at));
        if (count <= here) break;
        count -= here;
        at = end;
    }
    const char16_t* p = units.data() + at;
    for (; count > 1; --count) p = byte_scan::FindAny(LineFeed, p, units.data() + units.size()) + 1;
    return static_cast<std::size_t>(byte_scan::FindAny(LineFeed, p, units.data() + units.size()) + 1 - units.data());
}

struct PartResult {
    std::size_t UnitStart = NoStart;
    std::optional<std::size_t> Matched;  // nothing on a difference, or when stopped
    std::exception_ptr Failure;
};

}  // namespace

bool DecodesTo(std::string_view text, std::u16string_view units, const LeadByteSet& leadBytes,
               const DecodePiece& decode, std::size_t pieceSize, std::size_t pieceLimit) {
    if (text.empty()) return units.empty();
    // Decoded units never outnumber the bytes.
    if (units.size() > text.size()) return false;
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    pieceLimit = std::max(pieceLimit, pieceSize);
    const bool keepsAscii = KeepsAscii(decode);
    const std::vector<std::size_t> starts =
        PartStarts(text, std::min(MostParts, text.size() / pieceSize / PiecesAPart), leadBytes);
    const std::size_t parts = starts.size();
    if (parts < 2) return CompareSides(text, units, leadBytes, decode, pieceSize, pieceLimit, keepsAscii);

    std::vector<std::size_t> blockStarts(parts);
    std::vector<std::size_t> textFeeds(parts);
    std::vector<std::size_t> blockFeeds(parts);
    std::vector<PartResult> results(parts);
    // The first part with a difference or an error: the parts after it need
    // not go on.
    std::atomic<std::size_t> stopFrom{parts};
    const auto partText = [&](std::size_t i) {
        const std::size_t end = i + 1 < parts ? starts[i + 1] : text.size();
        return text.substr(starts[i], end - starts[i]);
    };
    const auto count = [&](std::size_t i) {
        blockStarts[i] = units.size() * i / parts;
        textFeeds[i] = LineFeeds(partText(i));
        blockFeeds[i] = LineFeeds(units.substr(blockStarts[i], units.size() * (i + 1) / parts - blockStarts[i]));
    };
    const auto compare = [&](std::size_t i) {
        PartResult& result = results[i];
        if (i == 0) {
            result.UnitStart = 0;
        } else {
            std::size_t feeds = 0;
            for (std::size_t j = 0; j < i; ++j) feeds += textFeeds[j];
            result.UnitStart = AfterLineFeed(units, feeds, blockStarts, blockFeeds);
            if (result.UnitStart == NoStart) return;
        }
        Comparison side(leadBytes, decode, pieceSize, pieceLimit, keepsAscii,
                        [&] { return stopFrom.load(std::memory_order_relaxed) < i; });
        try {
            result.Matched = side.Front(partText(i), units.substr(result.UnitStart));
            if (result.Matched) return;
        } catch (...) {
            result.Failure = std::current_exception();
        }
        for (std::size_t first = stopFrom.load(); i < first && !stopFrom.compare_exchange_weak(first, i);) {
        }
    };
    // Each part by a thread of its own: first the line feeds are counted,
    // then, once all of them are, the parts compared.
    OnThreads<MostParts>(parts, count);
    OnThreads<MostParts>(parts, compare);
    // In order, as a reading from the start would find them: a part that
    // did not start where the one before it ended leaves the rest to be
    // compared again from there.
    std::size_t matched = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        const PartResult& result = results[i];
        if (result.UnitStart != matched)
            return CompareSides(text.substr(starts[i]), units.substr(matched), leadBytes, decode, pieceSize, pieceLimit,
                                keepsAscii);
        if (result.Failure) std::rethrow_exception(result.Failure);
        if (!result.Matched) return false;
        matched += *result.Matched;
    }
    return matched == units.size();
}

}  // namespace brhtml
