#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/file_mode.h"
#include "app/messages.h"
#include "core/unicode.h"
#include "fakes/fake_platform.h"

namespace brhtml {
namespace {

using test::FakeWorld;
using test::Hex;

struct ModeCase {
    const char* Shows;
    Text Line;
    Text FirstQuestion;
};

const ModeCase ModeCases[] = {
    {"no argument", "\"C:\\brhtml\\brhtml.exe\"", LineBreakQuestion},
    {"a pair of quotes", "brhtml.exe \"\"", LineBreakQuestion},
    {"a lone quote", "brhtml.exe \"", LineBreakQuestion},
    {"trailing blanks", "brhtml.exe   \t", LineBreakQuestion},
    {"a path", "brhtml.exe C:\\memo.txt", FileConfirmation("C:\\memo.txt", "C:\\memo.html").Bytes()},
    {"only the first of several paths", "brhtml.exe \"C:\\a b.txt\" C:\\c.txt",
     FileConfirmation("C:\\a b.txt", "C:\\a b.html").Bytes()},
    {"quotes before a path", "brhtml.exe \"\" x.txt", FileConfirmation("x.txt", "x.html").Bytes()},
};

// The command line as the system hands it over, from UTF-8 (or ASCII).
CommandLine LineOf(const Text& utf8) { return {Wtf8ToUtf16(utf8)}; }

TEST(RunProgram, CommandLineChoosesTheMode) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({false}, {{ClipboardTextFormat, "", "t"}});
        Platform platform = world.View();
        RunProgram(LineOf(c.Line), platform, LeadByteSet::Cp932());
        ASSERT_EQ(world.Prompt.Shown.size(), 1u);
        EXPECT_EQ(Hex(world.Prompt.Shown[0].Message), Hex(c.FirstQuestion));
        const bool clipboardMode = c.FirstQuestion == LineBreakQuestion;
        EXPECT_EQ(world.Clipboard.SystemOpenings, clipboardMode ? 1 : 0);
        EXPECT_TRUE(world.FileSystem.Opened.empty()) << "No at the first question opens nothing";
    }
}

Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A first argument the ANSI code page lacks a character of is split without
// lead bytes and its path stays UTF-8 all the way: the 0x82 that ends あ
// (E3 81 82) would take the closing quote along under code page 932.
struct Utf8LineCase {
    const char* Shows;
    Text Line;
    Text Source;  // UTF-8
    Text Output;  // UTF-8
};

// clang-format off
const Utf8LineCase Utf8LineCases[] = {
    {"quoted hangul", Utf8(u8"b.exe \"C:\\한국\\메모.txt\" x"), Utf8(u8"C:\\한국\\메모.txt"), Utf8(u8"C:\\한국\\메모.html")},
    {"a quote right after あ", Utf8(u8"b.exe \"C:\\😀あ\" x"), Utf8(u8"C:\\😀あ"), Utf8(u8"C:\\😀あ.html")},
    {"blanks after a multi-byte name", Utf8(u8"b.exe C:\\é.txt  next"), Utf8(u8"C:\\é.txt"), Utf8(u8"C:\\é.html")},
};
// clang-format on

TEST(RunProgram, Utf8CommandLineGivesAUtf8Path) {
    for (const auto& c : Utf8LineCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({false});
        Platform platform = world.View();
        RunProgram(LineOf(c.Line), platform, LeadByteSet::Cp932());
        ASSERT_EQ(world.Prompt.ShownTexts.size(), 1u);
        const UserText expected =
            FileConfirmation(FilePath(c.Source, TextForm::Utf8), FilePath(c.Output, TextForm::Utf8));
        EXPECT_EQ(Hex(world.Prompt.ShownTexts[0].Bytes()), Hex(expected.Bytes()));
        EXPECT_EQ(world.Prompt.ShownTexts[0], expected) << "the paths are UTF-8 pieces";
    }
}

// The first argument's form is decided on its own characters: the program's
// name and the further arguments (every other file Explorer passes when
// several are dropped) change nothing. The fake code page holds ASCII and
// 日本語ソ表メモ, not hangul, é or an unpaired surrogate.
struct FirstArgumentCase {
    const char* Shows;
    std::u16string Line;
    Text Source;
    Text Output;
    TextForm Form;
};

const FirstArgumentCase FirstArgumentCases[] = {
    {"an ANSI path before a hangul one stays ANSI", u"b.exe \"C:\\メモ.txt\" C:\\한.txt", "C:\\メモ.txt",
     "C:\\メモ.html", TextForm::Ansi},
    {"a hangul path before an ANSI one is UTF-8", u"b.exe C:\\한.txt C:\\メモ.txt", Utf8(u8"C:\\한.txt"),
     Utf8(u8"C:\\한.html"), TextForm::Utf8},
    {"a program name with hangul, an ANSI path", u"\"C:\\한국\\b.exe\" C:\\日本.txt", "C:\\日本.txt", "C:\\日本.html",
     TextForm::Ansi},
    {"a program name with hangul, a hangul path", u"\"C:\\한국\\b.exe\" C:\\한.txt", Utf8(u8"C:\\한.txt"),
     Utf8(u8"C:\\한.html"), TextForm::Utf8},
    // ソ is 83 5C: its second byte a backslash, taken whole.
    {"an ANSI name ending in ソ, then an emoji", u"b.exe \"C:\\表\\ソ\" 😀", "C:\\表\\ソ", "C:\\表\\ソ.html",
     TextForm::Ansi},
    {"an unpaired surrogate in the second argument", u"b.exe C:\\a.txt x\xD800y", "C:\\a.txt", "C:\\a.html",
     TextForm::Ansi},
    // Kept as its own three bytes (WTF-8), which name the file the system has.
    {"an unpaired surrogate in the first argument", u"b.exe C:\\\xDC00.txt C:\\b.txt", "C:\\\xED\xB0\x80.txt",
     "C:\\\xED\xB0\x80.html", TextForm::Utf8},
    {"quotes in the middle join an ANSI path", u"b.exe C:\\a\" \"メモ.txt 한", "C:\\a メモ.txt", "C:\\a メモ.html",
     TextForm::Ansi},
};

TEST(RunProgram, FirstArgumentTakesItsOwnForm) {
    for (const auto& c : FirstArgumentCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({false});
        Platform platform = world.View();
        RunProgram({c.Line}, platform, LeadByteSet::Cp932());
        ASSERT_EQ(world.Prompt.ShownTexts.size(), 1u);
        const UserText expected = FileConfirmation(FilePath(c.Source, c.Form), FilePath(c.Output, c.Form));
        EXPECT_EQ(Hex(world.Prompt.ShownTexts[0].Bytes()), Hex(expected.Bytes()));
        EXPECT_EQ(world.Prompt.ShownTexts[0], expected) << "the paths are not in the form expected";
    }
}

}  // namespace
}  // namespace brhtml
