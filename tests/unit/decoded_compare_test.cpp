// DecodesTo against decoding the whole text at once, with decoders that
// take a lead byte before an invalid second byte in either of the ways
// systems do, and pieces small enough to be cut at every place a cut can go.
// Every decoder checks that it was given room for a unit per byte of its
// piece, as the system's decoder is.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "allocation_probe.h"
#include "core/decoded_compare.h"
#include "core/unicode.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;
using test::Units;

const LeadByteSet Leads{{0x81, 0x9F}, {0xE0, 0xFC}};

enum class Pairing {
    TakesNextByte,       // a lead byte takes any byte after it along
    InvalidSecondAlone,  // a second byte below 0x40 is a character of its own
    TakesNextNoAscii,    // as the first, and 0x5C is the yen sign
    NulAsPicture,        // as the first, and NUL, the first ASCII byte, is U+2400
    DropsEscape,         // as the first, and ESC gives no unit, as a stateful code page's shifts
    Utf8,                // UTF-8, without lead bytes
};

const LeadByteSet& LeadsOf(Pairing pairing) {
    static const LeadByteSet none;
    return pairing == Pairing::Utf8 ? none : Leads;
}

// A toy double-byte code page: ASCII as itself, a pair as a unit of its
// own, a lead byte without its pair and any other byte as units of their own.
std::u16string Decode(std::string_view text, Pairing pairing) {
    if (pairing == Pairing::Utf8) return Wtf8ToUtf16(text);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (Leads.IsLead(b)) {
            const bool paired = i + 1 < text.size() && (pairing != Pairing::InvalidSecondAlone ||
                                                        static_cast<unsigned char>(text[i + 1]) >= 0x40);
            if (paired) {
                out += static_cast<char16_t>(0x4000 + (b << 8 ^ static_cast<unsigned char>(text[++i])));
            } else {
                out += u'\x30FB';
            }
        } else if (b == 0x5C && pairing == Pairing::TakesNextNoAscii) {
            out += u'\xA5';
        } else if (b == 0x00 && pairing == Pairing::NulAsPicture) {
            out += u'\x2400';
        } else if (b == 0x1B && pairing == Pairing::DropsEscape) {
            // no unit
        } else {
            out += static_cast<char16_t>(b < 0x80 ? b : 0xFF00 + b);
        }
    }
    return out;
}

// A decoder that records its pieces. It may write a unit for every byte of
// a piece, as the system's decoder is told it may: it checks that the
// memory at out holds that many (where the probe can tell, which it can for
// every buffer DecodesTo allocates), and writes nothing where it does not.
// A long text's two sides call it from two threads.
struct Pieces {
    explicit Pieces(Pairing with) : With(with) {}
    Pairing With;
    std::vector<std::string> Seen;
    std::size_t Largest = 0;
    // The pieces whose room the probe could tell.
    std::size_t RoomsTold = 0;
    test::AllocationProbe Probe{};
    std::mutex Lock;
    DecodePiece Decoder() {
        return [this](std::string_view piece, char16_t* out) -> std::size_t {
            const std::lock_guard held(Lock);
            Seen.emplace_back(piece);
            Largest = std::max(Largest, piece.size());
            if (const auto room = test::AllocationProbe::RoomAt(out)) {
                ++RoomsTold;
                EXPECT_GE(*room / sizeof(char16_t), piece.size())
                    << "room in units for a piece of " << Hex(std::string(piece));
                if (*room / sizeof(char16_t) < piece.size()) return 0;
            }
            const std::u16string units = Decode(piece, With);
            std::copy(units.begin(), units.end(), out);
            return units.size();
        };
    }
};

TEST(DecodesTo, SameAsDecodingTheWholeText) {
    // clang-format off
    const std::vector<std::string> texts = {
        "",
        "plain ASCII text that is longer than a block of sixteen",
        "\x93\xfa\x96\x7b\x8c\xea",                       // three pairs
        "a\x93\xfa b\x96\x7b\r\n\x8c\xea.",               // pairs between ASCII
        "\x81\n\x81\x0a\x82 x",                           // lead bytes before invalid second bytes
        "\x81\x81\x81 \x81\x81 ",                         // runs of lead bytes before ASCII
        "\x93\xfa\x96\x7b\x8c\xea\x93\xfa\x96\x7b\x8c",   // pairs only, a lead byte at the end
        "\xa0\xa1 \xfd\xfe\xff\x80 ASCII after",          // bytes that are no lead byte
        "yen \x5c and \x81\x5c and \x5c\x81",             // 0x5C alone and as a second byte
        std::string("NUL\0inside\x81\0", 13),
        "\xe6\x97\xa5\xe6\x9c\xac text \xc3\xa9 \xf0\x9f\x98\x80\r\n",  // UTF-8: 日本 text é 😀
        "\xe6\x97 cut \xe6\x97\xa5\xe6 \xf0\x9f\x98",     // UTF-8 sequences cut short
        "esc \x1b(J and \x1b",                            // ESC, which the shifts' decoder drops
        // Lines enough for parts with small pieces; a lead byte before a line
        // feed, which some decoders take along.
        "ab\r\n\x93\xfa\n\x81\ncd\n\x96\x7b e\r\n\x8c\xea\nfin\nab\r\n\x93\xfa\n\x81\ncd\n\x96\x7b e\r\n\x8c\xea\nfin\n",
    };
    // clang-format on
    const std::vector<std::size_t> pieceSizes = {1, 2, 3, 4, 5, 7, 9, DecodePieceSize};
    for (Pairing pairing : {Pairing::TakesNextByte, Pairing::InvalidSecondAlone, Pairing::TakesNextNoAscii,
                            Pairing::NulAsPicture, Pairing::DropsEscape, Pairing::Utf8}) {
        for (const std::string& text : texts) {
            const std::u16string whole = Decode(text, pairing);
            // The units the whole text gives, each changed in turn, cut short
            // and made longer: only the first is the text's.
            std::vector<std::u16string> candidates = {whole, whole + u'x'};
            for (std::size_t at = 0; at < whole.size(); ++at) {
                std::u16string changed = whole;
                changed[at] = static_cast<char16_t>(changed[at] ^ 0x20);
                candidates.push_back(changed);
                candidates.push_back(whole.substr(0, at));
            }
            for (std::size_t pieceSize : pieceSizes) {
                for (const std::u16string& units : candidates) {
                    SCOPED_TRACE(Hex(text) + " as " + Units(units) + ", pieces of " + std::to_string(pieceSize) +
                                 ", pairing " + std::to_string(static_cast<int>(pairing)));
                    Pieces pieces{pairing};
                    EXPECT_EQ(DecodesTo(text, units, LeadsOf(pairing), pieces.Decoder(), pieceSize), units == whole);
                }
            }
        }
    }
}

TEST(DecodesTo, CutsLongTextsIntoPiecesAndSkipsAsciiRuns) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "\x93\xfa\x96\x7b\r\n";
    Pieces pieces{Pairing::TakesNextByte};
    ASSERT_TRUE(DecodesTo(text, Decode(text, pieces.With), Leads, pieces.Decoder(), 64));
    // The ASCII check, then pieces near the size asked for.
    ASSERT_GT(pieces.Seen.size(), 10u);
    for (std::size_t i = 1; i < pieces.Seen.size(); ++i) EXPECT_LE(pieces.Seen[i].size(), 64u) << i;

    // Without a non-ASCII byte, decode is only asked about ASCII itself.
    const std::string ascii(1000, 'a');
    Pieces asciiPieces{Pairing::TakesNextByte};
    EXPECT_TRUE(DecodesTo(ascii, Decode(ascii, asciiPieces.With), Leads, asciiPieces.Decoder(), 64));
    EXPECT_EQ(asciiPieces.Seen.size(), 1u);
    // A decoder that does not keep ASCII decodes it all.
    Pieces yen{Pairing::TakesNextNoAscii};
    EXPECT_TRUE(DecodesTo(ascii, Decode(ascii, yen.With), Leads, yen.Decoder(), 64));
    EXPECT_GT(yen.Seen.size(), 10u);
}

// Lines of ASCII up to at least size bytes. A long text is compared in
// parts that begin after line feeds; lines that end in a carriage return
// alone leave it to the two sides, from the start on and from the end back.
std::string Lines(std::size_t size, const char* end = "\r\n") {
    std::string lines;
    while (lines.size() < size) lines += std::string("a line") + end;
    return lines;
}

// Pairs of lead byte and second byte, none of them a place to cut.
std::string Pairs(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "\x93\xfa";
    return text;
}

struct BoundCase {
    const char* Shows;
    std::string Text;
    bool Compared;  // false: counted as different, though it decodes to the units
};

// Pieces of about 64 bytes, at most 128: a text with no place to cut within
// 128 bytes of a piece's start counts as different rather than making a
// piece, and a buffer, as long as itself.
TEST(DecodesTo, PiecesBounded) {
    constexpr std::size_t Size = 64, Limit = 128;
    // clang-format off
    const BoundCase cases[] = {
        {"no cut, one pair over the bound", Pairs(65), false},
        {"no cut, exactly at the bound", Pairs(64), true},
        {"no cut, one byte over the bound", Pairs(64) + "\x81", false},
        {"ASCII before a run over the bound", "abc" + Pairs(65), false},
        {"a cut at the bound", Pairs(63) + "\r\n" + Pairs(63), true},
        // A lead byte and an ASCII byte, then the piece's only cut.
        {"the only cut exactly at the bound", Pairs(63) + "\x81" "a" + Pairs(10), true},
        {"the cut one byte past the bound", Pairs(64) + "\n" + Pairs(10), false},
        {"a cut only early in the piece is taken", "\x93\xfa\n" + Pairs(63) + "\nzz", true},
        {"a run ending the text within the bound after an earlier piece", Pairs(50) + "\n" + Pairs(64), true},
        {"short runs between cuts", [] {
             std::string text;
             for (int i = 0; i < 100; ++i) text += Pairs(20) + "\r\n";
             return text;
         }(), true},
        // Bytes that are one unit each (no lead byte, no ASCII): a piece
        // longer than the usual size needs room for as many units.
        {"one unit a byte, a piece of the bound", std::string(128, '\xA1'), true},
        {"one unit a byte, a piece past the usual size after a short one",
         "\xA1\xA2\n" + std::string(100, '\xA3') + "\n" + std::string(127, '\xA4'), true},
        {"one unit a byte, over the bound", std::string(129, '\xA1'), false},
    };
    // clang-format on
    // Each text also after enough lines for threads, which puts it in the
    // last part, or in the side compared from the end back.
    for (const BoundCase& c : cases) {
        for (const std::string& before :
             {std::string(), Lines(2 * ComparedByTwoPieces * Limit), Lines(2 * ComparedByTwoPieces * Limit, "\r")}) {
            SCOPED_TRACE(std::string(c.Shows) + ", after " + std::to_string(before.size()) + " bytes of lines " +
                         (before.find('\n') == std::string::npos ? "without line feeds" : ""));
            Pieces pieces{Pairing::TakesNextByte};
            const std::string text = before + c.Text;
            const std::u16string whole = Decode(text, pieces.With);
            EXPECT_EQ(DecodesTo(text, whole, Leads, pieces.Decoder(), Size, Limit), c.Compared);
            EXPECT_LE(pieces.Largest, Limit);
            // A text that compares went to decode in pieces of DecodesTo's own
            // memory, whose room is told.
            if (c.Compared) {
                EXPECT_GT(pieces.RoomsTold, 0u);
            }
            // Never the same for other units.
            std::u16string changed = whole;
            changed.back() = static_cast<char16_t>(changed.back() ^ 0x20);
            EXPECT_FALSE(DecodesTo(text, changed, Leads, pieces.Decoder(), Size, Limit));
            EXPECT_LE(pieces.Largest, Limit);
        }
    }
}

// A lead byte before an ASCII byte takes it along: the units of the two
// read apart (the lead byte alone, then the ASCII byte) are other units,
// wherever the pair lies in a text long enough for threads, in parts or on
// two sides, at either end of an ASCII run; and the pair with its own unit
// is the text.
TEST(DecodesTo, AnAsciiSecondByteIsNoCharacterOfItsOwn) {
    const std::string pair = "\x82\x60";  // the second byte is '`'
    const std::u16string apart = u"\x30FB`";
    for (const std::string& lines : {Lines(2 * ComparedByTwoPieces * 64), Lines(2 * ComparedByTwoPieces * 64, "\r")}) {
        for (const std::size_t at :
             {std::size_t{0}, lines.size() / 4, lines.size() / 2 + 9, lines.size() - 8, lines.size()}) {
            SCOPED_TRACE(std::to_string(at) + (lines.find('\n') == std::string::npos ? ", without line feeds" : ""));
            const std::string text = lines.substr(0, at) + pair + "xyz" + lines.substr(at);
            Pieces pieces{Pairing::TakesNextByte};
            const std::u16string whole = Decode(text, pieces.With);
            EXPECT_TRUE(DecodesTo(text, whole, Leads, pieces.Decoder(), 64));
            const std::u16string units =
                Decode(lines.substr(0, at), pieces.With) + apart + u"xyz" + Decode(lines.substr(at), pieces.With);
            EXPECT_FALSE(DecodesTo(text, units, Leads, pieces.Decoder(), 64));
            // As the last bytes of the text too.
            const std::string last = lines.substr(0, at) + pair;
            EXPECT_FALSE(
                DecodesTo(last, Decode(lines.substr(0, at), pieces.With) + apart, Leads, pieces.Decoder(), 64));
        }
    }
}

// A decoder that raises on a piece holding 0xA0, as the system's does when
// it cannot convert, in a text long enough for threads, in parts or on two
// sides: the error comes through wherever it is, unless a difference comes
// first in the text. Given a piece holding 0xA1, it waits until it has
// raised, as a slower thread before it would.
TEST(DecodesTo, AnErrorOfTheDecoderWhereverItIs) {
    struct Failed {};
    std::atomic<bool> raised{false};
    const DecodePiece failing = [&raised](std::string_view piece, char16_t* out) -> std::size_t {
        if (piece.find('\xA0') != std::string_view::npos) {
            raised = true;
            throw Failed{};
        }
        if (piece.find('\xA1') != std::string_view::npos) {
            // A few seconds at most, should it never raise.
            for (int turn = 0; turn < 10'000'000 && !raised; ++turn) std::this_thread::yield();
        }
        const std::u16string units = Decode(piece, Pairing::TakesNextByte);
        std::copy(units.begin(), units.end(), out);
        return units.size();
    };
    for (const std::string& lines : {Lines(2 * ComparedByTwoPieces * 64), Lines(2 * ComparedByTwoPieces * 64, "\r")}) {
        const std::size_t quarter = lines.size() / 4;
        for (const std::size_t at : {std::size_t{3}, quarter, 3 * quarter, lines.size()}) {
            SCOPED_TRACE(std::to_string(at) + (lines.find('\n') == std::string::npos ? ", without line feeds" : ""));
            const std::string text = lines.substr(0, at) + "\xA0" + lines.substr(at);
            std::u16string units = Decode(text, Pairing::TakesNextByte);
            EXPECT_THROW(DecodesTo(text, units, Leads, failing, 64), Failed);
            // A difference before it comes first.
            if (at == 3) continue;
            units[1] = u'X';
            EXPECT_FALSE(DecodesTo(text, units, Leads, failing, 64));
        }
        // The error in the text's last piece, which another thread decodes,
        // and a difference in the first piece after it waited for it.
        raised = false;
        const std::string text = lines.substr(0, 1) + "\xA1" + lines.substr(1) + "\xA0";
        std::u16string units = Decode(text, Pairing::TakesNextByte);
        units[5] = u'X';
        EXPECT_FALSE(DecodesTo(text, units, Leads, failing, 64));
        EXPECT_TRUE(raised);
    }
}

// Another thread done first, and the same, leaves the first to finish: a
// decoder that holds the first piece, with 0xA1, until the other thread has
// decoded its last piece, with 0xA2: the one that starts at the middle on
// two sides, the text's last piece in parts.
TEST(DecodesTo, AnotherThreadDoneFirstLeavesTheFirstToFinish) {
    std::atomic<bool> lastDecoded{false};
    const DecodePiece decode = [&lastDecoded](std::string_view piece, char16_t* out) -> std::size_t {
        if (piece.find('\xA1') != std::string_view::npos) {
            for (int turn = 0; turn < 10'000'000 && !lastDecoded; ++turn) std::this_thread::yield();
            // Time for that thread to compare its last piece and end.
            for (int turn = 0; turn < 20'000; ++turn) std::this_thread::yield();
        }
        const std::u16string units = Decode(piece, Pairing::TakesNextByte);
        if (piece.find('\xA2') != std::string_view::npos) lastDecoded = true;
        std::copy(units.begin(), units.end(), out);
        return units.size();
    };
    const std::string half = Lines(ComparedByTwoPieces * 64, "\r");
    const std::string sides = half.substr(0, 10) + "\xA1" + half.substr(11) + "\xA2" + half.substr(1);
    ASSERT_EQ(sides[sides.size() / 2], '\xA2');
    const std::string lines = Lines(2 * ComparedByTwoPieces * 64);
    const std::string parts = lines.substr(0, 10) + "\xA1" + lines.substr(11) + "\xA2";
    for (const std::string& text : {sides, parts}) {
        lastDecoded = false;
        EXPECT_TRUE(DecodesTo(text, Decode(text, Pairing::TakesNextByte), Leads, decode, 64));
        EXPECT_TRUE(lastDecoded);
    }
}

// The parts of a long text begin right after a line feed. Each starts in
// the units after their line feed of the same number; where a part started
// elsewhere, the rest is compared from where the part before it ended.
TEST(DecodesTo, APartStartsWhereThePartBeforeItEnded) {
    const std::string lines = Lines(8 * ComparedByTwoPieces * 64);
    const std::size_t eighth = lines.size() / 8;
    // A lead byte before a line feed, which this decoder takes along: each
    // part after it starts a line feed too early in the units.
    const std::size_t before = lines.find('\n', eighth);
    const std::string eaten = lines.substr(0, before) + "\x81" + lines.substr(before);
    Pieces pieces{Pairing::TakesNextByte};
    const std::u16string whole = Decode(eaten, pieces.With);
    EXPECT_TRUE(DecodesTo(eaten, whole, Leads, pieces.Decoder(), 64));
    for (const std::size_t at : {before + 1, 3 * eighth, whole.size() - 1}) {
        SCOPED_TRACE(at);
        std::u16string changed = whole;
        changed[at] = u'X';
        EXPECT_FALSE(DecodesTo(eaten, changed, Leads, pieces.Decoder(), 64));
    }
    // Where each part starts right, each byte goes to decode once (this
    // decoder keeps no ASCII as it is, so all of them do), with the ASCII
    // check before: here the text's first half is lines of pairs, a unit
    // for two bytes, so that its parts begin far from their share of the
    // units, and its second half lines with empty lines between, one line
    // feed right after another.
    std::string mixed;
    while (mixed.size() < 4 * ComparedByTwoPieces * 64) mixed += Pairs(20) + "\r\n";
    while (mixed.size() < 8 * ComparedByTwoPieces * 64) mixed += std::string(40, 'b') + "\n\n";
    Pieces once{Pairing::NulAsPicture};
    EXPECT_TRUE(DecodesTo(mixed, Decode(mixed, once.With), Leads, once.Decoder(), 64));
    std::size_t decoded = 0;
    for (const std::string& piece : once.Seen) decoded += piece.size();
    EXPECT_EQ(decoded, 128 + mixed.size());
    // Units with a line feed more, or one fewer, in a part: the parts after
    // it start right by their number and the part itself differs.
    const std::u16string units = Decode(lines, pieces.With);
    const std::size_t feed = units.find(u'\n', 3 * eighth);
    EXPECT_TRUE(DecodesTo(lines, units, Leads, pieces.Decoder(), 64));
    EXPECT_FALSE(DecodesTo(lines, units.substr(0, feed) + u'\n' + units.substr(feed), Leads, pieces.Decoder(), 64));
    EXPECT_FALSE(DecodesTo(lines, units.substr(0, feed) + units.substr(feed + 1), Leads, pieces.Decoder(), 64));
    // A part's first unit, and the units one short or one long.
    const std::size_t start = units.find(u'\n', lines.size() / 2) + 1;
    std::u16string changed = units;
    changed[start] = u'X';
    EXPECT_FALSE(DecodesTo(lines, changed, Leads, pieces.Decoder(), 64));
    EXPECT_FALSE(DecodesTo(lines, units.substr(0, units.size() - 1), Leads, pieces.Decoder(), 64));
    EXPECT_FALSE(DecodesTo(lines, units + u'\n', Leads, pieces.Decoder(), 64));
}

// The default pieces: about 64 KiB, cut at the last place before it, and
// at most 128 KiB; a run of 128 KiB without a place to cut is compared,
// one byte more is not.
TEST(DecodesTo, DefaultPieces) {
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += Pairs(499) + "\r\n";  // 1000 bytes a line
    Pieces cut{Pairing::TakesNextByte};
    EXPECT_TRUE(DecodesTo(lines, Decode(lines, cut.With), Leads, cut.Decoder()));
    std::vector<std::size_t> sizes;
    for (const std::string& piece : cut.Seen) sizes.push_back(piece.size());
    // The ASCII check first, then pieces up to the last line end before 65536.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{128, 65000, 65000, 65000, 65000, 40000}));

    const std::string atBound = Pairs(65536);
    Pieces pieces{Pairing::TakesNextByte};
    EXPECT_TRUE(DecodesTo(atBound, Decode(atBound, pieces.With), Leads, pieces.Decoder()));
    const std::string past = atBound + "\x81";
    EXPECT_FALSE(DecodesTo(past, Decode(past, pieces.With), Leads, pieces.Decoder()));
    EXPECT_LE(pieces.Largest, 131072u);
}

}  // namespace
}  // namespace brhtml
