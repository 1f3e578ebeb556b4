#include <gtest/gtest.h>

#include <type_traits>

#include <cstdint>
#include <limits>

#include "core/text.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::ExpectRaises;
using test::Hex;

constexpr Pos Max = std::numeric_limits<Pos>::max();
constexpr Pos Min = std::numeric_limits<Pos>::min();

struct ArithmeticCase {
    const char* Shows;
    Pos A;
    Pos B;
    bool Overflows;
    Pos Result;
};

const ArithmeticCase AddCases[] = {
    {"small values", 2, 3, false, 5},
    {"up to the maximum", Max - 1, 1, false, Max},
    {"one past the maximum", Max, 1, true, 0},
    {"negative side", Min + 1, -1, false, Min},
    {"one below the minimum", Min, -1, true, 0},
};

const ArithmeticCase SubCases[] = {
    {"small values", 2, 3, false, -1},
    {"down to the minimum", Min + 1, 1, false, Min},
    {"one below the minimum", Min, 1, true, 0},
    {"zero minus the minimum", 0, Min, true, 0},
    {"maximum minus a negative", Max, -1, true, 0},
};

// A path and a text piece are told apart by the compiler: neither passes
// where the other goes, and a text becomes a path only by AsPath.
static_assert(!std::is_convertible_v<FilePath, EncodedText> && !std::is_convertible_v<EncodedText, FilePath>);
static_assert(std::is_same_v<decltype(AsPath(EncodedText())), FilePath>);

TEST(CheckedArithmetic, AddRaisesIntOverflow) {
    for (const auto& c : AddCases) {
        SCOPED_TRACE(c.Shows);
        if (c.Overflows)
            ExpectRaises<EIntOverflow>(IntOverflowMessage, [&] { CheckedAdd(c.A, c.B); });
        else
            EXPECT_EQ(CheckedAdd(c.A, c.B), c.Result);
    }
}

TEST(CheckedArithmetic, SubRaisesIntOverflow) {
    for (const auto& c : SubCases) {
        SCOPED_TRACE(c.Shows);
        if (c.Overflows)
            ExpectRaises<EIntOverflow>(IntOverflowMessage, [&] { CheckedSub(c.A, c.B); });
        else
            EXPECT_EQ(CheckedSub(c.A, c.B), c.Result);
    }
}

TEST(NarrowTo, RaisesRangeErrorWhenTheValueDoesNotFit) {
    EXPECT_EQ(NarrowTo<Pos>(std::int64_t{Max}), Max);
    EXPECT_EQ(NarrowTo<Pos>(std::size_t{0}), 0);
    EXPECT_EQ(NarrowTo<std::uint16_t>(65535), 65535);
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<Pos>(std::int64_t{Max} + 1); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<Pos>(std::size_t{1} << 31); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<Pos>(std::int64_t{Min} - 1); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<std::uint16_t>(65536); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<std::uint16_t>(-1); });
}

TEST(TextParts, FromAPositionAndLeftmostBytes) {
    const Text text = "abc";
    EXPECT_EQ(TextFrom(text, 1), "abc");
    EXPECT_EQ(TextFrom(text, 3), "c");
    EXPECT_EQ(TextFrom(text, 4), "");  // one past the end: empty
    EXPECT_EQ(TextFrom(text, Max), "");
    EXPECT_EQ(TextLeft(text, 0), "");
    EXPECT_EQ(TextLeft(text, 2), "ab");
    EXPECT_EQ(TextLeft(text, 9), "abc");
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { TextFrom(text, 0); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [&] { TextLeft(text, -1); });
}

}  // namespace
}  // namespace brhtml
