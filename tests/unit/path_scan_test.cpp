#include <gtest/gtest.h>

#include "core/path_scan.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;

const LeadByteSet Cp932 = LeadByteSet::Cp932();

// 文書 is 0x95 0xB6 0x8F 0x91; ソ is 0x83 0x5C and 表 0x95 0x5C, both
// ending in a backslash byte; フト is 0x83 0x74 0x83 0x67.
#define BUNSHO "\x95\xB6\x8F\x91"
#define HYO "\x95\x5C"
#define FUTO "\x83\x74\x83\x67"

struct PathCase {
    const char* Shows;
    Text Path;
    Text Expected;
};

const PathCase NameCases[] = {
    {"full path", "C:\\data\\memo.txt", "memo.txt"},
    {"drive-relative", "C:memo.txt", "memo.txt"},
    {"no folder", "memo.txt", "memo.txt"},
    {"ends in a backslash", "C:\\data\\", ""},
    {"double-byte name whole", "C:\\" BUNSHO "\\" SO FUTO ".txt", SO FUTO ".txt"},
    {"folder ending in SO", "C:\\" SO "\\a.txt", "a.txt"},
    {"name ending in HYO", "C:\\a\\" HYO, HYO},
};

TEST(NamePart, Cases) {
    for (const auto& c : NameCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(NamePart(c.Path, Cp932).Bytes), Hex(c.Expected));
    }
    // Without lead bytes the trail backslash counts.
    EXPECT_EQ(NamePart("a" SO "b", LeadByteSet()).Bytes, "b");
}

const PathCase HtmlPathCases[] = {
    {"extension replaced", "C:\\data\\memo.txt", "C:\\data\\memo.html"},
    {"no extension", "C:\\data\\memo", "C:\\data\\memo.html"},
    {"empty extension", "C:\\data\\memo.", "C:\\data\\memo.html"},
    {"period in a folder name", "C:\\my.dir\\memo", "C:\\my.dir\\memo.html"},
    {"last extension only", "C:\\data\\a.tar.gz", "C:\\data\\a.tar.html"},
    {"already .html", "C:\\data\\page.html", "C:\\data\\page.html"},
    {"double-byte name", "C:\\" BUNSHO "\\" SO FUTO ".txt", "C:\\" BUNSHO "\\" SO FUTO ".html"},
    {"extension of one SO", "C:\\data\\a." SO, "C:\\data\\a.html"},
    {"SO right before the period", "C:\\a" SO ".txt", "C:\\a" SO ".html"},
    {"drive-relative without extension", "C:memo", "C:memo.html"},
    {"relative name", "memo.txt", "memo.html"},
};

TEST(HtmlPathFor, Cases) {
    for (const auto& c : HtmlPathCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(HtmlPathFor(c.Path, Cp932).Bytes), Hex(c.Expected));
    }
}

const PathCase FolderCases[] = {
    {"folder", "C:\\data\\memo.html", "C:\\data"},
    {"drive root keeps its backslash", "C:\\memo.html", "C:\\"},
    {"drive-relative", "C:memo.html", "C:"},
    {"leading backslash", "\\memo.html", "\\"},
    {"two leading backslashes", "\\\\memo.html", "\\\\"},
    {"no folder", "memo.html", ""},
    {"a folder of one letter loses its backslash", "a\\memo.html", "a"},
    {"a folder of SO alone loses its backslash", SO "\\memo.html", SO},
    {"folder ending in SO loses its backslash", "C:\\" SO "\\memo.html", "C:\\" SO},
    {"folder named HYO", "C:\\" BUNSHO "\\" HYO "\\a.html", "C:\\" BUNSHO "\\" HYO},
};

TEST(DialogFolderOf, Cases) {
    for (const auto& c : FolderCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(DialogFolderOf(c.Path, Cp932).Bytes), Hex(c.Expected));
    }
}

TEST(CutAtCharacter, NeverHalvesADoubleByteCharacter) {
    EXPECT_EQ(CutAtCharacter("abc", 5, Cp932), "abc");
    EXPECT_EQ(CutAtCharacter("abc", 2, Cp932), "ab");
    EXPECT_EQ(Hex(CutAtCharacter("a" SO SO, 4, Cp932)), Hex("a" SO));
    EXPECT_EQ(Hex(CutAtCharacter("a" SO SO, 5, Cp932)), Hex("a" SO SO));
    EXPECT_EQ(Hex(CutAtCharacter(SO SO, 3, Cp932)), Hex(SO));
    EXPECT_EQ(Hex(CutAtCharacter(SO SO, 3, LeadByteSet())), Hex(Text(SO SO).substr(0, 3)));
}

Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A path in UTF-8 is scanned without lead bytes: no byte of a multi-byte
// character is a period, backslash or colon. ソ in UTF-8 (E3 82 BD) holds no
// 0x5C at all.
TEST(PathScans, Utf8WithoutLeadBytes) {
    // Texts in variables: the macros' own texts are narrow literals, and
    // code page 932 lacks hangul and emoji.
    // The path's form picks the lead bytes: code page 932's, handed over as
    // the ANSI code page's, are not those of a UTF-8 path.
    const FilePath path(Utf8(u8"C:\\한국\\ソ😀.txt"), TextForm::Utf8);
    const Text name = Utf8(u8"ソ😀.txt"), html = Utf8(u8"C:\\한국\\ソ😀.html"), folder = Utf8(u8"C:\\한국");
    EXPECT_EQ(NamePart(path, Cp932), FilePath(name, TextForm::Utf8));
    EXPECT_EQ(HtmlPathFor(path, Cp932), FilePath(html, TextForm::Utf8));
    EXPECT_EQ(DialogFolderOf(path, Cp932), FilePath(folder, TextForm::Utf8));
    const FilePath temporaryPath = TemporaryPathBeside(path, 0xABCDEF01, Cp932);
    EXPECT_TRUE(temporaryPath.IsUnicode());
    const Text& temporary = temporaryPath.Bytes;
    EXPECT_EQ(Hex(temporary.substr(0, folder.size() + 1)), Hex(folder + "\\"));
    // ソ😀.txt: 11 bytes, 7 UTF-16 units.
    EXPECT_EQ(temporary.size(), folder.size() + 1 + 7);
}

const PathCase TemporaryCases[] = {
    {"as long as the name", "C:\\data\\memo.html", "C:\\data\\~0012ABCD"},
    {"at most nine bytes", "C:\\data\\a-long-name.html", "C:\\data\\~0012ABCD"},
    {"a short name", "C:\\d\\ab", "C:\\d\\~D"},
    {"a one-byte name", "C:\\d\\a", "C:\\d\\D"},
    {"no folder", "memo.html", "~0012ABCD"},
    {"drive-relative", "C:m.htm", "C:~ABCD"},
    // A double-byte character is one UTF-16 unit, as the file system counts.
    {"a folder ending in SO", "C:\\" SO "\\" SO ".h", "C:\\" SO "\\~CD"},
    {"a name of SO alone", "C:\\d\\" SO, "C:\\d\\D"},
    {"a Japanese name of two characters, four bytes", "C:\\d\\日本", "C:\\d\\~D"},
    {"a Japanese name with its extension", "C:\\d\\メモ.html", "C:\\d\\~12ABCD"},
    {"half-width katakana, one byte each", "C:\\d\\\xB1\xB2\xB3", "C:\\d\\~CD"},
};

TEST(TemporaryPathBeside, Cases) {
    for (const auto& c : TemporaryCases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(TemporaryPathBeside(c.Path, 0x0012ABCD, Cp932).Bytes), Hex(c.Expected));
    }
}

// A path in UTF-8 (the ANSI code page lacks a character of it): the name
// counted in the UTF-16 units its characters take.
TEST(TemporaryPathBeside, Utf8Names) {
    // clang-format off
    const PathCase cases[] = {
        {"two characters of three bytes", Utf8(u8"C:\\d\\メモ"), Utf8(u8"C:\\d\\~D")},
        {"U+1F600, four bytes, is two units", Utf8(u8"C:\\d\\😀"), Utf8(u8"C:\\d\\~D")},
        {"hangul and an extension", Utf8(u8"C:\\한국\\메모.txt"), Utf8(u8"C:\\한국\\~2ABCD")},
        {"one character", Utf8(u8"C:\\d\\日"), Utf8(u8"C:\\d\\D")},
        {"more than nine units", Utf8(u8"C:\\d\\日本語の名前です.txt"), Utf8(u8"C:\\d\\~0012ABCD")},
        {"a lone surrogate is one unit", "C:\\d\\\xED\xA0\x80" "a", "C:\\d\\~D"},
        {"no name", "C:\\d\\", "C:\\d\\D"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Hex(TemporaryPathBeside(FilePath(c.Path, TextForm::Utf8), 0x0012ABCD, Cp932).Bytes), Hex(c.Expected));
    }
}

TEST(TemporaryPathBeside, NeverLongerThanThePathAndDifferentPerNumber) {
    const Text path = "C:\\data\\memo.html";
    EXPECT_NE(TemporaryPathBeside(path, 1, Cp932), TemporaryPathBeside(path, 2, Cp932));
    for (std::size_t name = 1; name < 12; ++name) {
        const Text target = "C:\\d\\" + Text(name, 'x');
        EXPECT_LE(TemporaryPathBeside(target, 0xFFFFFFFF, Cp932).Bytes.size(), target.size()) << target;
    }
}

}  // namespace
}  // namespace brhtml
