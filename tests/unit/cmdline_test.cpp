#include <gtest/gtest.h>

#include "core/cmdline.h"
#include "test_util.h"

namespace brhtml {
namespace {

// The arguments of a line. A split that raises fails the row and gives
// none, so the row's arguments are compared and the table goes on.
std::vector<Text> Split(const Text& line, const LeadByteSet& leadBytes) {
    std::vector<Text> arguments;
    EXPECT_NO_THROW(arguments = SplitCommandLine(line, leadBytes));
    return arguments;
}

struct SplitCase {
    const char* Shows;
    Text Line;
    std::vector<Text> Arguments;
};

// clang-format off
const SplitCase SplitCases[] = {
    {"no argument", "brhtml.exe", {}},
    {"quoted program name, no argument", "\"C:\\Program Files\\brhtml.exe\"  ", {}},
    {"one argument", "brhtml.exe C:\\memo.txt", {"C:\\memo.txt"}},
    {"only a pair of quotes", "brhtml.exe \"\"", {}},
    {"only a lone quote", "brhtml.exe \"", {}},
    {"pair of quotes before a path is skipped", "brhtml.exe \"\" C:\\a.txt", {"C:\\a.txt"}},
    {"pair of quotes glued to a path", "brhtml.exe \"\"C:\\a.txt", {"C:\\a.txt"}},
    {"quoted path keeps its blanks", "brhtml.exe \"C:\\my docs\\a b.txt\"", {"C:\\my docs\\a b.txt"}},
    {"quotes around the middle join the parts", "x C:\\my\" \"docs\\a.txt", {"C:\\my docs\\a.txt"}},
    {"unclosed quote runs to the end", "x \"C:\\a b", {"C:\\a b"}},
    {"tabs and control bytes separate", "x\t\x01" "a\x1F" "b", {"a", "b"}},
    {"more arguments are all split", "x a b  c", {"a", "b", "c"}},
    {"items stop at the first empty one", "x a \"", {"a"}},
    {"a NUL ends the line", Text("x a\0b", 5), {"a"}},
    {"percent signs are plain", "x 100%s.txt", {"100%s.txt"}},
    // 0x83 0x5C is SO; 0x95 0x5C is 表. Their second bytes are backslashes
    // and stay inside the characters.
    {"double-byte characters whole", "x C:\\\x83\x5C\x95\x5C.txt", {"C:\\\x83\x5C\x95\x5C.txt"}},
    // A lead byte takes the byte after it along, even a blank or a quote.
    {"lead byte takes a blank along", "x \x83 a", {"\x83 a"}},
    {"lead byte takes a quote along", "x \"\x83\" b\"", {"\x83\" b"}},
    {"lone lead byte at the end", "x a\x83", {"a\x83"}},
};
// clang-format on

TEST(SplitCommandLine, Cases) {
    const LeadByteSet cp932 = LeadByteSet::Cp932();
    for (const auto& c : SplitCases) {
        SCOPED_TRACE(c.Shows);
        std::vector<std::string> got, expected;
        for (const Text& argument : Split(c.Line, cp932)) got.push_back(test::Hex(argument));
        for (const Text& argument : c.Arguments) expected.push_back(test::Hex(argument));
        EXPECT_EQ(got, expected);
    }
}

Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The Unicode command line in UTF-8, split without lead bytes: no byte of a
// UTF-8 multi-byte character is a blank or a quote, so names stay whole
// where code page 932's lead bytes would take a quote or blank along.
TEST(SplitCommandLine, Utf8WithoutLeadBytes) {
    const struct {
        const char* Shows;
        Text Line;
        std::vector<Text> Arguments;
    } cases[] = {
        {"quoted hangul and emoji", Utf8(u8"x \"C:\\한국 😀.txt\" y"), {Utf8(u8"C:\\한국 😀.txt"), "y"}},
        {"a quote right after あ (E3 81 82)", Utf8(u8"x \"あ\" y"), {Utf8(u8"あ"), "y"}},
        {"a blank right after あ", Utf8(u8"x あ y"), {Utf8(u8"あ"), "y"}},
        {"accented letters", Utf8(u8"x C:\\résumé.txt"), {Utf8(u8"C:\\résumé.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Split(c.Line, LeadByteSet()), c.Arguments);
    }
    // Under code page 932 the 0x82 of あ takes the closing quote along.
    EXPECT_NE(SplitCommandLine(Utf8(u8"x \"あ\" y"), LeadByteSet::Cp932()), (std::vector<Text>{Utf8(u8"あ"), "y"}));
}

TEST(SplitCommandLine, SingleByteCodePageSplitsAtEveryBlank) {
    const std::vector<Text> got = SplitCommandLine("x \x83 a", LeadByteSet());
    EXPECT_EQ(got, (std::vector<Text>{"\x83", "a"}));
}

}  // namespace
}  // namespace brhtml
