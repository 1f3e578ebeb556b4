#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/text.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::ExpectRaises;
using test::Hex;

constexpr Pos Max = std::numeric_limits<Pos>::max();
constexpr Pos Min = std::numeric_limits<Pos>::min();

// A path and a text piece are told apart by the compiler: neither passes
// where the other goes, and a text becomes a path only by AsPath.
static_assert(!std::is_convertible_v<FilePath, EncodedText> && !std::is_convertible_v<EncodedText, FilePath>);
static_assert(std::is_same_v<decltype(AsPath(EncodedText())), FilePath>);

TEST(NarrowTo, RaisesRangeErrorWhenTheValueDoesNotFit) {
    EXPECT_EQ(NarrowTo<Pos>(std::int64_t{Max}), Max);
    EXPECT_EQ(NarrowTo<Pos>(std::size_t{0}), 0);
    EXPECT_EQ(NarrowTo<std::uint16_t>(65535), 65535);
    // The sum is made in 64 bits, as adding 1 to Max in its own type would overflow before
    // NarrowTo saw it.
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<Pos>(std::int64_t{Max} + 1); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<Pos>(std::size_t{1} << 31); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<Pos>(std::int64_t{Min} - 1); });
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<std::uint16_t>(65536); });
    // A plain cast would turn -1 into 65535, which looks valid.
    ExpectRaises<ERangeError>(RangeErrorMessage, [] { NarrowTo<std::uint16_t>(-1); });
}

}  // namespace
}  // namespace brhtml
