#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/file_mode.h"
#include "app/messages.h"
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

TEST(RunProgram, CommandLineChoosesTheMode) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({false}, {{ClipboardTextFormat, "", "t"}});
        Platform platform = world.View();
        RunProgram({c.Line, TextForm::Ansi}, platform, LeadByteSet::Cp932());
        ASSERT_EQ(world.Prompt.Shown.size(), 1u);
        EXPECT_EQ(Hex(world.Prompt.Shown[0].Message), Hex(c.FirstQuestion));
        const bool clipboardMode = c.FirstQuestion == LineBreakQuestion;
        EXPECT_EQ(world.Clipboard.SystemOpenings, clipboardMode ? 1 : 0);
        EXPECT_TRUE(world.FileSystem.Opened.empty()) << "No at the first question opens nothing";
    }
}

Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A command line in UTF-8 (the ANSI code page lacked one of its characters)
// is split without lead bytes and its path stays UTF-8 all the way: the
// 0x82 that ends あ (E3 81 82) would take the closing quote along under code
// page 932.
struct Utf8LineCase {
    const char* Shows;
    Text Line;
    Text Source;  // UTF-8
    Text Output;  // UTF-8
};

const Utf8LineCase Utf8LineCases[] = {
    {"quoted hangul", Utf8(u8"b.exe \"C:\\한국\\메모.txt\" x"), Utf8(u8"C:\\한국\\메모.txt"), Utf8(u8"C:\\한국\\메모.html")},
    {"a quote right after あ", Utf8(u8"b.exe \"C:\\😀あ\" x"), Utf8(u8"C:\\😀あ"), Utf8(u8"C:\\😀あ.html")},
    {"blanks after a multi-byte name", Utf8(u8"b.exe C:\\é.txt  next"), Utf8(u8"C:\\é.txt"), Utf8(u8"C:\\é.html")},
};

TEST(RunProgram, Utf8CommandLineGivesAUtf8Path) {
    for (const auto& c : Utf8LineCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({false});
        Platform platform = world.View();
        RunProgram({c.Line, TextForm::Utf8}, platform, LeadByteSet::Cp932());
        ASSERT_EQ(world.Prompt.ShownTexts.size(), 1u);
        const UserText expected =
            FileConfirmation(FilePath(c.Source, TextForm::Utf8), FilePath(c.Output, TextForm::Utf8));
        EXPECT_EQ(Hex(world.Prompt.ShownTexts[0].Bytes()), Hex(expected.Bytes()));
        EXPECT_EQ(world.Prompt.ShownTexts[0], expected) << "the paths are UTF-8 pieces";
    }
}

}  // namespace
}  // namespace brhtml
