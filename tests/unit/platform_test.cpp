// The decisions behind the platform layer that hold on any system: the lead
// bytes the system lists, which form a text from the system takes, what the
// report calls a processor fault, how the clipboard counts its openings, and
// how a text goes exactly into the ANSI code page and which locale names it.

#include <gtest/gtest-spi.h>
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

// Asks the set about all 256 byte values and lists the lead bytes in ascending order, so comparing
// two lists also catches a byte that is wrongly in the set. The counter is an int because an
// unsigned char would wrap from 255 to 0 and the loop would not end.
std::vector<int> Leads(const LeadByteSet& set) {
    std::vector<int> leads;
    for (int byte = 0; byte < 256; ++byte)
        if (set.IsLead(static_cast<unsigned char>(byte))) leads.push_back(byte);
    return leads;
}

// Both ends are included: Span(0x81, 0x9F) holds 31 values. A first above last gives an empty
// list.
std::vector<int> Span(int first, int last) {
    std::vector<int> bytes;
    for (int byte = first; byte <= last; ++byte) bytes.push_back(byte);
    return bytes;
}

// List holds pairs of first and last byte, both included. Leads is the expected set written out
// byte by byte, in the ascending order in which the function Leads returns it.
struct RangeListCase {
    const char* Shows;
    std::vector<unsigned char> List;  // as CPINFO.LeadByte holds it
    std::vector<int> Leads;
};

TEST(LeadByteSet, FromRangeList) {
    std::vector<int> cp932 = Span(0x81, 0x9F);
    for (int byte : Span(0xE0, 0xFC)) cp932.push_back(byte);
    // The lists of three and four bytes have no closing zeros, so there the size has to end the
    // reading. In {0x81, 0x81, 0xA0} the first pair gives 0x81, and 0xA0 has no partner and is
    // left out. A pair ends the list when both its bytes are zero, which is why {0x00, 0x01} still
    // counts as a range.
    const RangeListCase cases[] = {
        {"code page 932", {0x81, 0x9F, 0xE0, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0}, cp932},
        {"a single-byte code page lists none", std::vector<unsigned char>(12, 0), {}},
        {"nothing after the pair of zeros counts", {0x81, 0x81, 0, 0, 0xA1, 0xFE, 0, 0, 0, 0, 0, 0}, {0x81}},
        {"a range that ends the list", {0x81, 0x82, 0x90, 0x91}, {0x81, 0x82, 0x90, 0x91}},
        {"an odd byte at the end is no range", {0x81, 0x81, 0xA0}, {0x81}},
        {"a range of the last byte value", {0xFF, 0xFF, 0, 0}, {0xFF}},
        {"a range from byte 0 is no pair of zeros", {0x00, 0x01, 0, 0}, {0x00, 0x01}},
    };
    for (const RangeListCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(Leads(LeadByteSet::FromRangeList(c.List.data(), c.List.size())), c.Leads);
    }
}

// Code page 932's lead bytes, at each end of both ranges and on either
// side of them.
TEST(LeadByteSet, Cp932) {
    const LeadByteSet cp932 = LeadByteSet::Cp932();
    const std::pair<unsigned char, bool> bytes[] = {{0x00, false}, {0x40, false}, {0x80, false}, {0x81, true},
                                                    {0x9F, true},  {0xA0, false}, {0xDF, false}, {0xE0, true},
                                                    {0xFC, true},  {0xFD, false}, {0xFF, false}};
    for (const auto& [byte, lead] : bytes) EXPECT_EQ(cp932.IsLead(byte), lead) << Hex(Text(1, static_cast<char>(byte)));
    // The pairs above look at the edges; the count covers the middles. 0x81 to 0x9F are 31 bytes
    // and 0xE0 to 0xFC are 29, so a gap inside a range would show as a total below 60.
    EXPECT_EQ(Leads(cp932).size(), 31u + 29u);
}

TEST(EncodedText, LeadBytesOfEachForm) {
    // One range of one byte, chosen outside code page 932's ranges: 0xA1 lies between 0x9F and
    // 0xE0. The three forms thus give three different answers, and a form that picked the wrong
    // set would show.
    const LeadByteSet ansi{{0xA1, 0xA1}};
    EXPECT_EQ(Leads(EncodedText("a", TextForm::Ansi).LeadBytes(ansi)), std::vector<int>{0xA1});
    EXPECT_TRUE(Leads(EncodedText("a", TextForm::Utf8).LeadBytes(ansi)).empty()) << "UTF-8 is stepped byte by byte";
    EXPECT_EQ(Leads(EncodedText("a", TextForm::Own).LeadBytes(ansi)), Leads(LeadByteSet::Cp932()))
        << "our own texts are 932";
}

// Want holds bytes and form together, since the same bytes can mean different texts in different
// forms.
struct ExactCase {
    const char* Shows;
    std::u16string Units;
    EncodedText Want;
};

TEST(AnsiIfExact, Cases) {
    // clang-format off
    const ExactCase cases[] = {
        {"ASCII", u"C:\\memo.txt", {"C:\\memo.txt", TextForm::Ansi}},
        {"characters the code page holds", u"日本.txt", {"日本.txt", TextForm::Ansi}},
        {"one it lacks makes all UTF-8", u"日本😀.txt",
         {reinterpret_cast<const char*>(u8"日本😀.txt"), TextForm::Utf8}},
        {"an unpaired surrogate is kept", u"a\xD800", {"a\xED\xA0\x80", TextForm::Utf8}},
        {"nothing", u"", {"", TextForm::Ansi}},
    };
    // clang-format on
    test::FakeCodePage ansi;
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        // The form is decided for the text as a whole: 日本 fits the code page, but with one emoji
        // beside it these two characters become UTF-8 as well, so that a text is not a mix of
        // encodings. The unpaired surrogate D800 takes the three-byte pattern, giving ED A0 80,
        // and so can be turned back into the same unit.
        const EncodedText got = AnsiIfExact(c.Units, ansi);
        EXPECT_EQ(Hex(got.Bytes), Hex(c.Want.Bytes));
        // For plain ASCII the bytes are equal in both forms, so this comparison is what tells an
        // ANSI result from a UTF-8 one.
        EXPECT_EQ(got.Form, c.Want.Form);
    }
}

// Code is the system's exception code, Kind the class name the report shows for it, and Message
// the full text expected, including the code where the report appends one.
struct FaultCase {
    std::uint32_t Code;
    const char* Kind;
    Text Message;
};

TEST(DescribeFault, Table) {
    // The first four codes have a kind and a message of their own. The last two share the general
    // kind, and their message ends in the code as eight upper-case hexadecimal digits, padded with
    // zeros: 0x0000000A gives (0000000A).
    const FaultCase cases[] = {
        {0xC0000005, "EAccessViolation", AccessViolationMessage},
        {0xC00000FD, "EStackOverflow", StackOverflowMessage},
        {0xC0000006, "EReadError", ReadErrorMessage},
        {0xC0000094, "EDivByZero", DivideByZeroMessage},
        {0xC000001D, "EExternalException", Text(ProcessorFaultMessage) + " (C000001D)"},
        {0x0000000A, "EExternalException", Text(ProcessorFaultMessage) + " (0000000A)"},
    };
    // Lends its address as the place of the fault. DescribeFault has to hand that pointer back
    // unchanged in RaisedAt.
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
    // Starts with an old text on the clipboard, so that a write which failed to empty it first
    // would leave that text in front of the new one.
    test::FakeClipboard clipboard({{ClipboardTextFormat, "", "old"}});
    {
        const ClipboardOpening run(clipboard);
        {
            // The second opening raises the count instead of opening the system clipboard again,
            // and the end of this inner block lowers it by one. The outer opening is still held,
            // so the system clipboard stays open.
            const ClipboardOpening nested(clipboard);
            clipboard.SetText("one");
        }
        EXPECT_TRUE(clipboard.IsOpen()) << "a nested closing keeps the run's opening";
        EXPECT_EQ(clipboard.SystemClosings, 0);
        // Written under the same system opening as the text from the nested block, so the
        // clipboard must not be emptied again: doing so would throw away the first format just as
        // the second is added.
        clipboard.SetUnicodeText(u"two");
    }
    EXPECT_FALSE(clipboard.IsOpen());
    EXPECT_EQ(clipboard.SystemOpenings, 1);
    EXPECT_EQ(clipboard.SystemClosings, 1);
    EXPECT_EQ(clipboard.Emptyings, 1) << "the second write adds to the first";
    {
        // The count went back to zero in between, so this opens the system clipboard a second
        // time, and the first write in it has to empty what the earlier run left.
        const ClipboardOpening again(clipboard);
        clipboard.SetText("three");
    }
    EXPECT_EQ(clipboard.SystemOpenings, 2);
    EXPECT_EQ(clipboard.Emptyings, 2) << "a new opening empties again";
    // Stops the test here if nothing was written, because front() on an empty container is
    // undefined.
    ASSERT_FALSE(clipboard.Content.empty());
    EXPECT_EQ(clipboard.Content.front().Data, "three");
}

// A closing without an opening is reported and counts for nothing: the next
// opening still opens the system clipboard.
TEST(CountedClipboard, ClosingWithoutAnOpeningIsReported) {
    test::FakeClipboard clipboard;
    // The fake reports the surplus closing as a test failure of its own. This macro catches that
    // failure and passes when it is a single non-fatal one whose text contains the words given, so
    // the expected report does not fail the test.
    EXPECT_NONFATAL_FAILURE(clipboard.Close(), "closed more often than opened");
    EXPECT_EQ(clipboard.SystemClosings, 0);
    {
        // Shows that the surplus closing left the count at zero. Had it gone to -1, this opening
        // would bring it to 0 instead of 1, and the system clipboard would not count as open.
        const ClipboardOpening run(clipboard);
        EXPECT_TRUE(clipboard.IsOpen());
    }
    EXPECT_FALSE(clipboard.IsOpen());
    EXPECT_EQ(clipboard.SystemOpenings, 1);
    EXPECT_EQ(clipboard.SystemClosings, 1);
}

// LANGIDs as MAKELANGID(primary, sub) makes them.
constexpr std::uint16_t Lang(unsigned primary, unsigned sub) { return static_cast<std::uint16_t>(sub << 10 | primary); }
// The sublanguage goes above the lower ten bits, which hold the primary language: 0x01 << 10 is
// 0x0400, and with 0x11 this gives 0x0411.
constexpr std::uint16_t Japanese = Lang(0x11, 0x01);

// Answers lists the legacy call's answer, the default call's answer and the user's language, in
// the order in which they are consulted. A std::nullopt is a call that failed, unlike an empty
// string, which is an answer without a number. A Want of 0 means that the language has no legacy
// code page.
struct LegacyCase {
    const char* Shows;
    LegacyCodePageAnswers Answers;
    unsigned Want;
};

// Under the UTF-8 ANSI code page the legacy code page is asked first, the
// locale's default second; an answer that names no code page of its own
// leaves the choice to the user's language.
TEST(LegacyCodePage, Answers) {
    // An answer counts when the whole of it is a usable number: taking the leading digits of 93a
    // would give 93 instead of going on to 932. 100000 and 70000 are all digits but above 65535,
    // so both are passed over and English leads to 1252. 437 is taken although no language of the
    // table leads to it.
    const LegacyCase cases[] = {
        {"the legacy answer is taken", {u"932", u"65001", Japanese}, 932},
        {"it is taken over the default answer", {u"1252", u"932", Japanese}, 1252},
        {"the legacy call failing: the default answer", {std::nullopt, u"949", Japanese}, 949},
        {"the default answer 65001: the language's", {std::nullopt, u"65001", Japanese}, 932},
        {"both 65001: the language's", {u"65001", u"65001", Lang(0x19, 0x01)}, 1251},
        {"both calls failing: the language's", {std::nullopt, std::nullopt, Japanese}, 932},
        {"an empty answer names none", {u"", std::nullopt, Lang(0x12, 0x01)}, 949},
        {"nor one with other characters", {u"93a", u" 932", Japanese}, 932},
        {"nor a number no code page has", {u"100000", u"70000", Lang(0x09, 0x01)}, 1252},
        {"0 stands for the ANSI code page in force", {u"0", u"0", Japanese}, 932},
        {"3 for the thread's", {u"3", std::nullopt, Japanese}, 932},
        {"UTF-7 is no legacy code page", {u"65000", std::nullopt, Japanese}, 932},
        {"a code page the table does not know is taken", {u"437", std::nullopt, Japanese}, 437},
        {"a Unicode-only language has none", {std::nullopt, u"65001", Lang(0x39, 0x01)}, 0},
        {"Chinese in Taiwan", {std::nullopt, std::nullopt, Lang(0x04, 0x01)}, 950},
        {"Chinese in the PRC", {std::nullopt, std::nullopt, Lang(0x04, 0x02)}, 936},
    };
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(LegacyCodePage(c.Answers), c.Want);
    }
}

// Language is a whole LANGID, because the primary language alone does not settle the code page
// where one language is written in several scripts.
struct LanguageCase {
    const char* Shows;
    std::uint16_t Language;
    unsigned Want;
};

TEST(AnsiCodePageOfLanguage, Table) {
    // Primary language 0x1A covers Croatian, Serbian and Bosnian, so the sublanguage decides:
    // 0x081A is written in Latin script and gives 1250, while 0x0C1A is Cyrillic and gives 1251.
    // Chinese, Azerbaijani, Uzbek, Mongolian, Punjabi and Inuktitut divide in the same way. The
    // neutral sublanguages have rows too, since a list of countries alone would miss them. An
    // expected 0 marks a language that has Unicode only.
    const LanguageCase cases[] = {
        {"Japanese", Japanese, 932},
        {"Korean", Lang(0x12, 0x01), 949},
        {"Chinese, PRC", Lang(0x04, 0x02), 936},
        {"Chinese, Singapore", Lang(0x04, 0x04), 936},
        {"Chinese, simplified neutral", Lang(0x04, 0x00), 936},
        {"Chinese, Taiwan", Lang(0x04, 0x01), 950},
        {"Chinese, Hong Kong", Lang(0x04, 0x03), 950},
        {"Chinese, Macau", Lang(0x04, 0x05), 950},
        {"Chinese, traditional neutral", Lang(0x04, 0x1F), 950},
        {"Thai", Lang(0x1E, 0x01), 874},
        {"Vietnamese", Lang(0x2A, 0x01), 1258},
        {"Polish", Lang(0x15, 0x01), 1250},
        {"Czech", Lang(0x05, 0x01), 1250},
        {"Croatian", Lang(0x1A, 0x01), 1250},
        {"Serbian, Latin", Lang(0x1A, 0x02), 1250},
        {"Serbian, Cyrillic", Lang(0x1A, 0x03), 1251},
        {"Serbian, Cyrillic, Serbia", Lang(0x1A, 0x0A), 1251},
        {"Russian", Lang(0x19, 0x01), 1251},
        {"Ukrainian", Lang(0x22, 0x01), 1251},
        {"Greek", Lang(0x08, 0x01), 1253},
        {"Turkish", Lang(0x1F, 0x01), 1254},
        {"Azerbaijani, Latin", Lang(0x2C, 0x01), 1254},
        {"Azerbaijani, Cyrillic", Lang(0x2C, 0x02), 1251},
        {"Uzbek, Latin", Lang(0x43, 0x01), 1254},
        {"Hebrew", Lang(0x0D, 0x01), 1255},
        {"Arabic, Egypt", Lang(0x01, 0x03), 1256},
        {"Persian", Lang(0x29, 0x01), 1256},
        {"Urdu", Lang(0x20, 0x01), 1256},
        {"Lithuanian", Lang(0x27, 0x01), 1257},
        {"Estonian", Lang(0x25, 0x01), 1257},
        {"English, US", Lang(0x09, 0x01), 1252},
        {"German", Lang(0x07, 0x01), 1252},
        {"Indonesian", Lang(0x21, 0x01), 1252},
        {"Hindi", Lang(0x39, 0x01), 0},
        {"Tamil", Lang(0x49, 0x01), 0},
        {"Armenian", Lang(0x2B, 0x01), 0},
        {"Georgian", Lang(0x37, 0x01), 0},
        {"Punjabi, India", Lang(0x46, 0x01), 0},
        {"Punjabi, Pakistan", Lang(0x46, 0x02), 1256},
        {"Mongolian, Cyrillic", Lang(0x50, 0x01), 1251},
        {"Mongolian, traditional script", Lang(0x50, 0x02), 0},
        // Every other language of the table, and every sublanguage that
        // decides a script.
        {"Bulgarian", Lang(0x02, 0x01), 1251},
        {"Hungarian", Lang(0x0E, 0x01), 1250},
        {"Romanian", Lang(0x18, 0x01), 1250},
        {"Slovak", Lang(0x1B, 0x01), 1250},
        {"Albanian", Lang(0x1C, 0x01), 1250},
        {"Belarusian", Lang(0x23, 0x01), 1251},
        {"Slovenian", Lang(0x24, 0x01), 1250},
        {"Latvian", Lang(0x26, 0x01), 1257},
        {"Tajik", Lang(0x28, 0x01), 1251},
        {"Macedonian", Lang(0x2F, 0x01), 1251},
        {"Kazakh", Lang(0x3F, 0x01), 1251},
        {"Kyrgyz", Lang(0x40, 0x01), 1251},
        {"Turkmen", Lang(0x42, 0x01), 1250},
        {"Tatar", Lang(0x44, 0x01), 1251},
        {"Bengali", Lang(0x45, 0x01), 0},
        {"Gujarati", Lang(0x47, 0x01), 0},
        {"Odia", Lang(0x48, 0x01), 0},
        {"Telugu", Lang(0x4A, 0x01), 0},
        {"Kannada", Lang(0x4B, 0x01), 0},
        {"Malayalam", Lang(0x4C, 0x01), 0},
        {"Assamese", Lang(0x4D, 0x01), 0},
        {"Marathi", Lang(0x4E, 0x01), 0},
        {"Sanskrit", Lang(0x4F, 0x01), 0},
        {"Tibetan", Lang(0x51, 0x01), 0},
        {"Khmer", Lang(0x53, 0x01), 0},
        {"Lao", Lang(0x54, 0x01), 0},
        {"Konkani", Lang(0x57, 0x01), 0},
        {"Sindhi, Pakistan", Lang(0x59, 0x02), 1256},
        {"Syriac", Lang(0x5A, 0x01), 0},
        {"Sinhala", Lang(0x5B, 0x01), 0},
        {"Amharic", Lang(0x5E, 0x01), 0},
        {"Nepali", Lang(0x61, 0x01), 0},
        {"Divehi", Lang(0x65, 0x01), 0},
        {"Bashkir", Lang(0x6D, 0x01), 1251},
        {"Uyghur", Lang(0x80, 0x01), 1256},
        {"Sakha", Lang(0x85, 0x01), 1251},
        {"Dari", Lang(0x8C, 0x01), 1256},
        {"Serbian, Cyrillic, Bosnia", Lang(0x1A, 0x07), 1251},
        {"Bosnian, Cyrillic", Lang(0x1A, 0x08), 1251},
        {"Serbian, Cyrillic, Montenegro", Lang(0x1A, 0x0C), 1251},
        {"Serbian, Cyrillic neutral", Lang(0x1A, 0x1B), 1251},
        {"Bosnian, Cyrillic neutral", Lang(0x1A, 0x19), 1251},
        {"Bosnian, Latin", Lang(0x1A, 0x05), 1250},
        {"Serbian, Latin, Serbia", Lang(0x1A, 0x09), 1250},
        {"Serbian, Latin, Montenegro", Lang(0x1A, 0x0B), 1250},
        {"Azerbaijani, Cyrillic neutral", Lang(0x2C, 0x1D), 1251},
        {"Uzbek, Cyrillic", Lang(0x43, 0x02), 1251},
        {"Uzbek, Cyrillic neutral", Lang(0x43, 0x1E), 1251},
        {"Mongolian, neutral", Lang(0x50, 0x00), 1251},
        {"Mongolian, Cyrillic neutral", Lang(0x50, 0x1D), 1251},
        {"Inuktitut, Latin", Lang(0x5D, 0x02), 1252},
        {"Inuktitut, syllabics", Lang(0x5D, 0x01), 0},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(AnsiCodePageOfLanguage(c.Language), c.Want);
    }
}

// Want pairs the flags for the conversion with whether the call may ask if the default character
// was used.
struct ConversionCase {
    const char* Shows;
    unsigned AnsiCodePage;
    ExactAnsiConversion Want;
};

// The flags as the system defines them: WC_NO_BEST_FIT_CHARS is 0x400,
// WC_ERR_INVALID_CHARS 0x80.
TEST(ExactAnsiConversionFor, Cases) {
    // The two settings belong together: under UTF-8 the system's conversion call fails when it is
    // given the best-fit flag or asked about the default character. An unpaired surrogate
    // therefore has to be caught there by the other flag, which makes the call fail on it.
    const ConversionCase cases[] = {
        {"Shift-JIS: no best fit, asked about the default character", 932, {0x400, true}},
        {"a Western code page alike", 1252, {0x400, true}},
        {"UTF-8 takes neither, and rejects an unpaired surrogate", Utf8CodePage, {0x80, false}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        const ExactAnsiConversion got = ExactAnsiConversionFor(c.AnsiCodePage);
        EXPECT_EQ(got.Flags, c.Want.Flags);
        EXPECT_EQ(got.AsksUsedDefault, c.Want.AsksUsedDefault);
    }
}

// Units is the text before the conversion and Back what the converted bytes give when turned into
// UTF-16 again. UsedDefault is the system's own report that it put in a replacement character.
struct RoundTripCase {
    const char* Shows;
    bool UsedDefault;
    std::u16string Units;
    std::u16string Back;
    bool Want;
};

// A system may ignore a flag: only the units that come back tell.
TEST(ConvertedExactly, Cases) {
    // Both tests have to pass: no default character reported, and the same units back. The row
    // with a on both sides fails on the report alone; the yen sign fails on the units alone, since
    // it comes back as a backslash, which in a path would separate folders.
    const RoundTripCase cases[] = {
        {"the same units back", false, u"日本.txt", u"日本.txt", true},
        {"the default character put in", true, u"日本😀", u"日本?", false},
        {"the default character put in, whatever comes back", true, u"a", u"a", false},
        {"a best-fit character despite the flag: the yen sign back as a backslash", false, u"\u00A5", u"\\", false},
        {"an unpaired surrogate replaced despite the flag", false, u"a\xD800", u"a\xFFFD", false},
        {"a unit lost", false, u"ab", u"a", false},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(ConvertedExactly(c.UsedDefault, c.Units, c.Back), c.Want);
    }
}

// LCIDs.
constexpr std::uint32_t JapaneseLocale = 0x0411, UsEnglishLocale = 0x0409, HindiLocale = 0x0439;

// Answers lists the user's locale, the code page that locale names, the code page in force and the
// system's locale. The second is text as the system returns it, and std::nullopt when the call
// failed.
struct LocaleCase {
    const char* Shows;
    AnsiLocaleAnswers Answers;
    std::uint32_t Want;
};

TEST(LocaleOfAnsiCodePage, Answers) {
    // clang-format off
    const LocaleCase cases[] = {
        {"the user's locale names the code page in force", {JapaneseLocale, u"932", 932, UsEnglishLocale},
         JapaneseLocale},
        {"it names another: the system's, which defines it", {UsEnglishLocale, u"1252", 932, JapaneseLocale},
         JapaneseLocale},
        {"the call failing: the system's", {JapaneseLocale, std::nullopt, 932, UsEnglishLocale}, UsEnglishLocale},
        {"a Unicode-only locale names none", {HindiLocale, u"0", 932, JapaneseLocale}, JapaneseLocale},
        {"the UTF-8 code page named by the user's locale", {JapaneseLocale, u"65001", Utf8CodePage, UsEnglishLocale},
         JapaneseLocale},
        {"the UTF-8 code page of the program alone: the system's",
         {JapaneseLocale, u"932", Utf8CodePage, UsEnglishLocale},
         UsEnglishLocale},
        {"an answer that is no number", {JapaneseLocale, u"93a", 932, UsEnglishLocale}, UsEnglishLocale},
    };
    // clang-format on
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        // The user's locale is taken when the code page it names equals the one in force;
        // otherwise the system's is. US English names 1252 while 932 is in force, so the Japanese
        // system locale wins. With UTF-8 in force for the program alone, a Japanese user's 932
        // does not match 65001, and the choice falls to the system's US English.
        EXPECT_EQ(LocaleOfAnsiCodePage(c.Answers), c.Want);
    }
}

}  // namespace
}  // namespace brhtml
