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

struct ReportCase {
    const char* Shows;
    Text Message;
    Text Line2;
};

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
        const Text report = FormatErrorReport({"ERangeError", c.Message, nullptr}, "brhtml.exe", 0x1A2B, Cp932);
        EXPECT_EQ(Hex(report), Hex("ERangeError がモジュール brhtml.exe の 00001A2B で発生しました。\r\n" + c.Line2));
    }
}

TEST(FormatErrorReport, LargeOffsetKeepsEveryDigit) {
    const Text report = FormatErrorReport({"Exception", "x", nullptr}, "a.exe", 0x123456789ABull, Cp932);
    EXPECT_NE(report.find(" の 123456789AB で"), Text::npos) << Hex(report);
}

TEST(FormatErrorReport, CutTo1023BytesWithoutSplittingACharacter) {
    const Text head = FormatErrorReport({"EFOpenError", "", nullptr}, "brhtml.exe", 0, Cp932);
    for (std::size_t pad : {0u, 1u}) {
        SCOPED_TRACE(pad);
        // A message of katakana SO after pad ASCII bytes: the cut falls on
        // a whole character or, when it would halve one, before it.
        Text message(pad, 'a');
        while (message.size() < 2000) message += "ソ";
        const Text report = FormatErrorReport({"EFOpenError", message, nullptr}, "brhtml.exe", 0, Cp932);
        ASSERT_LE(report.size(), MaxErrorReportLength);
        EXPECT_GE(report.size(), MaxErrorReportLength - 1);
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
            return DescribeCurrentException();
        }
        return ErrorDescription{};
    };
    const ErrorDescription ours = describe([] { RaiseFOpenError("a.txt"); });
    EXPECT_EQ(ours.KindName, "EFOpenError");
    EXPECT_EQ(Hex(ours.Message), Hex("ファイル a.txt は開けません"));
    EXPECT_NE(ours.RaisedAt, nullptr);

    const ErrorDescription memory = describe([] { throw std::bad_alloc(); });
    EXPECT_EQ(memory.KindName, "EOutOfMemory");
    EXPECT_EQ(Hex(memory.Message), Hex(OutOfMemoryMessage));

    const ErrorDescription other = describe([] { throw std::length_error("too long"); });
    EXPECT_EQ(other.KindName, "Exception");
    EXPECT_EQ(other.Message, "too long");

    const ErrorDescription unknown = describe([] { throw 42; });
    EXPECT_EQ(unknown.KindName, "Exception");
    EXPECT_EQ(Hex(unknown.Message), Hex(UnknownErrorMessage));
}

}  // namespace
}  // namespace brhtml
