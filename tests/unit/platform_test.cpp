// The decisions behind the platform layer that hold on any system: the lead
// bytes the system lists, which form a text from the system takes, what the
// report calls a processor fault, and how the clipboard counts its openings.

#include <gtest/gtest.h>

#include <vector>

#include "app/error_report.h"
#include "app/messages.h"
#include "app/platform.h"
#include "core/lead_bytes.h"
#include "fakes/fake_platform.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;

std::vector<int> Leads(const LeadByteSet& set) {
    std::vector<int> leads;
    for (int byte = 0; byte < 256; ++byte)
        if (set.IsLead(static_cast<unsigned char>(byte))) leads.push_back(byte);
    return leads;
}

std::vector<int> Span(int first, int last) {
    std::vector<int> bytes;
    for (int byte = first; byte <= last; ++byte) bytes.push_back(byte);
    return bytes;
}

struct RangeListCase {
    const char* Shows;
    std::vector<unsigned char> List;  // as CPINFO.LeadByte holds it
    std::vector<int> Leads;
};

TEST(LeadByteSet, FromRangeList) {
    std::vector<int> cp932 = Span(0x81, 0x9F);
    for (int byte : Span(0xE0, 0xFC)) cp932.push_back(byte);
    const RangeListCase cases[] = {
        {"code page 932", {0x81, 0x9F, 0xE0, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0}, cp932},
        {"a single-byte code page lists none", std::vector<unsigned char>(12, 0), {}},
        {"nothing after the pair of zeros counts", {0x81, 0x81, 0, 0, 0xA1, 0xFE, 0, 0, 0, 0, 0, 0}, {0x81}},
        {"a range that ends the list", {0x81, 0x82, 0x90, 0x91}, {0x81, 0x82, 0x90, 0x91}},
        {"an odd byte at the end is no range", {0x81, 0x81, 0xA0}, {0x81}},
        {"a range of the last byte value", {0xFF, 0xFF, 0, 0}, {0xFF}},
    };
    for (const RangeListCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Leads(LeadByteSet::FromRangeList(c.List.data(), c.List.size())), c.Leads);
    }
}

TEST(LeadBytesFor, EachForm) {
    const LeadByteSet ansi{{0xA1, 0xA1}};
    EXPECT_EQ(Leads(LeadBytesFor(TextForm::Ansi, ansi)), std::vector<int>{0xA1});
    EXPECT_TRUE(Leads(LeadBytesFor(TextForm::Utf8, ansi)).empty()) << "UTF-8 is stepped byte by byte";
    EXPECT_EQ(Leads(LeadBytesFor(TextForm::Own, ansi)), Leads(LeadByteSet::Cp932())) << "our own texts are 932";
}

struct ExactCase {
    const char* Shows;
    std::u16string Units;
    EncodedText Want;
};

TEST(AnsiIfExact, Cases) {
    const ExactCase cases[] = {
        {"ASCII", u"C:\\memo.txt", {"C:\\memo.txt", TextForm::Ansi}},
        {"characters the code page holds", u"日本.txt", {"日本.txt", TextForm::Ansi}},
        {"one it lacks makes all UTF-8", u"日本😀.txt",
         {reinterpret_cast<const char*>(u8"日本😀.txt"), TextForm::Utf8}},
        {"an unpaired surrogate is kept", u"a\xD800", {"a\xED\xA0\x80", TextForm::Utf8}},
        {"nothing", u"", {"", TextForm::Ansi}},
    };
    test::FakeCodePage ansi;
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        const EncodedText got = AnsiIfExact(c.Units, ansi);
        EXPECT_EQ(Hex(got.Bytes), Hex(c.Want.Bytes));
        EXPECT_EQ(got.Form, c.Want.Form);
    }
}

struct FaultCase {
    std::uint32_t Code;
    const char* Kind;
    Text Message;
};

TEST(DescribeFault, Table) {
    const FaultCase cases[] = {
        {0xC0000005, "EAccessViolation", AccessViolationMessage},
        {0xC00000FD, "EStackOverflow", StackOverflowMessage},
        {0xC0000006, "EReadError", ReadErrorMessage},
        {0xC0000094, "EDivByZero", DivideByZeroMessage},
        {0xC000001D, "EExternalException", Text(ProcessorFaultMessage) + " (C000001D)"},
        {0x0000000A, "EExternalException", Text(ProcessorFaultMessage) + " (0000000A)"},
    };
    const int marker = 0;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        const ErrorDescription got = DescribeFault(c.Code, &marker);
        EXPECT_EQ(got.KindName, c.Kind);
        EXPECT_EQ(Hex(got.Message.Bytes()), Hex(c.Message));
        EXPECT_EQ(got.RaisedAt, &marker);
    }
}

// The counting the real clipboard and the fake share.
TEST(CountedClipboard, OpensTheSystemClipboardOnceAndEmptiesOncePerOpening) {
    test::FakeClipboard clipboard({{ClipboardTextFormat, "", "old"}});
    {
        const ClipboardOpening run(clipboard);
        {
            const ClipboardOpening nested(clipboard);
            clipboard.SetText("one");
        }
        EXPECT_TRUE(clipboard.IsOpen()) << "a nested closing keeps the run's opening";
        clipboard.SetUnicodeText(u"two");
    }
    EXPECT_FALSE(clipboard.IsOpen());
    EXPECT_EQ(clipboard.SystemOpenings, 1);
    EXPECT_EQ(clipboard.Emptyings, 1) << "the second write adds to the first";
    {
        const ClipboardOpening again(clipboard);
        clipboard.SetText("three");
    }
    EXPECT_EQ(clipboard.SystemOpenings, 2);
    EXPECT_EQ(clipboard.Emptyings, 2) << "a new opening empties again";
    ASSERT_FALSE(clipboard.Content.empty());
    EXPECT_EQ(clipboard.Content.front().Data, "three");
}

}  // namespace
}  // namespace brhtml
