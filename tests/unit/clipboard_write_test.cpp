// Replacing the clipboard's content against a clipboard whose every call can
// fail: whatever fails, no data the run did not read is asked for, the
// user's content is either still there or the error names what is gone,
// and no memory is left without an owner.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/clipboard_write.h"
#include "app/messages.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::ExpectRaises;
using test::Hex;

constexpr unsigned Text_ = 1, Bitmap = 2, Metafile = 3, OemText = 7, Dib = 8, Palette = 9, UnicodeText = 13,
                   EnhancedMetafile = 14, FileList = 15, Locale = ClipboardLocaleFormat, DibV5 = 17, Html = 0xC0F1,
                   Rtf = 0xC0F2, Odd = 0xC0F3;

struct Item {
    unsigned Format;
    std::optional<Text> Data;  // nothing: a handle the program cannot copy
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* os) {
    *os << item.Format << ':' << (item.Data ? Hex(*item.Data) : std::string("handle"));
}

// The clipboard as a list of items, of which the run read those in Read.
// Calls are numbered from 1 in the order they come; those numbered in
// FailCalls fail. Memory is a text of the fake's own, tracked until the
// clipboard takes it or it is freed.
class FakeClipboardCalls final : public ClipboardCalls {
public:
    FakeClipboardCalls(std::vector<Item> content, std::set<unsigned> read)
        : Content(std::move(content)), Read(std::move(read)) {}
    ~FakeClipboardCalls() override {
        for (Text* memory : live_) delete memory;
    }

    Memory NewMemory(Text data) {
        auto* memory = new Text(std::move(data));
        live_.insert(memory);
        return memory;
    }

    std::vector<unsigned> Formats() override {
        Calls.push_back("Formats");
        std::vector<unsigned> formats;
        for (const Item& item : Content) formats.push_back(item.Format);
        return formats;
    }

    Text FormatName(unsigned format) override {
        switch (format) {
        // clang-format off
        case Html: return "HTML Format";
        case Rtf: return "Rich Text Format";
        case Odd: return "\xE5\x9B\xB3";  // a name that is not ASCII
        default: return "";
            // clang-format on
        }
    }

    bool WasRead(unsigned format) override { return Read.count(format) != 0; }

    Memory CopyOfRead(unsigned format) override {
        if (Failing("CopyOfRead")) RaiseOutOfMemory();
        EXPECT_TRUE(WasRead(format)) << "asked for format " << format << ", which the run did not read";
        for (const Item& item : Content)
            if (item.Format == format && item.Data) return NewMemory(*item.Data);
        return nullptr;
    }

    bool Empty() override {
        if (Failing("Empty")) return false;
        Content.clear();
        Read.clear();
        return true;
    }

    bool Set(unsigned format, Memory memory) override {
        if (Failing("Set")) return false;
        auto* text = static_cast<Text*>(memory);
        EXPECT_EQ(live_.count(text), 1u) << "set memory that is not the program's";
        live_.erase(text);
        Content.push_back({format, *text});
        delete text;
        return true;
    }

    void Free(Memory memory) override {
        auto* text = static_cast<Text*>(memory);
        EXPECT_EQ(live_.count(text), 1u) << "freed memory that is not the program's";
        live_.erase(text);
        delete text;
    }

    // Memory neither freed nor taken by the clipboard.
    std::size_t Leaked() const { return live_.size(); }

    std::vector<Item> Content;
    std::set<unsigned> Read;
    std::vector<std::string> Calls;
    std::set<std::size_t> FailCalls;

private:
    bool Failing(const char* call) {
        Calls.push_back(call);
        return FailCalls.count(Calls.size()) != 0;
    }

    std::set<Text*> live_;
};

// As a browser leaves it: its own texts, the fragment, the locale; the run
// read both texts.
const std::vector<Item> CopiedText = {
    {UnicodeText, Text("a\0b\0", 4)}, {Text_, "ab"}, {Html, "<b>ab</b>"}, {Locale, Text("\x11\x04\0\0", 4)}};
const std::set<unsigned> TextsRead = {UnicodeText, Text_};
const Text NewText = "a<br>\r\nb";
const Text LocaleData = Text("\x11\x04\0\0", 4);

// Runs a replacement; the message of the error raised, or nothing.
std::optional<Text> Replace(FakeClipboardCalls& calls, bool emptied = false) {
    try {
        ReplaceClipboardContent(calls, Text_, calls.NewMemory(NewText), calls.NewMemory(LocaleData), emptied);
        return std::nullopt;
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The message of a write that lost data, naming it.
const Text LostPrefix = "クリップボードにデータを設定できず、次のデータは元に戻せませんでした: ";
Text Lost(const Text& names) { return LostPrefix + names; }

struct WriteCase {
    const char* Shows;
    std::vector<Item> Before;
    std::set<unsigned> Read;
    std::set<std::size_t> FailCalls;
    std::optional<Text> Raised;
    std::vector<Item> After;
};

// clang-format off
const WriteCase WriteCases[] = {
    {"the text and its locale replace everything", CopiedText, TextsRead, {}, std::nullopt,
     {{Text_, NewText}, {Locale, LocaleData}}},
    {"no memory for the copy: nothing emptied", CopiedText, TextsRead, {3}, OutOfMemoryMessage, CopiedText},
    {"emptying fails: nothing changed", CopiedText, TextsRead, {4}, ClipboardEmptyFailedMessage, CopiedText},
    {"the text is refused: the texts read go back, the fragment is named lost", CopiedText, TextsRead, {5},
     Lost("HTML Format"),
     {{UnicodeText, Text("a\0b\0", 4)}, {Text_, "ab"}}},
    {"the text is refused: everything read goes back", {{Text_, "ab"}, {Locale, LocaleData}, {OemText, "ab"}},
     {Text_}, {4}, ClipboardSetFailedMessage, {{Text_, "ab"}}},
    {"the text is refused and a text will not go back: the other brings the family", CopiedText, TextsRead, {5, 7},
     Lost("HTML Format"), {{UnicodeText, Text("a\0b\0", 4)}}},
    {"the text is refused and no text goes back: named lost", CopiedText, TextsRead, {5, 6, 7},
     Lost("テキスト、HTML Format"), {}},
    {"the fragment read goes back, the texts not read are lost", CopiedText, {Html}, {4},
     Lost("テキスト"), {{Html, "<b>ab</b>"}}},
    {"the locale is refused: the text stands alone", CopiedText, TextsRead, {6}, std::nullopt, {{Text_, NewText}}},
    {"formats the run did not read are named by what they hold",
     {{Text_, "a"}, {Bitmap, std::nullopt}, {Dib, "dib"}, {Rtf, "r"}, {Odd, "o"}, {0x0082, "x"}}, {Text_}, {4},
     Lost("画像、Rich Text Format、形式 0xC0F3、形式 0x0082"),
     {{Text_, "a"}}},
    {"an empty clipboard", {}, {}, {}, std::nullopt, {{Text_, NewText}, {Locale, LocaleData}}},
    // A writer that put its locale before its text: the texts after the
    // locale are still the ones read, and go back.
    {"a locale listed before the writer's text: the texts read go back",
     {{Locale, LocaleData}, {Text_, "ab"}, {UnicodeText, Text("a\0b\0", 4)}, {Html, "<b>ab</b>"}}, TextsRead, {5},
     Lost("HTML Format"), {{Text_, "ab"}, {UnicodeText, Text("a\0b\0", 4)}}},
    {"a locale listed before the writer's text, everything read goes back",
     {{Locale, LocaleData}, {UnicodeText, Text("a\0b\0", 4)}, {Text_, "ab"}, {OemText, "ab"}}, {UnicodeText}, {4},
     ClipboardSetFailedMessage, {{UnicodeText, Text("a\0b\0", 4)}}},
    {"a metafile is a drawing", {{Text_, "a"}, {Metafile, "m"}}, {Text_}, {4}, Lost("図"), {{Text_, "a"}}},
    {"an enhanced metafile is a drawing", {{Text_, "a"}, {EnhancedMetafile, "e"}}, {Text_}, {4}, Lost("図"),
     {{Text_, "a"}}},
    {"dropped files are a file list", {{Text_, "a"}, {FileList, "f"}}, {Text_}, {4}, Lost("ファイルの一覧"),
     {{Text_, "a"}}},
    {"a DIBV5 is picture data", {{Text_, "a"}, {DibV5, "v5"}}, {Text_}, {4},
     Lost("画像"), {{Text_, "a"}}},
    {"a DIBV5 with the bitmap and palette made of it: picture data, named once",
     {{Text_, "a"}, {DibV5, "v5"}, {Bitmap, std::nullopt}, {Palette, std::nullopt}}, {Text_}, {4},
     Lost("画像"), {{Text_, "a"}}},
};
// clang-format on

TEST(ReplaceClipboardContent, Cases) {
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(c.Shows);
        FakeClipboardCalls calls(c.Before, c.Read);
        calls.FailCalls = c.FailCalls;
        const std::optional<Text> raised = Replace(calls);
        EXPECT_EQ(raised ? Hex(*raised) : "", c.Raised ? Hex(*c.Raised) : "");
        EXPECT_EQ(calls.Content, c.After);
        EXPECT_EQ(calls.Leaked(), 0u);
    }
}

// The write asks only for copies of what was read, however many formats
// the clipboard holds besides.
TEST(ReplaceClipboardContent, CopiesOnlyWhatWasRead) {
    std::vector<Item> many = {{Text_, "ab"}};
    for (unsigned format = 0xC100; format < 0xC10C; ++format) many.push_back({format, "rendered on request"});
    FakeClipboardCalls calls(many, {Text_});
    ASSERT_EQ(Replace(calls), std::nullopt);
    EXPECT_EQ(calls.Calls, (std::vector<std::string>{"Formats", "CopyOfRead", "Empty", "Set", "Set"}));
}

// Every call of a replacement failing in turn: the run either replaced the
// content, or raised and left it as it was, or raised naming what is lost,
// which is exactly what is missing of the formats it held.
TEST(ReplaceClipboardContent, EachFailingCallKeepsTheContentOrNamesWhatIsLost) {
    FakeClipboardCalls dryRun(CopiedText, TextsRead);
    ASSERT_EQ(Replace(dryRun), std::nullopt);
    const std::size_t callCount = dryRun.Calls.size();
    for (std::size_t fail = 1; fail <= callCount + 4; ++fail) {
        FakeClipboardCalls calls(CopiedText, TextsRead);
        calls.FailCalls = {fail};
        const std::optional<Text> raised = Replace(calls);
        SCOPED_TRACE("call " + std::to_string(fail) + (fail <= calls.Calls.size() ? " " + calls.Calls[fail - 1] : ""));
        EXPECT_EQ(calls.Leaked(), 0u);
        if (!raised) {
            ASSERT_FALSE(calls.Content.empty());
            EXPECT_EQ(calls.Content[0], (Item{Text_, NewText}));
        } else if (raised->rfind(LostPrefix, 0) != 0) {
            EXPECT_EQ(calls.Content, CopiedText) << Hex(*raised);
        } else {
            EXPECT_NE(calls.Content, CopiedText);
        }
    }
}

TEST(ReplaceClipboardContent, AfterEmptyingOnceTheTextIsAdded) {
    FakeClipboardCalls calls({{Text_, "earlier write"}}, {});
    bool emptied = true;
    ReplaceClipboardContent(calls, UnicodeText, calls.NewMemory("x"), calls.NewMemory(LocaleData), emptied);
    EXPECT_EQ(calls.Content, (std::vector<Item>{{Text_, "earlier write"}, {UnicodeText, "x"}, {Locale, LocaleData}}));
    EXPECT_EQ(calls.Calls, (std::vector<std::string>{"Set", "Set"}));
}

// A write after the run emptied the clipboard that cannot set its text
// raises, and leaves the earlier write and no memory behind.
TEST(ReplaceClipboardContent, AfterEmptyingATextRefusedRaises) {
    FakeClipboardCalls calls({{Text_, "earlier write"}}, {});
    calls.FailCalls = {1};
    bool emptied = true;
    EXPECT_EQ(Replace(calls, emptied), std::optional<Text>("クリップボードにデータを設定できません"));
    EXPECT_EQ(calls.Content, (std::vector<Item>{{Text_, "earlier write"}}));
    EXPECT_EQ(calls.Calls, (std::vector<std::string>{"Set"}));
    EXPECT_EQ(calls.Leaked(), 0u);
}

TEST(ReplaceClipboardContent, EmptiesOnceAndSaysSo) {
    FakeClipboardCalls calls(CopiedText, TextsRead);
    bool emptied = false;
    ReplaceClipboardContent(calls, Text_, calls.NewMemory(NewText), calls.NewMemory(LocaleData), emptied);
    EXPECT_TRUE(emptied);
}

}  // namespace
}  // namespace brhtml
