#pragma once
// The report of a source that cannot be opened, read as Unicode and compared
// with Japanese written here independently of the program's own constants,
// so a report shown from the wrong code page fails.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace brhtml::e2e {

// "EFOpenError がモジュール brhtml.exe の XXXXXXXX で発生しました。" CR LF
// "ファイル <source> は開けません." CR LF, any offset, the report's caption.
inline void ExpectOpenErrorReport(const Box& report, const std::wstring& source) {
    const auto w = [](std::u16string_view text) { return std::wstring(text.begin(), text.end()); };
    EXPECT_EQ(test::Units(report.CaptionW), test::Units(w(u"アプリケーション エラー")));
    const std::wstring head = w(u"EFOpenError がモジュール brhtml.exe の ");
    const std::wstring tail = w(u" で発生しました。\r\nファイル ") + source + w(u" は開けません.\r\n");
    ASSERT_EQ(report.TextW.size(), head.size() + 8 + tail.size()) << test::Units(report.TextW);
    EXPECT_EQ(test::Units(report.TextW.substr(0, head.size())), test::Units(head));
    EXPECT_EQ(test::Units(report.TextW.substr(head.size() + 8)), test::Units(tail));
}

}  // namespace brhtml::e2e
