// Replacing the clipboard's content against a clipboard whose every call can
// fail: whatever fails, the user's content is either still there or the
// error says it is gone, and no memory is left without an owner.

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

constexpr unsigned Text_ = 1, Bitmap = 2, OemText = 7, Dib = 8, UnicodeText = 13, Locale = ClipboardLocaleFormat,
                   Html = 0xC0F1;

struct Item {
    unsigned Format;
    std::optional<Text> Data;  // nothing: a handle the program cannot copy
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* os) {
    *os << item.Format << ':' << (item.Data ? Hex(*item.Data) : std::string("handle"));
}

// The clipboard as a list of items. Calls are numbered from 1 in the order
// they come; those numbered in FailCalls fail. Memory is a text of the fake's
// own, tracked until the clipboard takes it or it is freed.
class FakeClipboardCalls final : public ClipboardCalls {
public:
    explicit FakeClipboardCalls(std::vector<Item> content) : Content(std::move(content)) {}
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

    Memory CopyOf(unsigned format) override {
        if (Failing("CopyOf")) RaiseOutOfMemory();
        for (const Item& item : Content)
            if (item.Format == format && item.Data) return NewMemory(*item.Data);
        return nullptr;
    }

    bool Empty() override {
        if (Failing("Empty")) return false;
        Content.clear();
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
    std::vector<std::string> Calls;
    std::set<std::size_t> FailCalls;

private:
    bool Failing(const char* call) {
        Calls.push_back(call);
        return FailCalls.count(Calls.size()) != 0;
    }

    std::set<Text*> live_;
};

// As a browser leaves it: its own texts, the fragment, the locale.
const std::vector<Item> CopiedText = {
    {UnicodeText, Text("a\0b\0", 4)}, {Text_, "ab"}, {Html, "<b>ab</b>"}, {Locale, Text("\x11\x04\0\0", 4)}};
const Text NewText = "a<br>\r\nb";
const Text LocaleData = Text("\x11\x04\0\0", 4);

// Runs a replacement with the numbered call failing; the message of the
// error raised, or nothing.
std::optional<Text> Replace(FakeClipboardCalls& calls, bool emptied = false) {
    try {
        ReplaceClipboardContent(calls, Text_, calls.NewMemory(NewText), calls.NewMemory(LocaleData), emptied);
        return std::nullopt;
    } catch (const Exception& e) {
        return e.Message();
    }
}

struct WriteCase {
    const char* Shows;
    std::vector<Item> Before;
    std::set<std::size_t> FailCalls;
    std::optional<Text> Raised;
    std::vector<Item> After;
};

const WriteCase WriteCases[] = {
    {"the text and its locale replace everything", CopiedText, {}, std::nullopt, {{Text_, NewText}, {Locale, LocaleData}}},
    {"no memory for the copy: nothing emptied", CopiedText, {3}, OutOfMemoryMessage, CopiedText},
    {"emptying fails: nothing changed", CopiedText, {6}, ClipboardEmptyFailedMessage, CopiedText},
    {"the text is refused: the content goes back", CopiedText, {7}, ClipboardSetFailedMessage, CopiedText},
    {"the text is refused and one item will not go back: said so", CopiedText, {7, 9}, ClipboardContentLostMessage,
     {{UnicodeText, Text("a\0b\0", 4)}, {Html, "<b>ab</b>"}, {Locale, Text("\x11\x04\0\0", 4)}}},
    {"the locale is refused: the text stands alone", CopiedText, {8}, std::nullopt, {{Text_, NewText}}},
    {"a bitmap comes back through its DIB", {{Bitmap, std::nullopt}, {Dib, "dib"}}, {5}, ClipboardSetFailedMessage,
     {{Dib, "dib"}}},
    {"a picture without a DIB is lost: said so", {{Bitmap, std::nullopt}, {Html, "h"}}, {5},
     ClipboardContentLostMessage, {{Html, "h"}}},
    {"text the system derived is not copied: it comes again from the writer's",
     {{UnicodeText, Text("a\0", 2)}, {Locale, LocaleData}, {Text_, "a"}, {OemText, "a"}}, {5},
     ClipboardSetFailedMessage, {{UnicodeText, Text("a\0", 2)}, {Locale, LocaleData}}},
    {"texts a writer put beside each other are both its own",
     {{UnicodeText, Text("a\0", 2)}, {Text_, "a"}, {Html, "h"}, {Locale, LocaleData}, {OemText, "a"}}, {7},
     ClipboardSetFailedMessage, {{UnicodeText, Text("a\0", 2)}, {Text_, "a"}, {Html, "h"}, {Locale, LocaleData}}},
    {"an empty clipboard", {}, {}, std::nullopt, {{Text_, NewText}, {Locale, LocaleData}}},
};

TEST(ReplaceClipboardContent, Cases) {
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(c.Shows);
        FakeClipboardCalls calls(c.Before);
        calls.FailCalls = c.FailCalls;
        const std::optional<Text> raised = Replace(calls);
        EXPECT_EQ(raised ? Hex(*raised) : "", c.Raised ? Hex(*c.Raised) : "");
        EXPECT_EQ(calls.Content, c.After);
        EXPECT_EQ(calls.Leaked(), 0u);
    }
}

// Every call of a replacement failing in turn: the run either replaced the
// content, or raised and left it as it was, or raised saying it is lost.
TEST(ReplaceClipboardContent, EachFailingCallKeepsTheContentOrSaysItIsLost) {
    FakeClipboardCalls dryRun(CopiedText);
    ASSERT_EQ(Replace(dryRun), std::nullopt);
    const std::size_t callCount = dryRun.Calls.size();
    for (std::size_t fail = 1; fail <= callCount + 4; ++fail) {
        FakeClipboardCalls calls(CopiedText);
        calls.FailCalls = {fail};
        const std::optional<Text> raised = Replace(calls);
        SCOPED_TRACE("call " + std::to_string(fail) + (fail <= calls.Calls.size() ? " " + calls.Calls[fail - 1] : ""));
        EXPECT_EQ(calls.Leaked(), 0u);
        if (!raised) {
            ASSERT_FALSE(calls.Content.empty());
            EXPECT_EQ(calls.Content[0], (Item{Text_, NewText}));
        } else if (*raised != ClipboardContentLostMessage) {
            EXPECT_EQ(calls.Content, CopiedText) << Hex(*raised);
        } else {
            EXPECT_NE(calls.Content, CopiedText);
        }
    }
}

TEST(ReplaceClipboardContent, AfterEmptyingOnceTheTextIsAdded) {
    FakeClipboardCalls calls({{Text_, "earlier write"}});
    bool emptied = true;
    ReplaceClipboardContent(calls, UnicodeText, calls.NewMemory("x"), calls.NewMemory(LocaleData), emptied);
    EXPECT_EQ(calls.Content, (std::vector<Item>{{Text_, "earlier write"}, {UnicodeText, "x"}, {Locale, LocaleData}}));
    EXPECT_EQ(calls.Calls, (std::vector<std::string>{"Set", "Set"}));
}

TEST(ReplaceClipboardContent, EmptiesOnceAndSaysSo) {
    FakeClipboardCalls calls(CopiedText);
    bool emptied = false;
    ReplaceClipboardContent(calls, Text_, calls.NewMemory(NewText), calls.NewMemory(LocaleData), emptied);
    EXPECT_TRUE(emptied);
}

}  // namespace
}  // namespace brhtml
