/*
 * Runs the conversion of a text file into an HTML page from start to end on in-memory fakes, then
 * checks the questions, dialog settings, errors and page bytes it leaves behind. The table-driven
 * tests build a new FakeWorld for each row, put the source on its disk, script the answers, call
 * RunFileMode and compare the fakes' records with the row. Scripted answers are used up in the
 * order of the run: confirmation, special characters, links, title; the save dialog and the write
 * come after them. Two tests call PagePieces directly, for the order of the pieces and for the
 * size limit.
 */
#include <gtest/gtest.h>

#include "app/file_mode.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/path_scan.h"
#include "fakes/fake_platform.h"
#include "mapped_text.h"
#include "page_frame.h"

namespace brhtml {
namespace {

using test::ExpectRaises;
using test::FakeWorld;
using test::Hex;
using test::PromptEvent;
using test::PromptKind;

// The lead bytes handed to RunFileMode wherever the ANSI code page is not UTF-8. The tests of the
// UTF-8 ANSI code page pass an empty set instead.
const LeadByteSet Cp932 = LeadByteSet::Cp932();

using test::Info;
using test::Q;
using test::Url;

// The page of an ANSI source under code page 932, or of the given label
// (nullptr: no declaration).
Text Page(const Text& title, const Text& body, const char* label = "Shift_JIS") {
    // The expected page is put together by the test helper, not by PagePieces, so a mistake in the
    // frame cannot cancel itself out in the comparison.
    return test::ExpectedPage(title, body, label);
}

// A u8 literal gives UTF-8 bytes whatever encoding the plain literals are compiled in. The text
// ends at the first NUL, as only a pointer is passed.
Text Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
Text Utf8Page(const char8_t* title, const char8_t* body) { return Page(Utf8(title), Utf8(body), "UTF-8"); }
// The byte order mark, then two bytes for each unit, low byte first: u"ab" becomes FF FE 61 00 62
// 00, six bytes.
Text Utf16Le(std::u16string_view units) { return "\xFF\xFE" + test::Utf16Bytes(units); }
// The bytes are swapped within each unit, never between units, so a surrogate pair keeps its
// order. é (U+00E9) becomes 00 E9.
Text Utf16Be(std::u16string_view units) {
    Text bytes = "\xFE\xFF";
    for (char16_t u : units) {
        bytes += static_cast<char>(u >> 8);
        bytes += static_cast<char>(u & 0xFF);
    }
    return bytes;
}

// A macro, so that it joins the literals beside it at compile time. Being a literal of its own, it
// also ends its last hex escape before a following letter could be taken for another digit.
#define MEMO "\x83\x81\x83\x82"  // メモ

// One whole run of the mode: the source, the user's answers, and what must have been shown and
// written by the end.
struct Scenario {
    const char* Shows;
    Text SourcePath;
    Text Content;
    // The first answer is for the confirmation, then comes one for each question in Prompts; an
    // information box takes none. {true, true, false} in the worked example confirms, escapes the
    // special characters and takes the name alone as title.
    std::deque<bool> Answers;
    std::vector<PromptEvent> Prompts;  // after the first confirmation
    // Nothing here makes the dialog cancel, and Page must then be empty too, as no file is
    // written.
    std::optional<Text> Chosen;        // the dialog's answer
    std::optional<Text> Page;          // what is written at Chosen
};

// clang-format off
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
    // Unicode sources: the page is UTF-8, its title too, the BOM is gone, and
    // the searches run without lead bytes. Under code page 932 the 0x82 of
    // あ (E3 81 82) would hide the URL after it.
    {"UTF-8 with BOM", "C:\\" MEMO ".txt", "\xEF\xBB\xBF" + Utf8(u8"日本語 あhttp://x.jp/\r\n"), {true, true, false},
     {Url("http://x.jp/"), Q(TitleQuestion)}, "C:\\o.html",
     Utf8Page(u8"メモ.txt", u8"日本語 あ<a href=\"http://x.jp/\">http://x.jp/</a><br>\r\n")},
    {"UTF-8 without BOM, full-path title", "C:\\" MEMO ".txt", Utf8(u8"café <b>"), {true, true, true},
     {Q(FileSpecialCharsQuestion), Q(TitleQuestion)}, "C:\\o.html",
     Utf8Page(u8"C:\\メモ.txt", u8"café &lt;b&gt;")},
    {"UTF-16 LE", "C:\\w.txt", Utf16Le(u"한국 😀 <\r\nz"), {true, false, false},
     {Q(FileSpecialCharsQuestion), Q(TitleQuestion)}, "C:\\o.html", Utf8Page(u8"w.txt", u8"한국 😀 <<br>\r\nz")},
    {"UTF-16 BE", "C:\\w.txt", Utf16Be(u"é http://x.jp/"), {true, true, false},
     {Url("http://x.jp/"), Q(TitleQuestion)}, "C:\\o.html",
     Utf8Page(u8"w.txt", u8"é <a href=\"http://x.jp/\">http://x.jp/</a>")},
    {"UTF-16 with a broken last character", "C:\\w.txt", Text("\xFF\xFE" "a\0\x3D\xD8" "b", 7), {true, false},
     {Q(TitleQuestion)}, "C:\\o.html", Page("w.txt", "a\xEF\xBF\xBD\xEF\xBF\xBD", "UTF-8")},
    {"empty UTF-16 file", "C:\\w.txt", "\xFF\xFE", {true, false}, {Q(TitleQuestion)}, "C:\\o.html",
     Utf8Page(u8"w.txt", u8"")},
    {"Shift-JIS stays as it is", "C:\\" MEMO ".txt", "\x83\x41\x83\x43 http://x.jp/", {true, false, false},
     {Url("http://x.jp/"), Q(TitleQuestion)}, "C:\\o.html", Page(MEMO ".txt", "\x83\x41\x83\x43 http://x.jp/")},
};
// clang-format on

TEST(FileMode, Scenarios) {
    for (const auto& s : Scenarios) {
        SCOPED_TRACE(s.Shows);
        FakeWorld world(s.Answers);
        world.FileSystem.Disk[s.SourcePath] = {s.Content, std::nullopt};
        world.Dialog.Answer = s.Chosen;
        // A cancel has to be scripted: with neither an answer nor this flag, FakeSaveDialog fails
        // the test.
        world.Dialog.Cancels = !s.Chosen;
        // No file of the mode is open while the user answers.
        world.Prompt.OnPrompt = [&] { EXPECT_EQ(world.FileSystem.OpenStreams, 0); };
        Platform platform = world.View();

        RunFileMode(s.SourcePath, platform, Cp932);

        // Taken from the function the mode's output name is compared with, so this test checks the
        // wording and order of the prompts. The names themselves are spelled out in DialogCases.
        const FilePath outputPath = HtmlPathFor(s.SourcePath, Cp932);
        // The confirmation opens every scenario, so the rows leave it out and it is put in front
        // here.
        std::vector<PromptEvent> expected = {Q(FileConfirmation(s.SourcePath, outputPath).Bytes())};
        expected.insert(expected.end(), s.Prompts.begin(), s.Prompts.end());
        EXPECT_EQ(world.Prompt.Shown, expected);
        // FakePrompts itself fails on a question beyond the script; this catches the opposite, an
        // answer that was never asked for.
        EXPECT_EQ(world.Prompt.Unanswered(), 0u);
        // The whole list is compared, so opening the source a second time fails as well.
        EXPECT_EQ(world.FileSystem.Opened, std::vector<FilePath>{s.SourcePath});
        EXPECT_EQ(world.Ansi.LegacyConversions, 0) << "only the UTF-8 code page asks for the legacy one";
        EXPECT_EQ(world.Clipboard.SystemOpenings, 0);
        // An assertion that stops the test, since the checks after it make sense only once the
        // dialog has been reached. A cancelled dialog counts as shown too.
        ASSERT_EQ(world.Dialog.Shown.size(), 1u);
        if (s.Page) {
            EXPECT_EQ(world.FileSystem.Written, std::vector<FilePath>{*s.Chosen});
            // Compared as hex, so that a failure shows the bytes of mixed encodings, NUL among
            // them, in readable form.
            EXPECT_EQ(Hex(world.FileSystem.Disk[*s.Chosen].Content), Hex(*s.Page));
        } else {
            EXPECT_TRUE(world.FileSystem.Written.empty());
        }
    }
}

// Lines of text, each ending in CR LF.
template <class String>
String Lines(std::size_t count, const String& line) {
    // Nothing is put between the copies or after them: a line has to bring its own ending. That
    // also lets it build a run of one character, as in KanjiLine.
    String text;
    for (std::size_t i = 0; i < count; ++i) text += line;
    return text;
}

// The file is read into memory with room for its conversion: a text whose
// line breaks fit that room is converted there and written from it, without
// a copy. A UTF-16 file has the room to become UTF-8 and then that of its
// UTF-8 form; kanji grow by half as UTF-8, so their line breaks need the
// second room.
struct InPlaceCase {
    // A source together with the place its converted text must lie in when it is written.
    const char* Shows;
    Text Content;
    std::deque<bool> Answers;
    Text Body;  // of the page written
    // True when a piece of the written page must overlap memory that a read of the source filled,
    // false when the text had to move to a larger block.
    bool InPlace;
};

// A line is 32 units, 64 bytes as UTF-16. As UTF-8 it is 30 * 3 + 2 = 92 bytes, and 96 with its
// <br>. Forty lines thus grow from 2560 bytes to 3680 and then to 3840, which is why the
// conversion needs room twice.
const std::u16string KanjiLine = Lines<std::u16string>(30, u"日") + u"\r\n";
// The same line as it stands in the page: the CR LF stays and <br> goes in front of it.
const Text KanjiLineUtf8 = Lines<Text>(30, Utf8(u8"日")) + "<br>\r\n";

// clang-format off
const InPlaceCase InPlaceCases[] = {
    {"ANSI lines", Lines<Text>(40, "abcdefghijklmnopqrstuvwxyz0123456789\r\n"), {true, false},
     Lines<Text>(40, "abcdefghijklmnopqrstuvwxyz0123456789<br>\r\n"), true},
    {"UTF-16 LE lines of kanji", Utf16Le(Lines(40, KanjiLine)), {true, false}, Lines(40, KanjiLineUtf8), true},
    {"UTF-16 BE lines of kanji", Utf16Be(Lines(40, KanjiLine)), {true, false}, Lines(40, KanjiLineUtf8), true},
    {"UTF-16 lines of kanji with specials escaped", Utf16Le(Lines(40, u"<" + KanjiLine)), {true, true, false},
     Lines(40, "&lt;" + KanjiLineUtf8), true},
    // The room is a quarter of the text: a line feed every 24 bytes adds
    // 5/24 of it, one every 18 bytes 5/18.
    {"a fifth of the text added: within the room", Lines<Text>(40, "abcdefghijklmnopqrstuvw\n"), {true, false},
     Lines<Text>(40, "abcdefghijklmnopqrstuvw<br>\r\n"), true},
    {"more than a quarter added: beyond the room, a copy", Lines<Text>(40, "abcdefghijklmnopq\n"), {true, false},
     Lines<Text>(40, "abcdefghijklmnopq<br>\r\n"), false},
    // Each line feed adds five bytes: more than a quarter of the text.
    {"line feeds only: beyond the room, a copy", Text(400, '\n'), {true, false}, Lines<Text>(400, "<br>\r\n"),
     false},
};
// clang-format on

TEST(FileMode, ConvertsInTheMemoryItWasReadInto) {
    // With a room of a quarter of the text, 40 lines of 24 bytes (960) leave 240 bytes for the 200
    // added, while 40 lines of 18 bytes (720) leave only 180 for the same 200. The two rows lie
    // close on either side of the limit, so a change in how the room is reckoned is likely to show
    // here.
    for (const auto& c : InPlaceCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world(c.Answers);
        world.FileSystem.Disk["C:\\w.txt"] = {c.Content, std::nullopt};
        world.Dialog.Answer = "C:\\w.html";
        Platform platform = world.View();
        RunFileMode("C:\\w.txt", platform, Cp932);
        EXPECT_EQ(world.Prompt.Unanswered(), 0u);
        // Tells the label the page must declare: both byte orders end as UTF-8, while the other
        // rows stay in the ANSI code page. No row here starts with a UTF-8 byte order mark, so
        // none is looked for.
        const bool unicode = c.Content.starts_with("\xFF\xFE") || c.Content.starts_with("\xFE\xFF");
        EXPECT_EQ(Hex(world.FileSystem.Disk["C:\\w.html"].Content),
                  Hex(Page("w.txt", c.Body, unicode ? "UTF-8" : "Shift_JIS")));
        // One element means exactly one write. The frame and the title lie elsewhere; the flag is
        // true as soon as a single piece of the page overlaps the memory read into.
        EXPECT_EQ(world.FileSystem.WrittenFromReadMemory, std::vector<bool>{c.InPlace});
    }
}

// The %s in both paths must come out as it is: a path is joined between the fixed texts and never
// serves as a format itself.
TEST(FileMode, ConfirmationJoinsFivePieces) {
    EXPECT_EQ(Hex(FileConfirmation("C:\\100%s.txt", "C:\\100%s.html").Bytes()),
              Hex("ファイル\"C:\\100%s.txt\"をHTMLに変換し、\r\n\"C:\\100%s.html\"に出力します。\r\nよろしいですか？"));
}

// The path is not on the fake disk, so an attempt to open it would raise and fail the test even
// before the records are checked.
TEST(FileMode, NoAtTheConfirmationOpensNothing) {
    FakeWorld world({false});
    Platform platform = world.View();
    RunFileMode("C:\\missing.txt", platform, Cp932);
    EXPECT_EQ(world.Prompt.Shown.size(), 1u);
    EXPECT_TRUE(world.FileSystem.Opened.empty());
    EXPECT_TRUE(world.Dialog.Shown.empty());
}

// The confirmation comes before the file is looked for, so one answer is scripted. The error must
// carry the path, and the run must end before the dialog.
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
    // The disk holds three bytes but reports 2147483648, one more than the largest text size of
    // 2147483647. The reported size alone must decide, with no need for a file that large.
    world.FileSystem.Disk["C:\\big.txt"] = {"abc", std::int64_t{2147483648}};
    Platform platform = world.View();
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { RunFileMode("C:\\big.txt", platform, Cp932); });
    // Zero bytes read shows that the size is checked first; a check after reading would raise the
    // same error but leave a count here.
    EXPECT_EQ(world.FileSystem.BytesRead, 0);
    EXPECT_EQ(world.FileSystem.OpenStreams, 0) << "the source is released";
    EXPECT_TRUE(world.FileSystem.Written.empty());
}

// A source whose length changed after it was opened, at any point of the
// read: the length it had when opened counts.
struct ChangedSizeCase {
    // A file whose content and reported size disagree, which is how the fake plays a change
    // between opening and reading.
    const char* Shows;
    Text Content;
    // Becomes the fake's ReportedSize, so the stream's Size gives this while ReadBuffer still
    // serves only what Content holds.
    std::int64_t SizeWhenOpened;
};

// Each row reports more bytes than it holds. However the read is divided, its requests then add up
// to more than the content, and the one that passes the end raises.
const ChangedSizeCase ShrankCases[] = {
    {"shrank after opening", "abc", 10},
    {"shrank below its first two bytes", "a", 10},
    {"emptied", "", 3},
    {"UTF-16 that shrank", Utf16Le(u"ab"), 10},
};

TEST(FileMode, ShortReadRaisesReadErrorAndReleasesTheSource) {
    for (const auto& c : ShrankCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({true});
        world.FileSystem.Disk["C:\\s.txt"] = {c.Content, c.SizeWhenOpened};
        Platform platform = world.View();
        ExpectRaises<EReadError>(ReadErrorMessage, [&] { RunFileMode("C:\\s.txt", platform, Cp932); });
        // The stream has to be destroyed on the way out of the exception as well; the fake counts
        // it as open until then.
        EXPECT_EQ(world.FileSystem.OpenStreams, 0);
        EXPECT_EQ(world.Prompt.Shown.size(), 1u) << "no question after the confirmation";
        EXPECT_TRUE(world.Dialog.Shown.empty());
    }
}

// The opposite change: more content than the size reported at opening. The page must hold the
// bytes up to that size and nothing after them.
struct GrewCase {
    const char* Shows;
    Text Content;
    std::int64_t SizeWhenOpened;
    Text Page;
};

// "ab\ncd" opened at 3 bytes gives "ab\n", so the page holds ab<br> and no cd. For UTF-16 the 4
// bytes are the byte order mark and one unit, which leaves 日 and drops 本.
const GrewCase GrewCases[] = {
    {"grew after opening", "ab\ncd", 3, Page("g.txt", "ab<br>\r\n")},
    {"grew from one byte", "abc", 1, Page("g.txt", "a")},
    {"grew from nothing", "abc", 0, Page("g.txt", "")},
    {"UTF-16 that grew", Utf16Le(u"日本"), 4, Utf8Page(u8"g.txt", u8"日")},
};

TEST(FileMode, GrownSourceIsReadToItsLengthWhenOpened) {
    for (const auto& c : GrewCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world({true, false});
        world.FileSystem.Disk["C:\\g.txt"] = {c.Content, c.SizeWhenOpened};
        world.Dialog.Answer = "C:\\g.html";
        Platform platform = world.View();
        RunFileMode("C:\\g.txt", platform, Cp932);
        // An exact count: reading on into the grown part fails here, and so does reading any part
        // twice.
        EXPECT_EQ(world.FileSystem.BytesRead, c.SizeWhenOpened);
        EXPECT_EQ(Hex(world.FileSystem.Disk["C:\\g.html"].Content), Hex(c.Page));
    }
}

TEST(FileMode, UnwritableOutputRaisesCreateErrorWithTheChosenPath) {
    FakeWorld world({true, false});
    world.FileSystem.Disk["C:\\a.txt"] = {"t", std::nullopt};
    // The fake raises before it stores anything. The path differs from the proposed C:\a.html, so
    // the message can only match if it names the file the user chose.
    world.FileSystem.Unwritable.insert("D:\\ro.html");
    world.Dialog.Answer = "D:\\ro.html";
    Platform platform = world.View();
    ExpectRaises<EFCreateError>("ファイル D:\\ro.html を作成できません",
                                [&] { RunFileMode("C:\\a.txt", platform, Cp932); });
}

TEST(FileMode, DialogFailureIsAnErrorNotACancel) {
    FakeWorld world({true, false});
    world.FileSystem.Disk["C:\\a.txt"] = {"t", std::nullopt};
    // The dialog records its settings before it raises, which is why it still counts as shown once
    // below.
    world.Dialog.Fails = true;
    Platform platform = world.View();
    ExpectRaises<Exception>("dialog failed", [&] { RunFileMode("C:\\a.txt", platform, Cp932); });
    ASSERT_EQ(world.Dialog.Shown.size(), 1u);
    // A cancel would have added the box with CancelledMessage after the title question; that the
    // question is still the last prompt tells the two outcomes apart.
    EXPECT_EQ(world.Prompt.Shown.back().Message, TitleQuestion) << "no cancel box";
    EXPECT_TRUE(world.FileSystem.Written.empty());
}

// A source path with the file name and the starting folder the save dialog must be given for it.
struct DialogCase {
    const char* Shows;
    Text SourcePath;
    Text FileName;
    // A folder loses its closing backslash, but a root keeps it: C:\data\memo.txt gives C:\data,
    // C:\memo.txt gives C:\. A drive-relative path gives the drive alone, and a bare name gives an
    // empty folder.
    Text InitialDir;
};

// The last row has a folder whose final byte is 5C, the trail byte of SO. Only a scan that knows
// the lead bytes can tell it from the separator that follows.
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
        // An empty source raises no question about special characters or links, so two answers are
        // enough for every row.
        world.FileSystem.Disk[c.SourcePath] = {"", std::nullopt};
        world.Dialog.Cancels = true;
        Platform platform = world.View();
        RunFileMode(c.SourcePath, platform, Cp932);
        ASSERT_EQ(world.Dialog.Shown.size(), 1u);
        const SaveDialogSettings& shown = world.Dialog.Shown[0];
        EXPECT_EQ(Hex(shown.Title), Hex(SaveDialogTitle));
        EXPECT_EQ(Hex(shown.FileName.Bytes), Hex(c.FileName));
        // Description and patterns are separated by a bar, the patterns among themselves by
        // semicolons. Windows counts such pairs from 1, hence the index 1 below.
        EXPECT_EQ(shown.Filter, "HTML File(*.html;*.htm;*.shtml)|*.html;*.htm;*.shtml");
        EXPECT_EQ(shown.FilterIndex, 1);
        EXPECT_EQ(Hex(shown.InitialDir.Bytes), Hex(c.InitialDir));
    }
}

TEST(FileMode, LongProposedNameIsCutOnACharacter) {
    // 3 + 130 * 2 + ".html" bytes; byte 260 is the lead byte of a SO.
    Text source = "C:\\";
    // The source is 3 + 260 + 4 bytes long and the proposed name 268, past the limit of 260.
    for (int i = 0; i < 130; ++i) source += SO;
    source += ".txt";
    FakeWorld world({true, false});
    world.FileSystem.Disk[source] = {"", std::nullopt};
    world.Dialog.Cancels = true;
    Platform platform = world.View();
    RunFileMode(source, platform, Cp932);
    ASSERT_EQ(world.Dialog.Shown.size(), 1u);
    const Text& name = world.Dialog.Shown[0].FileName.Bytes;
    // 259 = 3 + 128 * 2: the cut drops back by one byte, as a name of 260 bytes would end in half
    // a character.
    EXPECT_EQ(name.size(), 259u);
    EXPECT_EQ(name.back(), '\x5C') << "ends on the trail byte of a whole SO";
}

TEST(PagePieces, FrameAroundTitleAndText) {
    const Text title = "t", body = "b";  // the pieces point into these
    Text page;
    // The pieces come in page order, so appending them one after another gives the content of the
    // file.
    for (std::string_view piece : PagePieces(title, body, "Shift_JIS")) page += piece;
    EXPECT_EQ(page, test::ExpectedPage("t", "b", "Shift_JIS"));
    page.clear();
    // A null label must leave the declaration out altogether, not write an empty one.
    for (std::string_view piece : PagePieces(title, body, nullptr)) page += piece;
    EXPECT_EQ(page, test::ExpectedPage("t", "b", nullptr));
}

// A page of the largest text size is written, one byte more raises before
// anything is: the frame around a one-byte title (ExpectedPage's, 59 bytes
// today, 85 with the label Shift_JIS) and a body that fills the rest.
struct PageSizeCase {
    const char* Shows;
    const char* Label;
    // Added to a body that would fill the page exactly, so 0 gives the largest page and 1 the
    // smallest that is too large.
    std::size_t PastLimit;  // bytes the page holds beyond the largest size
    bool Fits;
};

TEST(PagePieces, PageOfTheLargestTextSize) {
#ifdef _WIN32
    GTEST_SKIP() << "the body is a mapping made with Linux calls; the sum is the same code";
#else
    const PageSizeCase cases[] = {
        {"exactly the largest size", nullptr, 0, true},
        {"one byte more", nullptr, 1, false},
        {"with the label, exactly the largest size", "Shift_JIS", 0, true},
        {"with the label, one byte more", "Shift_JIS", 1, false},
    };
    // Pieces are only pointed at, never read.
    const test::RepeatedUnits<char> memory('a', MaxTextLength);
    for (const PageSizeCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        // The frame's length is measured, not written down, so the test keeps hitting the limit
        // when the frame changes.
        const std::size_t frame = test::ExpectedPage("t", "", c.Label).size();
        // With a frame of 59 bytes the body is 2147483588 bytes long, with one of 85 it is
        // 2147483562. It stays inside the mapping, because the frame is longer than the one byte
        // added.
        const std::string_view body(memory.Data(), MaxTextLength - frame + c.PastLimit);
        if (!c.Fits) {
            // The call itself must raise, while it adds up the sizes and before a caller could
            // write any piece.
            ExpectRaises<ERangeError>(RangeErrorMessage, [&] { PagePieces("t", body, c.Label); });
            continue;
        }
        std::size_t size = 0;
        // Only the sizes are added; joining the pieces would need another 2 GiB of memory.
        for (std::string_view piece : PagePieces("t", body, c.Label)) size += piece.size();
        // A literal in place of MaxTextLength, so that a change of the constant shows here.
        EXPECT_EQ(size, std::size_t{2147483647});
    }
#endif
}

// An ANSI source's page declares the ANSI code page, where it has a label.
TEST(FileMode, PageDeclaresTheAnsiCodePage) {
    // For 437 the page is expected without any declaration. Source and path are ASCII, so the lead
    // bytes of code page 932 passed along make no difference to the other two.
    const std::pair<unsigned, const char*> cases[] = {{932, "Shift_JIS"}, {1252, "windows-1252"}, {437, nullptr}};
    for (const auto& [codePage, label] : cases) {
        SCOPED_TRACE(codePage);
        FakeWorld world({true, false});
        world.Ansi.Id = codePage;
        world.FileSystem.Disk["C:\\a.txt"] = {"x", std::nullopt};
        world.Dialog.Answer = "C:\\a.html";
        Platform platform = world.View();
        RunFileMode("C:\\a.txt", platform, Cp932);
        EXPECT_EQ(world.FileSystem.Disk["C:\\a.html"].Content, Page("a.txt", "x", label));
        EXPECT_EQ(world.Ansi.LegacyConversions, 0);
    }
}

// Under the UTF-8 ANSI code page (65001) paths are UTF-8 in ANSI form, and
// a source that is not UTF-8 is read in the legacy code page of the user's
// language (932 here): a UTF-8 page with its characters. Bytes that code
// page does not hold stay as they are, in a page that declares it, searched
// with its lead bytes, its title in ASCII.
struct Utf8SystemCase {
    // A run with UTF-8 as the ANSI code page, where the source's bytes and the legacy code page
    // together decide the encoding and label of the page.
    const char* Shows;
    Text SourcePath;  // UTF-8
    Text Content;
    std::deque<bool> Answers;
    std::vector<PromptEvent> Prompts;  // after the first confirmation
    // Where the bytes are kept, characters of the title beyond ASCII are expected as decimal
    // references: メ is U+30E1, so &#12513;, and 😀 is U+1F600, so &#128512;.
    Text Page;
    // 0 stands for no legacy code page. The fake converts legacy text only when this comes to 932.
    unsigned LegacyId = 932;
    // When present, the fake works the code page out of these answers and ignores LegacyId; the
    // Hindi row leaves 932 there and still expects no label.
    std::optional<LegacyCodePageAnswers> LegacyAnswers = std::nullopt;  // instead of LegacyId
};

// clang-format off
const Utf8SystemCase Utf8SystemCases[] = {
    {"Shift-JIS: a UTF-8 page with its characters", Utf8(u8"C:\\メモ.txt"), "日本語 ソ<http://x.jp/>\r\n",
     {true, false, true, false}, {Q(FileSpecialCharsQuestion), Url("http://x.jp/"), Q(TitleQuestion)},
     Utf8Page(u8"メモ.txt", u8"日本語 ソ<<a href=\"http://x.jp/\">http://x.jp/</a>><br>\r\n")},
    {"Shift-JIS, full-path title", Utf8(u8"C:\\한\\メモ.txt"), "表", {true, true}, {Q(TitleQuestion)},
     Utf8Page(u8"C:\\한\\メモ.txt", u8"表")},
    {"ASCII as it is", "C:\\a.txt", "a&b", {true, true, false}, {Q(FileSpecialCharsQuestion), Q(TitleQuestion)},
     Utf8Page(u8"a.txt", u8"a&amp;b")},
    {"ASCII under a Japanese name: the title its characters", Utf8(u8"C:\\メモ.txt"), "a\r\n", {true, false},
     {Q(TitleQuestion)}, Utf8Page(u8"メモ.txt", u8"a<br>\r\n")},
    {"ASCII under a Japanese name, with no legacy code page: the same page", Utf8(u8"C:\\メモ.txt"), "a",
     {true, false}, {Q(TitleQuestion)}, Utf8Page(u8"メモ.txt", u8"a"), 0},
    {"UTF-8 as before", Utf8(u8"C:\\メモ.txt"), Utf8(u8"Grüße 😀 日本 한"), {true, false}, {Q(TitleQuestion)},
     Utf8Page(u8"メモ.txt", u8"Grüße 😀 日本 한")},
    {"UTF-8 with BOM as before", "C:\\b.txt", "\xEF\xBB\xBF" + Utf8(u8"é"), {true, false}, {Q(TitleQuestion)},
     Utf8Page(u8"b.txt", u8"é")},
    {"UTF-16 as before", "C:\\w.txt", Utf16Le(u"한국 😀\r\nz"), {true, false}, {Q(TitleQuestion)},
     Utf8Page(u8"w.txt", u8"한국 😀<br>\r\nz")},
    // ア (83 41) is not a character of the fake's code page 932. The h of
    // ド (83 68) is a trail byte: no URL starts there.
    {"not a character of the legacy code page: the bytes kept, declared Shift_JIS", Utf8(u8"C:\\メモ😀.txt"),
     "\x83\x41 \x83\x68ttp://x.jp/ 日本\r\n", {true, true}, {Q(TitleQuestion)},
     Page("C:\\&#12513;&#12514;&#128512;.txt", "\x83\x41 \x83\x68ttp://x.jp/ 日本<br>\r\n")},
    {"no legacy code page: the bytes kept, nothing declared", "C:\\n.txt", "\x83\x41", {true, false},
     {Q(TitleQuestion)}, Page("n.txt", "\x83\x41", nullptr), 0},
    {"a legacy code page of UTF-8 is never declared", "C:\\n.txt", "\x83\x41", {true, false},
     {Q(TitleQuestion)}, Page("n.txt", "\x83\x41", nullptr), Utf8CodePage},
    // What the system-wide UTF-8 option makes the locale answer.
    {"the locale answering 65001: the Japanese user's Shift_JIS declared", "C:\\n.txt", "\x83\x41", {true, false},
     {Q(TitleQuestion)}, Page("n.txt", "\x83\x41", "Shift_JIS"), 0,
     LegacyCodePageAnswers{std::nullopt, u"65001", 0x0411}},
    {"the locale answering 65001: a Japanese text read in the table's 932", "C:\\n.txt", "日本", {true, false},
     {Q(TitleQuestion)}, Utf8Page(u8"n.txt", u8"日本"), 0, LegacyCodePageAnswers{std::nullopt, u"65001", 0x0411}},
    {"the legacy answer over the default one", "C:\\n.txt", "日本", {true, false}, {Q(TitleQuestion)},
     Utf8Page(u8"n.txt", u8"日本"), 0, LegacyCodePageAnswers{u"932", u"65001", 0x0409}},
    {"a Hindi user's locale answering 65001: nothing declared", "C:\\n.txt", "\x83\x41", {true, false},
     {Q(TitleQuestion)}, Page("n.txt", "\x83\x41", nullptr), 932, LegacyCodePageAnswers{std::nullopt, u"65001", 0x0439}},
};
// clang-format on

TEST(FileMode, Utf8AnsiCodePage) {
    for (const auto& c : Utf8SystemCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world(c.Answers);
        world.Ansi.Id = Utf8CodePage;
        world.Ansi.LegacyId = c.LegacyId;
        world.Ansi.LegacyAnswers = c.LegacyAnswers;
        world.FileSystem.Disk[c.SourcePath] = {c.Content, std::nullopt};
        // Made without a form, so it is a path in ANSI form whose bytes happen to be UTF-8.
        // Utf8SourcePath marks its paths as UTF-8 explicitly.
        const FilePath chosen(Utf8(u8"D:\\出力.html"));
        world.Dialog.Answer = chosen;
        Platform platform = world.View();

        // The system gives no lead bytes for the UTF-8 code page.
        RunFileMode(c.SourcePath, platform, LeadByteSet());

        std::vector<PromptEvent> expected = {
            Q(FileConfirmation(c.SourcePath, HtmlPathFor(c.SourcePath, LeadByteSet())).Bytes())};
        expected.insert(expected.end(), c.Prompts.begin(), c.Prompts.end());
        EXPECT_EQ(world.Prompt.Shown, expected);
        EXPECT_EQ(world.Prompt.Unanswered(), 0u);
        EXPECT_EQ(world.FileSystem.Written, std::vector<FilePath>{chosen});
        EXPECT_EQ(Hex(world.FileSystem.Disk[chosen.Bytes].Content), Hex(c.Page));
    }
}

// A source path in UTF-8 (the ANSI code page lacks one of its characters):
// every path stays UTF-8, scanned without lead bytes, and the page is UTF-8,
// an ANSI source's text converted for it.
struct Utf8PathCase {
    // A source path marked as UTF-8 while the ANSI code page stays 932. No row holds special
    // characters or links, so the answers are for the confirmation and the title only.
    const char* Shows;
    Text Source;  // UTF-8
    Text Content;
    std::deque<bool> Answers;
    Text Page;
};

// clang-format off
const Utf8PathCase Utf8PathCases[] = {
    {"ANSI text, name-only title", Utf8(u8"C:\\한국\\메모.txt"), "日本 x", {true, false}, Utf8Page(u8"메모.txt", u8"日本 x")},
    {"UTF-8 text with BOM, full-path title", Utf8(u8"C:\\😀.txt"), "\xEF\xBB\xBF" + Utf8(u8"é"), {true, true},
     Utf8Page(u8"C:\\😀.txt", u8"é")},
    {"a name ending in ソ, whose UTF-8 holds no backslash", Utf8(u8"C:\\한\\ソ"), "x", {true, false},
     Utf8Page(u8"ソ", u8"x")},
    // A name can hold an unpaired surrogate (WTF-8 ED A0 80); a page cannot.
    {"an unpaired surrogate in the name becomes U+FFFD in the title",
     Utf8(u8"C:\\한\\") + "\xED\xA0\x80.txt", "x", {true, false}, Utf8Page(u8"\uFFFD.txt", u8"x")},
    {"an unpaired surrogate in a folder becomes U+FFFD in a full-path title",
     "C:\\\xED\xB0\x80\\a.txt", "x", {true, true}, Utf8Page(u8"C:\\\uFFFD\\a.txt", u8"x")},
};
// clang-format on

TEST(FileMode, Utf8SourcePath) {
    for (const auto& c : Utf8PathCases) {
        SCOPED_TRACE(c.Shows);
        FakeWorld world(c.Answers);
        const FilePath source(c.Source, TextForm::Utf8);
        world.FileSystem.Disk[c.Source] = {c.Content, std::nullopt};
        const FilePath chosen(Utf8(u8"D:\\출력.html"), TextForm::Utf8);
        world.Dialog.Answer = chosen;
        Platform platform = world.View();

        // The lead bytes of 932 are passed all the same, and the path's form must keep them from
        // being used. 한 is ED 95 9C: read as code page 932, 9C would be a lead byte and swallow
        // the backslash after it, so the folder and the name would run together.
        RunFileMode(source, platform, Cp932);

        const FilePath output = HtmlPathFor(source, Cp932);
        EXPECT_TRUE(output.IsUnicode());
        ASSERT_FALSE(world.Prompt.ShownTexts.empty());
        // ShownTexts keeps the form of each piece, which the plain bytes in Shown lose; a path
        // shown as ANSI text by mistake differs only here.
        EXPECT_EQ(world.Prompt.ShownTexts[0], FileConfirmation(source, output));
        EXPECT_EQ(world.FileSystem.Opened, std::vector<FilePath>{source});
        ASSERT_EQ(world.Dialog.Shown.size(), 1u);
        EXPECT_EQ(world.Dialog.Shown[0].FileName, output);
        EXPECT_EQ(world.Dialog.Shown[0].InitialDir, DialogFolderOf(source, Cp932));
        EXPECT_EQ(world.FileSystem.Written, std::vector<FilePath>{chosen});
        EXPECT_EQ(Hex(world.FileSystem.Disk[chosen.Bytes].Content), Hex(c.Page));
    }
}

// The path inside the message has to stay marked as UTF-8 between the fixed texts, or its
// characters outside the code page could not be shown.
TEST(FileMode, MissingUtf8SourceNamesItInUtf8) {
    FakeWorld world({true});
    Platform platform = world.View();
    const FilePath source(Utf8(u8"C:\\無い한.txt"), TextForm::Utf8);
    // Caught by hand, because the check is on the pieces and their forms and needs the exception
    // object. An exception of another type passes through and fails the test.
    try {
        RunFileMode(source, platform, Cp932);
        ADD_FAILURE() << "nothing raised";
    } catch (const EFOpenError& e) {
        const std::vector<TextPiece> shown = {
            {"ファイル ", TextForm::Own}, {source.Bytes, TextForm::Utf8}, {" は開けません", TextForm::Own}};
        EXPECT_EQ(e.Shown().Pieces(), shown);
    }
}

// The dialog's buffer holds 260 UTF-16 code units for a UTF-8 name.
TEST(FileMode, LongUtf8ProposedNameIsCutToTheDialogsBuffer) {
    Text source = "C:\\";
    // Each 한 is three bytes but a single UTF-16 unit, so a limit counted in bytes would cut the
    // name far too early.
    for (int i = 0; i < 300; ++i) source += Utf8(u8"한");
    source += ".txt";
    FakeWorld world({true, false});
    world.FileSystem.Disk[source] = {"", std::nullopt};
    world.Dialog.Cancels = true;
    Platform platform = world.View();
    RunFileMode(FilePath(source, TextForm::Utf8), platform, Cp932);
    ASSERT_EQ(world.Dialog.Shown.size(), 1u);
    EXPECT_EQ(world.Dialog.Shown[0].FileName.Bytes, source.substr(0, 3 + 257 * 3));
}

}  // namespace
}  // namespace brhtml
