#include <gtest/gtest.h>

#include <stdexcept>

#include "app/error_report.h"
#include "app/messages.h"
#include "core/errors.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;

const LeadByteSet Cp932 = LeadByteSet::Cp932();

// Line2 is the whole second line of the report, with its closing CR LF.
struct ReportCase {
    const char* Shows;
    Text Message;
    Text Line2;
};

// The check for a full stop looks for the ASCII one: 。 is 81 42 in code page 932, so a "." still
// follows it.
const ReportCase ReportCases[] = {
    {"a message gets a closing full stop", RangeErrorMessage, Text(RangeErrorMessage) + ".\r\n"},
    {"no second full stop", "done.", "done.\r\n"},
    {"an empty message gets none", "", "\r\n"},
    {"a Japanese full stop is not a \".\"", "終わり。", "終わり。.\r\n"},
    {"percent signs are data", "ファイル C:\\%s%p.txt は開けません", "ファイル C:\\%s%p.txt は開けません.\r\n"},
};

TEST(FormatErrorReport, Cases) {
    for (const auto& c : ReportCases) {
        SCOPED_TRACE(c.Shows);
        const Text report =
            FormatErrorReport({"ERangeError", UserText(c.Message), nullptr}, "brhtml.exe", 0x1A2B, Cp932).Bytes();
        // The offset is padded to eight hex digits: 0x1A2B gives 00001A2B.
        EXPECT_EQ(Hex(report), Hex("ERangeError がモジュール brhtml.exe の 00001A2B で発生しました。\r\n" + c.Line2));
    }
}

TEST(FormatErrorReport, LargeOffsetKeepsEveryDigit) {
    // Twelve digits, more than the padding width; the words searched for on both sides make a
    // shortened or further padded number fail.
    const Text report = FormatErrorReport({"Exception", "x", nullptr}, "a.exe", 0x123456789ABull, Cp932).Bytes();
    EXPECT_NE(report.find(" の 123456789AB で"), Text::npos) << Hex(report);
}

TEST(FormatErrorReport, CutTo1023BytesWithoutSplittingACharacter) {
    const Text head = FormatErrorReport({"EFOpenError", "", nullptr}, "brhtml.exe", 0, Cp932).Bytes();
    for (std::size_t pad : {0u, 1u}) {
        SCOPED_TRACE(pad);
        // A message of katakana SO after pad ASCII bytes: the cut falls on
        // a whole character or, when it would halve one, before it.
        Text message(pad, 'a');
        while (message.size() < 2000) message += "ソ";
        const Text report =
            FormatErrorReport({"EFOpenError", UserText(message), nullptr}, "brhtml.exe", 0, Cp932).Bytes();
        ASSERT_LE(report.size(), 1023u);
        EXPECT_GE(report.size(), 1022u);
        const std::size_t body = report.size() - (head.size() - 2);  // bytes of the message kept
        EXPECT_EQ((body - pad) % 2, 0u) << "a double-byte character was cut";
        EXPECT_EQ(report.back(), '\x5C');  // the trail byte of SO, not its lead byte
    }
}

TEST(DescribeCurrentException, OurKindsOthersAndOutOfMemory) {
    auto describe = [](auto raise) {
        try {
            raise();
        } catch (...) {
            // Must run inside the handler, while the exception is still the current one.
            return DescribeCurrentException();
        }
        return ErrorDescription{};
    };
    const ErrorDescription ours = describe([] { RaiseFOpenError("a.txt"); });
    EXPECT_EQ(ours.KindName, "EFOpenError");
    EXPECT_EQ(Hex(ours.Message.Bytes()), Hex("ファイル a.txt は開けません"));
    EXPECT_NE(ours.RaisedAt, nullptr);

    const ErrorDescription memory = describe([] { throw std::bad_alloc(); });
    EXPECT_EQ(memory.KindName, "EOutOfMemory");
    EXPECT_EQ(Hex(memory.Message.Bytes()), Hex(OutOfMemoryMessage));

    const ErrorDescription other = describe([] { throw std::length_error("too long"); });
    EXPECT_EQ(other.KindName, "Exception");
    EXPECT_EQ(other.Message.Bytes(), "too long");

    // An int has no what() to take a message from, so the fixed text stands in.
    const ErrorDescription unknown = describe([] { throw 42; });
    EXPECT_EQ(unknown.KindName, "Exception");
    EXPECT_EQ(Hex(unknown.Message.Bytes()), Hex(UnknownErrorMessage));
}

// A path in UTF-8 stays a piece of its own, in the message and in the report,
// so that the platform shows it from UTF-8 and the rest from code page 932.
TEST(FormatErrorReport, KeepsTheFormOfEachPiece) {
    const Text name = reinterpret_cast<const char*>(u8"C:\\한국.txt");
    ErrorDescription error;
    try {
        RaiseFOpenError(FilePath(name, TextForm::Utf8));
    } catch (...) {
        error = DescribeCurrentException();
    }
    const std::vector<TextPiece> message = {
        {"ファイル ", TextForm::Own}, {name, TextForm::Utf8}, {" は開けません", TextForm::Own}};
    EXPECT_EQ(error.Message.Pieces(), message);

    const UserText report = FormatErrorReport(error, FilePath("b.exe", TextForm::Utf8), 0, Cp932);
    std::vector<TextForm> forms;
    for (const TextPiece& piece : report.Pieces()) forms.push_back(piece.Form);
    // clang-format off
    const std::vector<TextForm> expected = {TextForm::Own, TextForm::Own, TextForm::Utf8, TextForm::Own, TextForm::Own,
                                            TextForm::Own, TextForm::Own, TextForm::Utf8, TextForm::Own, TextForm::Own,
                                            TextForm::Own};
    // clang-format on
    EXPECT_EQ(forms, expected);
    EXPECT_EQ(Hex(report.Bytes()), Hex("EFOpenError がモジュール b.exe の 00000000 で発生しました。\r\nファイル " +
                                       name + " は開けません.\r\n"));
}

// The cut counts UTF-8 bytes in a UTF-8 piece and never halves a character.
TEST(FormatErrorReport, CutNeverHalvesAUtf8Character) {
    Text name;
    while (name.size() < 2000) name += reinterpret_cast<const char*>(u8"한");
    ErrorDescription error{"EFOpenError", UserText("x"), nullptr};
    error.Message.Add(name, TextForm::Utf8);
    const Text report = FormatErrorReport(error, "brhtml.exe", 0, Cp932).Bytes();
    ASSERT_LE(report.size(), 1023u);
    EXPECT_GE(report.size(), 1021u);
    const Text hangul = reinterpret_cast<const char*>(u8"한");  // not in the macro: code page 932 lacks it
    EXPECT_EQ(Hex(report.substr(report.size() - 3)), Hex(hangul));
}

}  // namespace
}  // namespace brhtml
