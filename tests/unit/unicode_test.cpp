#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "core/unicode.h"
#include "reference.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;
using test::Units;

Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

struct DetectCase {
    const char* Shows;
    Text In;
    SourceEncoding Encoding;
    std::size_t BomLength;
};

// clang-format off
const DetectCase DetectCases[] = {
    {"empty", "", SourceEncoding::Ansi, 0},
    {"ASCII alone is ANSI", "plain text\r\n", SourceEncoding::Ansi, 0},
    // clang-format off
    {"UTF-8 BOM", "\xEF\xBB\xBF" "abc", SourceEncoding::Utf8, 3},
    // clang-format on
    {"UTF-8 BOM alone", "\xEF\xBB\xBF", SourceEncoding::Utf8, 3},
    {"UTF-8 BOM before invalid bytes", "\xEF\xBB\xBF\x93\xFA", SourceEncoding::Utf8, 3},
    {"Japanese UTF-8", Utf8(u8"日本語 あhttp://x.jp/"), SourceEncoding::Utf8, 0},
    {"two-byte form", Utf8(u8"café"), SourceEncoding::Utf8, 0},
    {"four-byte form", Utf8(u8"a😀"), SourceEncoding::Utf8, 0},
    {"largest character", "\xF4\x8F\xBF\xBF", SourceEncoding::Utf8, 0},
    {"overlong two bytes", "a\xC0\x80", SourceEncoding::Ansi, 0},
    {"overlong C1", "a\xC1\xBF", SourceEncoding::Ansi, 0},
    {"overlong three bytes", "a\xE0\x80\xAF", SourceEncoding::Ansi, 0},
    {"overlong four bytes", "a\xF0\x80\x80\xAF", SourceEncoding::Ansi, 0},
    {"surrogate U+D800", "a\xED\xA0\x80", SourceEncoding::Ansi, 0},
    {"surrogate U+DFFF", "a\xED\xBF\xBF", SourceEncoding::Ansi, 0},
    {"U+D7FF is a character", "a\xED\x9F\xBF", SourceEncoding::Utf8, 0},
    {"above U+10FFFF", "a\xF4\x90\x80\x80", SourceEncoding::Ansi, 0},
    {"F5 first byte", "a\xF5\x80\x80\x80", SourceEncoding::Ansi, 0},
    {"lone continuation byte", "a\x80", SourceEncoding::Ansi, 0},
    {"sequence cut by the end", Utf8(u8"日本") + "\xE8\xAA", SourceEncoding::Ansi, 0},
    // clang-format off
    {"sequence cut by ASCII", "\xE6\x97" "a", SourceEncoding::Ansi, 0},
    // clang-format on
    {"Shift-JIS kanji", "\x93\xFA\x96\x7B\x8C\xEA", SourceEncoding::Ansi, 0},               // 日本語
    {"Shift-JIS half-width katakana", "\xB1\xB2\xB3", SourceEncoding::Ansi, 0},             // ｱｲｳ
    {"Shift-JIS memo", "\x83\x81\x83\x82: abc \x8A\xBF def\r\n", SourceEncoding::Ansi, 0},  // メモ: abc 漢 def
    {"an error after many ASCII blocks", Text(40, 'a') + "\xC3\xA9" + Text(40, 'b') + "\xC3", SourceEncoding::Ansi, 0},
    // clang-format off
    {"UTF-16 LE", "\xFF\xFE" "a\0", SourceEncoding::Utf16Le, 2},
    // clang-format on
    {"UTF-16 BE", "\xFE\xFF\0a", SourceEncoding::Utf16Be, 2},
};
// clang-format on

TEST(DetectSourceEncoding, Cases) {
    for (const auto& c : DetectCases) {
        SCOPED_TRACE(c.Shows);
        const SourceForm form = DetectSourceEncoding(c.In);
        EXPECT_EQ(static_cast<int>(form.Encoding), static_cast<int>(c.Encoding)) << Hex(c.In);
        EXPECT_EQ(form.BomLength, c.BomLength);
    }
}

// A well-formed text cut at every byte is still UTF-8 exactly when the cut
// falls between characters.
TEST(IsUtf8, CutAtEveryByte) {
    const Text text = Utf8(u8"aé日😀b\u0800\U00010000\U0010FFFF") + Text(20, 'x') + Utf8(u8"語");
    ASSERT_TRUE(IsUtf8(text));
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const bool boundary = cut == text.size() || (static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80;
        EXPECT_EQ(IsUtf8(std::string_view(text).substr(0, cut)), boundary) << "cut at " << cut;
    }
}

// Against the strict decoder of the tests on every two-byte and many
// three-byte inputs behind an ASCII run.
TEST(IsUtf8, AgreesWithTheStrictDecoder) {
    std::mt19937 random(7);
    for (unsigned first = 0; first < 256; ++first) {
        for (int i = 0; i < 64; ++i) {
            Text bytes(static_cast<std::size_t>(random() % 20), 'a');
            bytes += static_cast<char>(first);
            for (auto n = random() % 4; n > 0; --n) bytes += static_cast<char>(0x80 + random() % 0x50);
            SCOPED_TRACE(Hex(bytes));
            EXPECT_EQ(IsUtf8(bytes), reference::RefStrictUtf8(bytes).has_value());
        }
    }
}

struct FileCase {
    const char* Shows;
    Text Bytes;
    bool BigEndian;
    Text Out;
};

// clang-format off
const FileCase FileCases[] = {
    {"ASCII little-endian", Text("a\0b\0", 4), false, "ab"},
    {"ASCII big-endian", Text("\0a\0b", 4), true, "ab"},
    {"kanji", "\xE5\x65", false, Utf8(u8"日")},
    {"kanji big-endian", "\x65\xE5", true, Utf8(u8"日")},
    {"surrogate pair", Text("\x3D\xD8\x00\xDE", 4), false, Utf8(u8"😀")},
    {"surrogate pair big-endian", Text("\xD8\x3D\xDE\x00", 4), true, Utf8(u8"😀")},
    {"NUL and CR LF kept", Text("\0\0\r\0\n\0", 6), false, Text("\0\r\n", 3)},
    {"high surrogate at the end", Text("a\0\x3D\xD8", 4), false, "a\xEF\xBF\xBD"},
    // clang-format off
    {"high surrogate before a letter", Text("\x3D\xD8" "a\0", 4), false, "\xEF\xBF\xBD" "a"},
    {"low surrogate alone", Text("\x00\xDE" "a\0", 4), false, "\xEF\xBF\xBD" "a"},
    // clang-format on
    {"surrogates in the wrong order", Text("\x00\xDE\x3D\xD8", 4), false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"odd last byte", Text("a\0b", 3), false, "a\xEF\xBF\xBD"},
    {"one byte", "a", true, "\xEF\xBF\xBD"},
    {"empty", "", false, ""},
};
// clang-format on

TEST(Utf16FileToUtf8, Cases) {
    for (const auto& c : FileCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(Utf16FileToUtf8(c.Bytes, c.BigEndian)), Hex(c.Out));
    }
}

// The units' bytes in either order.
Text UnitBytes(const std::u16string& units, bool bigEndian) {
    Text bytes;
    for (char16_t u : units) {
        const auto high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Converted in its own memory, a file's text gives the bytes of the copy:
// every row of the table, behind a byte-order mark or not, and texts whose
// UTF-8 runs ahead of their units (kanji before ASCII, lone surrogates
// before ASCII), where a writer started too close to the units would
// overwrite some before reading them; then random texts of every form.
TEST(Utf16FileToUtf8, InPlaceGivesTheCopysBytes) {
    std::vector<FileCase> cases(std::begin(FileCases), std::end(FileCases));
    const std::u16string kanjiThenAscii = std::u16string(300, u'日') + std::u16string(900, u'a');
    const std::u16string loneThenAscii = std::u16string(300, u'\xD800') + std::u16string(900, u'a');
    for (bool bigEndian : {false, true}) {
        cases.push_back({"kanji before ASCII", UnitBytes(kanjiThenAscii, bigEndian), bigEndian, ""});
        cases.push_back({"lone surrogates before ASCII", UnitBytes(loneThenAscii, bigEndian), bigEndian, ""});
        cases.push_back(
            {"kanji before ASCII, odd last byte", UnitBytes(kanjiThenAscii, bigEndian) + "a", bigEndian, ""});
        // Every unit three bytes: the whole room is needed.
        cases.push_back({"kanji alone", UnitBytes(std::u16string(300, u'日'), bigEndian), bigEndian, ""});
        cases.push_back(
            {"kanji alone, odd last byte", UnitBytes(std::u16string(300, u'日'), bigEndian) + "a", bigEndian, ""});
    }
    std::mt19937 random(20261215);
    const char16_t forms[] = {u'a', u'\r', u'\n', u'\xE9', u'日', u'\xD83D', u'\xDE00', u'\xFFFF'};
    std::vector<Text> randomBytes;
    for (int i = 0; i < 200; ++i) {
        std::u16string units(random() % 64, u'a');
        for (char16_t& u : units) u = forms[random() % std::size(forms)];
        Text bytes = UnitBytes(units, i % 2 != 0);
        if (i % 3 == 0) bytes += "x";
        randomBytes.push_back(bytes);
    }
    for (std::size_t i = 0; i < randomBytes.size(); ++i) cases.push_back({"random", randomBytes[i], i % 2 != 0, ""});

    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.Shows + (c.Bytes.size() <= 128 ? " " + Hex(c.Bytes) : Text()));
        const Text expected = Utf16FileToUtf8(c.Bytes, c.BigEndian);
        for (const Text mark : {"", c.BigEndian ? "\xFE\xFF" : "\xFF\xFE"}) {
            Text roomy;
            // Beyond the text's inner buffer, whose bytes a move copies.
            roomy.reserve(std::max<std::size_t>(64, Utf16FileToUtf8Room(mark.size() + c.Bytes.size())));
            roomy.assign(mark);
            roomy += c.Bytes;
            const char* const memory = roomy.data();
            const Text inPlace = Utf16FileToUtf8(std::move(roomy), mark.size(), c.BigEndian);
            EXPECT_EQ(Hex(inPlace), Hex(expected));
            EXPECT_EQ(static_cast<const void*>(inPlace.data()), static_cast<const void*>(memory))
                << "converted in its own memory";

            Text tight = mark + c.Bytes;
            tight.shrink_to_fit();
            EXPECT_EQ(Hex(Utf16FileToUtf8(std::move(tight), mark.size(), c.BigEndian)), Hex(expected));
        }
    }
}

// The room converting in its own memory takes: the units' bytes, or the
// UTF-8 where it is longer. With exactly that capacity the text is
// converted where it is, with a byte less in a new text.
TEST(Utf16FileToUtf8, TakesTheRoomExactly) {
    const struct {
        const char* Shows;
        std::u16string Units;
        std::size_t Room;
    } cases[] = {
        {"ASCII: the units' own bytes", std::u16string(300, u'a'), 600},
        {"kanji: three bytes a unit", std::u16string(300, u'日'), 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        const Text bytes = UnitBytes(c.Units, false);
        const Text expected = Utf16FileToUtf8(bytes, false);
        for (const std::size_t capacity : {c.Room, c.Room - 1}) {
            if (capacity < bytes.size()) continue;
            Text text;
            text.reserve(capacity);
            ASSERT_EQ(text.capacity(), capacity) << "a capacity other than the one asked for";
            text = bytes;
            const char* const memory = text.data();
            const Text converted = Utf16FileToUtf8(std::move(text), 0, false);
            EXPECT_EQ(Hex(converted), Hex(expected));
            EXPECT_EQ(converted.data() == memory, capacity == c.Room) << "capacity " << capacity;
        }
    }
}

struct Wtf8Case {
    const char* Shows;
    std::u16string Units;
    Text Bytes;
};

const Wtf8Case Wtf8Cases[] = {
    {"empty", u"", ""},
    {"ASCII and NUL", std::u16string(u"a\0b", 3), Text("a\0b", 3)},
    {"two bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
    {"three bytes", u"\u0800日\uFFFF", "\xE0\xA0\x80\xE6\x97\xA5\xEF\xBF\xBF"},
    {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"lone high surrogate keeps its form", u"a\xD800", "a\xED\xA0\x80"},
    {"lone low surrogate keeps its form", u"\xDC00z", "\xED\xB0\x80z"},
    {"surrogates in the wrong order", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
};

TEST(Wtf8, BothWays) {
    for (const auto& c : Wtf8Cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(Utf16ToWtf8(c.Units)), Hex(c.Bytes));
        EXPECT_EQ(Units(Wtf8ToUtf16(c.Bytes)), Units(c.Units));
    }
}

TEST(Wtf8, BytesThatBeginNoSequenceBecomeReplacements) {
    EXPECT_EQ(Units(Wtf8ToUtf16("a\xFF\xC3")), Units(u"a\uFFFD\uFFFD"));
    // clang-format off
    EXPECT_EQ(Units(Wtf8ToUtf16("\xE6\x97" "a")), Units(u"\uFFFD\uFFFDa"));
    // clang-format on
}

// Random UTF-16, rich in surrogates, comes back unchanged; and removing the
// CRs of its UTF-8 form, as the line-break conversion does, gives the UTF-16
// with its CRs removed, also where that joins two surrogates into a pair.
TEST(Wtf8, RoundTripOfAnyUtf16) {
    std::mt19937 random(11);
    const char16_t picks[] = {u'a',   u'\r',  u'\0',  0x7F,   0x80,   0x7FF,  0x800,  0xD7FF,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF, u'日'};
    for (int round = 0; round < 2000; ++round) {
        std::u16string units;
        for (auto n = random() % 12; n > 0; --n) units += picks[random() % std::size(picks)];
        SCOPED_TRACE(Units(units));
        const Text bytes = Utf16ToWtf8(units);
        EXPECT_EQ(Units(Wtf8ToUtf16(bytes)), Units(units));

        EXPECT_EQ(Units(Wtf8ToUtf16(reference::RefWithoutCr(bytes))), Units(reference::RefWithoutCr(units)));
    }
}

// Runs of ASCII long enough to go in blocks, broken by characters of every
// length, cut after every character: both directions and the length count
// agree with the text built character by character.
TEST(Wtf8, AsciiRunsBesideOtherCharacters) {
    struct Piece {
        std::u16string_view Units;
        std::string_view Bytes;
    };
    // Each ASCII character once, so that a byte out of place shows.
    static constexpr std::u16string_view AsciiUnits = u"abcdefghijklmnopqrstuvwxyz\r\n0123456789\x7F";
    static constexpr std::string_view AsciiBytes = "abcdefghijklmnopqrstuvwxyz\r\n0123456789\x7F";
    std::size_t next = 0;
    std::vector<Piece> pieces;
    const auto ascii = [&](std::size_t count) {
        for (; count > 0; --count, next = (next + 1) % AsciiBytes.size())
            pieces.push_back({AsciiUnits.substr(next, 1), AsciiBytes.substr(next, 1)});
    };
    ascii(19);
    pieces.push_back({u"\u65E5", "\xE6\x97\xA5"});  // 日
    ascii(9);
    pieces.push_back({u"\U0001F600", "\xF0\x9F\x98\x80"});  // 😀
    ascii(17);
    pieces.push_back({u"\u00E9", "\xC3\xA9"});  // é
    ascii(8);
    pieces.push_back({u"\xDC00", "\xED\xB0\x80"});  // an unpaired surrogate
    ascii(33);
    std::u16string units;
    Text bytes;
    for (const Piece& piece : pieces) {
        units += piece.Units;
        bytes += piece.Bytes;
        SCOPED_TRACE(units.size());
        EXPECT_EQ(Hex(Utf16ToWtf8(units)), Hex(bytes));
        EXPECT_EQ(Units(Wtf8ToUtf16(bytes)), Units(units));
        EXPECT_EQ(Utf16Length(bytes), units.size());
    }
}

// Wtf8ToUtf16 writes exactly the code units Utf16Length counts, as the
// memory it writes into is of that size: every kind of step, after ASCII
// runs of every length and before runs about a block long. Each text is
// written twice, over two different fillings, so that a unit left unwritten
// differs; the unit past the count must keep its filling.
TEST(Wtf8, WritesExactlyTheUnitsUtf16LengthCounts) {
    const Text steps[] = {
        "",                  // ASCII alone
        "\xC3\xA9",          // é, two bytes
        "\xE6\x97\xA5",      // 日, three bytes
        "\xE0\xA0\x80",      // U+0800, three bytes led by E0
        "\xED\xA0\x80",      // a lone surrogate, kept
        "\xF0\x9F\x98\x80",  // 😀, four bytes: two units
        "\xF0\x9F\x98",      // four bytes cut short: three replacements
        "\xE0\x80",          // overlong: two replacements
        "\xFF",              // no sequence: one replacement
    };
    for (const Text& step : steps) {
        for (std::size_t before = 0; before <= 40; ++before) {
            for (std::size_t after : {0u, 1u, 15u, 16u, 17u, 33u}) {
                const Text bytes = Text(before, 'a') + step + Text(after, 'b') + step;
                SCOPED_TRACE(Hex(bytes));
                const std::size_t length = Utf16Length(bytes);
                std::u16string first(length + 1, u'\x1111'), second(length + 1, u'\x2222');
                Wtf8ToUtf16(bytes, first.data());
                Wtf8ToUtf16(bytes, second.data());
                EXPECT_EQ(first.back(), u'\x1111');
                EXPECT_EQ(second.back(), u'\x2222');
                first.pop_back();
                second.pop_back();
                EXPECT_EQ(Units(first), Units(second));
            }
        }
    }
}

struct WithinCase {
    const char* Shows;
    Text Bytes;
    std::size_t Capacity;
    std::optional<std::u16string> Units;  // with the NUL; nothing: does not fit
};

// Into a fixed buffer, as the Win32 Delete converts a path on the stack:
// the NUL counts, a four-byte character takes two units, and a text that
// does not fit writes nothing.
TEST(Wtf8, ToUtf16Within) {
    const WithinCase cases[] = {
        {"ASCII with room to spare", "ab", 8, std::u16string(u"ab\0", 3)},
        {"exactly the room for the NUL", "ab", 3, std::u16string(u"ab\0", 3)},
        {"one unit short", "abc", 3, std::nullopt},
        {"U+1F600 takes two units", "\xF0\x9F\x98\x80", 3, std::u16string(u"\xD83D\xDE00\0", 3)},
        {"and does not fit in two", "\xF0\x9F\x98\x80", 2, std::nullopt},
        {"日 one unit for three bytes", "\xE6\x97\xA5", 2, std::u16string(u"\x65E5\0", 2)},
        {"a lone surrogate kept", "\xED\xA0\x80", 2, std::u16string(u"\xD800\0", 2)},
        {"nothing but the NUL", "", 1, std::u16string(1, u'\0')},
        {"no room at all", "", 0, std::nullopt},
    };
    for (const WithinCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        std::u16string buffer(8, u'#');
        const bool fits = Wtf8ToUtf16Within(c.Bytes, buffer.data(), c.Capacity);
        ASSERT_EQ(fits, c.Units.has_value());
        if (!fits) {
            EXPECT_EQ(Units(buffer), Units(std::u16string(8, u'#'))) << "nothing written";
            continue;
        }
        EXPECT_EQ(Units(buffer.substr(0, c.Units->size())), Units(*c.Units));
        EXPECT_EQ(Units(buffer.substr(c.Units->size())), Units(std::u16string(8 - c.Units->size(), u'#')));
    }
}

TEST(Wtf8, WellFormedUtf16GivesUtf8) {
    // In a variable: the macro's text of its condition is a narrow literal,
    // and code page 932 has no emoji or hangul.
    const std::u16string mixed = u"日本語 😀 한국어 café";
    EXPECT_TRUE(IsUtf8(Utf16ToWtf8(mixed)));
    EXPECT_FALSE(IsUtf8(Utf16ToWtf8(u"a\xD800")));
}

struct CutCase {
    const char* Shows;
    Text Bytes;
    std::size_t MaxBytes;
    Text Kept;
};

// A character is kept whole or not at all; a byte that begins no sequence
// is one of its own.
TEST(CutUtf8AtCharacter, Cases) {
    // clang-format off
    const CutCase cases[] = {
        {"nothing kept", "abc", 0, ""},
        {"ASCII up to the limit", "abcdef", 3, "abc"},
        {"all of a shorter text", "ab", 9, "ab"},
        {"a three-byte character that does not fit", "a\xE6\x97\xA5", 3, "a"},
        {"one that fits exactly", "a\xE6\x97\xA5", 4, "a\xE6\x97\xA5"},
        {"U+FFFD, led by EF, the last lead of three bytes", "a\xEF\xBF\xBD", 3, "a"},
        {"a four-byte character that does not fit", "a\xF0\x9F\x98\x80", 4, "a"},
        {"one that fits exactly", "a\xF0\x9F\x98\x80", 5, "a\xF0\x9F\x98\x80"},
        // clang-format off
        {"before a lone surrogate, a character of three bytes", "a\xED\xA0\x80" "b", 3, "a"},
        {"a lone surrogate that fits", "a\xED\xA0\x80" "b", 4, "a\xED\xA0\x80"},
        {"a byte that begins nothing", "a\xFF" "b", 2, "a\xFF"},
        {"a sequence cut short by ASCII: its bytes one by one", "\xE6\x97" "a", 1, "\xE6"},
        {"and both of them", "\xE6\x97" "a", 2, "\xE6\x97"},
        // clang-format on
    };
    // clang-format on
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(CutUtf8AtCharacter(c.Bytes, c.MaxBytes)), Hex(c.Kept));
    }
}

TEST(CutToUtf16Units, NeverHalvesACharacter) {
    const Text text = Utf8(u8"aé日😀b");  // 1 + 1 + 1 + 2 + 1 code units
    const std::pair<std::size_t, std::size_t> cuts[] = {{0, 0}, {1, 1},  {2, 3},  {3, 6},
                                                        {4, 6}, {5, 10}, {6, 11}, {9, 11}};
    for (const auto& [units, bytes] : cuts) {
        SCOPED_TRACE(units);
        EXPECT_EQ(Hex(CutToUtf16Units(text, units)), Hex(text.substr(0, bytes)));
    }
}

// A name's WTF-8 form: an unpaired surrogate is one unit of three bytes; a
// byte that begins no sequence counts one unit of its own.
TEST(CutToUtf16Units, LoneSurrogatesAndStrayBytes) {
    // clang-format off
    const Text text = "a\xED\xA0\x80" "b\xFF" "c";  // 1 + 1 + 1 + 1 + 1 code units
    // clang-format on
    const std::pair<std::size_t, std::size_t> cuts[] = {{1, 1}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 7}};
    for (const auto& [units, bytes] : cuts) {
        SCOPED_TRACE(units);
        EXPECT_EQ(Hex(CutToUtf16Units(text, units)), Hex(text.substr(0, bytes)));
    }
}

// Not every line of the code's list: the code pages that matter most, the
// ends of the windows-125x family and the one windows- label outside it,
// and code pages with no label.
struct ReferenceCase {
    const char* Shows;
    std::u16string In;
    Text Out;
};

// clang-format off
const ReferenceCase ReferenceCases[] = {
    {"ASCII as it is, & and < too", u"C:\\a&<b.txt", "C:\\a&<b.txt"},
    {"katakana", u"\u30E1\u30E2.txt", "&#12513;&#12514;.txt"},  // メモ
    {"the first character beyond ASCII", u"\u0080", "&#128;"},
    {"a surrogate pair as one character", u"\xD83D\xDE00!", "&#128512;!"},  // 😀
    {"unpaired surrogates", u"\xDE00" u"a\xD83D", "&#65533;a&#65533;"},
    {"a high surrogate before another", u"\xD83D\xD83D\xDE00", "&#65533;&#128512;"},
    {"empty", u"", ""},
};
// clang-format on

TEST(AsciiWithCharacterReferences, Cases) {
    for (const auto& c : ReferenceCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(AsciiWithCharacterReferences(c.In), c.Out);
    }
}

}  // namespace
}  // namespace brhtml
