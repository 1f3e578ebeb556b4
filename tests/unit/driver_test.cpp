#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/messages.h"
#include "fakes/fake_platform.h"

namespace brhtml {
namespace {

using test::FakeClipboard;
using test::FakeCodePage;
using test::FakePrompts;

struct ModeCase {
    const char* Shows;
    Text CommandLine;
    bool ClipboardMode;
};

const ModeCase ModeCases[] = {
    {"no argument", "\"C:\\brhtml\\brhtml.exe\"", true},
    {"a pair of quotes", "brhtml.exe \"\"", true},
    {"a lone quote", "brhtml.exe \"", true},
    {"trailing blanks", "brhtml.exe   \t", true},
    {"a path", "brhtml.exe C:\\memo.txt", false},
    {"a quoted path and more", "brhtml.exe \"C:\\a b.txt\" C:\\c.txt", false},
};

TEST(RunProgram, CommandLineChoosesTheMode) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(c.Shows);
        FakeClipboard clipboard({{ClipboardTextFormat, "", "t"}});
        FakePrompts prompts(c.ClipboardMode ? std::deque<bool>{false} : std::deque<bool>{});
        FakeCodePage ansi;
        Platform platform{prompts, clipboard, ansi};
        RunProgram(c.CommandLine, platform, LeadByteSet::Cp932());
        EXPECT_EQ(clipboard.SystemOpenings, c.ClipboardMode ? 1 : 0);
        if (c.ClipboardMode) {
            ASSERT_EQ(prompts.Shown.size(), 1u);
            EXPECT_EQ(prompts.Shown[0].Message, LineBreakQuestion);
        }
    }
}

}  // namespace
}  // namespace brhtml
