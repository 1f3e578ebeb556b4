/*
 * Checks CharsetLabel against a table that pairs a code page number with the label it must give,
 * or with nullptr where none may come back. The numbers sit on both sides of the range 1250 to
 * 1258, so a bound off by one shows at 1249 or 1259.
 */
#include <gtest/gtest.h>

#include "core/charset_label.h"

namespace brhtml {
namespace {

struct LabelCase {
    const char* Shows;
    unsigned CodePage;
    const char* Label;  // nullptr: no declaration
};

const LabelCase LabelCases[] = {
    {"the Japanese code page", 932, "Shift_JIS"},
    {"the Western code page", 1252, "windows-1252"},
    {"the system-wide UTF-8 code page", 65001, "UTF-8"},
    {"the first of the 125x family", 1250, "windows-1250"},
    {"the last of the 125x family", 1258, "windows-1258"},
    {"just below the family", 1249, nullptr},
    {"just above the family", 1259, nullptr},
    {"Thai, a windows- label outside the family", 874, "windows-874"},
    {"an OEM code page has no label", 437, nullptr},
};

TEST(CharsetLabel, Table) {
    for (const auto& c : LabelCases) {
        SCOPED_TRACE(c.Shows);
        const char* label = CharsetLabel(c.CodePage);
        if (c.Label == nullptr) {
            EXPECT_EQ(label, nullptr);
        } else {
            // ASSERT ends the test here, so the rows after it are not run.
            ASSERT_NE(label, nullptr);
            EXPECT_STREQ(label, c.Label);
        }
    }
}

}  // namespace
}  // namespace brhtml
