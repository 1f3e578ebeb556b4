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
    Text CommandLine;
    Text FirstQuestion;
};

const ModeCase ModeCases[] = {
    {"no argument", "\"C:\\brhtml\\brhtml.exe\"", LineBreakQuestion},
    {"a pair of quotes", "brhtml.exe \"\"", LineBreakQuestion},
    {"a lone quote", "brhtml.exe \"", LineBreakQuestion},
    {"trailing blanks", "brhtml.exe   \t", LineBreakQuestion},
    {"a path", "brhtml.exe C:\\memo.txt", FileConfirmation("C:\\memo.txt", "C:\\memo.html")},
    {"only the first of several paths", "brhtml.exe \"C:\\a b.txt\" C:\\c.txt",
     FileConfirmation("C:\\a b.txt", "C:\\a b.html")},
    {"quotes before a path", "brhtml.exe \"\" x.txt", FileConfirmation("x.txt", "x.html")},
};

TEST(RunProgram, CommandLineChoosesTheMode) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({false}, {{ClipboardTextFormat, "", "t"}});
        Platform platform = world.View();
        RunProgram(c.CommandLine, platform, LeadByteSet::Cp932());
        ASSERT_EQ(world.Prompt.Shown.size(), 1u);
        EXPECT_EQ(Hex(world.Prompt.Shown[0].Message), Hex(c.FirstQuestion));
        const bool clipboardMode = c.FirstQuestion == LineBreakQuestion;
        EXPECT_EQ(world.Clipboard.SystemOpenings, clipboardMode ? 1 : 0);
        EXPECT_TRUE(world.FileSystem.Opened.empty()) << "No at the first question opens nothing";
    }
}

}  // namespace
}  // namespace brhtml
