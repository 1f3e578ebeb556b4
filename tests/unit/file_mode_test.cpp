#include <gtest/gtest.h>

#include "app/file_mode.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/path_scan.h"
#include "fakes/fake_platform.h"

namespace brhtml {
namespace {

using test::ExpectRaises;
using test::FakeWorld;
using test::Hex;
using test::PromptEvent;
using test::PromptKind;

const LeadByteSet Cp932 = LeadByteSet::Cp932();

PromptEvent Q(const Text& text) { return {PromptKind::Question, text}; }
PromptEvent Info(const Text& text) { return {PromptKind::Information, text}; }
PromptEvent Url(const Text& href) { return Q(br_conv::UrlQuestion + href); }

Text Page(const Text& title, const Text& body) {
    return "<html><head><title>" + title + "</title></head><body>\r\n" + body + "</body></html>\r\n";
}

#define SO "\x83\x5C"  // ソ, whose second byte is a backslash

struct Scenario {
    const char* Shows;
    Text SourcePath;
    Text Content;
    std::deque<bool> Answers;
    std::vector<PromptEvent> Prompts;  // after the first confirmation
    std::optional<Text> Chosen;        // the dialog's answer
    std::optional<Text> Page;          // what is written at Chosen
};

const Scenario Scenarios[] = {
    {"the worked example", "C:\\data\\memo.txt", "a<b\r\nc", {true, true, false},
     {Q(FileSpecialCharsQuestion), Q(TitleQuestion)}, "C:\\data\\memo.html",
     Page("memo.txt", "a&lt;b<br>\r\nc")},
    {"empty source: the frame alone", "C:\\e.txt", "", {true, false}, {Q(TitleQuestion)}, "C:\\e.html",
     Page("e.txt", "")},
    {"LF-only lines", "C:\\l.txt", "a\nb\n", {true, false}, {Q(TitleQuestion)}, "C:\\l.html",
     Page("l.txt", "a<br>\r\nb<br>\r\n")},
    {"NUL and double-byte bytes pass", "C:\\n.txt", Text("a\0" SO "\r\n", 6), {true, false}, {Q(TitleQuestion)},
     "C:\\n.html", Page("n.txt", Text("a\0" SO "<br>\r\n", 10))},
    {"specials kept on No", "C:\\s.txt", "x&y", {true, false, false},
     {Q(FileSpecialCharsQuestion), Q(TitleQuestion)}, "C:\\s.html", Page("s.txt", "x&y")},
    {"title Yes: the argument unchanged, also relative", "dir\\r.txt", "t", {true, true}, {Q(TitleQuestion)},
     "C:\\out.html", Page("dir\\r.txt", "t")},
    {"a title with & and < stays unescaped", "C:\\a&<b.txt", "<", {true, true, true},
     {Q(FileSpecialCharsQuestion), Q(TitleQuestion)}, "C:\\x.html", Page("C:\\a&<b.txt", "&lt;")},
    {"name-only title keeps SO whole", "C:\\\x95\xB6\x8F\x91\\" SO "\x83\x74\x83\x67.txt", "t", {true, false},
     {Q(TitleQuestion)}, "C:\\o.html", Page(SO "\x83\x74\x83\x67.txt", "t")},
    {"links are asked after escaping and before the title", "C:\\u.txt", "<http://x.jp/>",
     {true, true, true, false}, {Q(FileSpecialCharsQuestion), Url("http://x.jp/"), Q(TitleQuestion)},
     "C:\\u.html", Page("u.txt", "&lt;<a href=\"http://x.jp/\">http://x.jp/</a>&gt;")},
    {"cancel writes nothing", "C:\\c.txt", "t", {true, false}, {Q(TitleQuestion), Info(CancelledMessage)},
     std::nullopt, std::nullopt},
    {"the source itself as output", "C:\\p.html", "x", {true, false}, {Q(TitleQuestion)}, "C:\\p.html",
     Page("p.html", "x")},
};

TEST(FileMode, Scenarios) {
    for (const auto& s : Scenarios) {
        SCOPED_TRACE(s.Shows);
        FakeWorld world(s.Answers);
        world.FileSystem.Disk[s.SourcePath] = {s.Content, std::nullopt};
        world.Dialog.Answer = s.Chosen;
        // No file of the mode is open while the user answers.
        world.Prompt.OnPrompt = [&] { EXPECT_EQ(world.FileSystem.OpenStreams, 0); };
        Platform platform = world.View();

        RunFileMode(s.SourcePath, platform, Cp932);

        const Text outputPath = HtmlPathFor(s.SourcePath, Cp932);
        std::vector<PromptEvent> expected = {Q(FileConfirmation(s.SourcePath, outputPath))};
        expected.insert(expected.end(), s.Prompts.begin(), s.Prompts.end());
        EXPECT_EQ(world.Prompt.Shown, expected);
        EXPECT_EQ(world.Prompt.Unanswered(), 0u);
        EXPECT_EQ(world.FileSystem.Opened, std::vector<Text>{s.SourcePath});
        EXPECT_EQ(world.Clipboard.SystemOpenings, 0);
        ASSERT_EQ(world.Dialog.Shown.size(), 1u);
        if (s.Page) {
            EXPECT_EQ(world.FileSystem.Written, std::vector<Text>{*s.Chosen});
            EXPECT_EQ(Hex(world.FileSystem.Disk[*s.Chosen].Content), Hex(*s.Page));
        } else {
            EXPECT_TRUE(world.FileSystem.Written.empty());
        }
    }
}

TEST(FileMode, ConfirmationJoinsFivePieces) {
    EXPECT_EQ(Hex(FileConfirmation("C:\\100%s.txt", "C:\\100%s.html")),
              Hex("ファイル\"C:\\100%s.txt\"をHTMLに変換し、\r\n\"C:\\100%s.html\"に出力します。\r\nよろしいですか？"));
}

TEST(FileMode, NoAtTheConfirmationOpensNothing) {
    FakeWorld world({false});
    Platform platform = world.View();
    RunFileMode("C:\\missing.txt", platform, Cp932);
    EXPECT_EQ(world.Prompt.Shown.size(), 1u);
    EXPECT_TRUE(world.FileSystem.Opened.empty());
    EXPECT_TRUE(world.Dialog.Shown.empty());
}

TEST(FileMode, MissingSourceRaisesOpenErrorWithThePath) {
    FakeWorld world({true});
    Platform platform = world.View();
    ExpectRaises<EFOpenError>("ファイル C:\\missing.txt は開けません",
                              [&] { RunFileMode("C:\\missing.txt", platform, Cp932); });
    EXPECT_TRUE(world.Dialog.Shown.empty());
    EXPECT_TRUE(world.FileSystem.Written.empty());
}

TEST(FileMode, SourceOver2GiBRaisesRangeErrorBeforeReading) {
    FakeWorld world({true});
    world.FileSystem.Disk["C:\\big.txt"] = {"abc", std::int64_t{2147483648}};
    Platform platform = world.View();
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { RunFileMode("C:\\big.txt", platform, Cp932); });
    EXPECT_EQ(world.FileSystem.BytesRead, 0);
    EXPECT_EQ(world.FileSystem.OpenStreams, 0) << "the source is released";
    EXPECT_TRUE(world.FileSystem.Written.empty());
}

TEST(FileMode, ShortReadRaisesReadErrorAndReleasesTheSource) {
    FakeWorld world({true});
    world.FileSystem.Disk["C:\\s.txt"] = {"abc", std::int64_t{10}};  // shrank after opening
    Platform platform = world.View();
    ExpectRaises<EReadError>(ReadErrorMessage, [&] { RunFileMode("C:\\s.txt", platform, Cp932); });
    EXPECT_EQ(world.FileSystem.OpenStreams, 0);
    EXPECT_TRUE(world.Dialog.Shown.empty());
}

TEST(FileMode, UnwritableOutputRaisesCreateErrorWithTheChosenPath) {
    FakeWorld world({true, false});
    world.FileSystem.Disk["C:\\a.txt"] = {"t", std::nullopt};
    world.FileSystem.Unwritable.insert("D:\\ro.html");
    world.Dialog.Answer = "D:\\ro.html";
    Platform platform = world.View();
    ExpectRaises<EFCreateError>("ファイル D:\\ro.html を作成できません",
                                [&] { RunFileMode("C:\\a.txt", platform, Cp932); });
}

TEST(FileMode, DialogFailureIsAnErrorNotACancel) {
    FakeWorld world({true, false});
    world.FileSystem.Disk["C:\\a.txt"] = {"t", std::nullopt};
    world.Dialog.Fails = true;
    Platform platform = world.View();
    EXPECT_THROW(RunFileMode("C:\\a.txt", platform, Cp932), Exception);
    EXPECT_EQ(world.Prompt.Shown.back().Message, TitleQuestion) << "no cancel box";
}

struct DialogCase {
    const char* Shows;
    Text SourcePath;
    Text FileName;
    Text InitialDir;
};

const DialogCase DialogCases[] = {
    {"folder", "C:\\data\\memo.txt", "C:\\data\\memo.html", "C:\\data"},
    {"drive root", "C:\\memo.txt", "C:\\memo.html", "C:\\"},
    {"drive-relative", "C:memo.txt", "C:memo.html", "C:"},
    {"leading backslash", "\\memo.txt", "\\memo.html", "\\"},
    {"relative name", "memo.txt", "memo.html", ""},
    {"folder ending in SO", "C:\\" SO "\\m.txt", "C:\\" SO "\\m.html", "C:\\" SO},
};

TEST(FileMode, SaveDialogSettings) {
    for (const auto& c : DialogCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({true, false});
        world.FileSystem.Disk[c.SourcePath] = {"", std::nullopt};
        Platform platform = world.View();
        RunFileMode(c.SourcePath, platform, Cp932);
        ASSERT_EQ(world.Dialog.Shown.size(), 1u);
        const SaveDialogSettings& shown = world.Dialog.Shown[0];
        EXPECT_EQ(Hex(shown.Title), Hex(SaveDialogTitle));
        EXPECT_EQ(Hex(shown.FileName), Hex(c.FileName));
        EXPECT_EQ(shown.Filter, "HTML File(*.html;*.htm;*.shtml)|*.html;*.htm;*.shtml");
        EXPECT_EQ(shown.FilterIndex, 1);
        EXPECT_EQ(Hex(shown.InitialDir), Hex(c.InitialDir));
    }
}

TEST(FileMode, LongProposedNameIsCutOnACharacter) {
    // 3 + 130 * 2 + ".html" bytes; byte 260 is the lead byte of a SO.
    Text source = "C:\\";
    for (int i = 0; i < 130; ++i) source += SO;
    source += ".txt";
    FakeWorld world({true, false});
    world.FileSystem.Disk[source] = {"", std::nullopt};
    Platform platform = world.View();
    RunFileMode(source, platform, Cp932);
    ASSERT_EQ(world.Dialog.Shown.size(), 1u);
    const Text& name = world.Dialog.Shown[0].FileName;
    EXPECT_EQ(name.size(), 259u);
    EXPECT_EQ(name.back(), '\x5C') << "ends on the trail byte of a whole SO";
}

TEST(PagePieces, FrameAroundTitleAndText) {
    const Text title = "t", body = "b";  // the pieces point into these
    Text page;
    for (std::string_view piece : PagePieces(title, body)) page += piece;
    EXPECT_EQ(page, "<html><head><title>t</title></head><body>\r\nb</body></html>\r\n");
}

}  // namespace
}  // namespace brhtml
