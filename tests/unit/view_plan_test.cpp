// The views a read of a file is copied through: which reads take them, and
// what each maps.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/view_plan.h"

namespace brhtml {

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FileView and out of the unnamed one below; failed comparisons then show the fields.
void PrintTo(const FileView& view, std::ostream* out) {
    *out << "{base " << view.Base << ", skipped " << view.Skipped << ", size " << view.Size << "}";
}

namespace {

constexpr std::uint64_t KiB = 1024, MiB = KiB << 10, GiB = MiB << 10;

// Every view of the read, each taken once the one before it is copied.
std::vector<FileView> Plan(std::uint64_t start, std::size_t count, const ViewLimits& limits) {
    std::vector<FileView> views;
    std::size_t done = 0;
    // The loop ends only when NextView returns no view, so a view of size 0 would repeat forever.
    // Size leaves out the skipped bytes, which is why it alone advances done.
    while (const std::optional<FileView> view = NextView(start, count, done, limits)) {
        views.push_back(*view);
        done += view->Size;
    }
    return views;
}

struct PlanCase {
    const char* Shows;
    std::uint64_t Start;
    std::size_t Count;
    std::vector<FileView> Views;
    // Last in the struct so that a row can leave it out and get FileViewLimits.
    ViewLimits Limits = FileViewLimits;
};

TEST(NextView, Cases) {
    // Each view lists base, skipped and size, and skipped bytes use up room in the view. With
    // limits {4, 8, 1}, start 3 rounds down to base 0 and skips 3, leaving 8 - 3 = 5 bytes; the
    // other 5 of the 10 come from base 8.
    const PlanCase cases[] = {
        {"from the start, whole views", 0, 8 * MiB, {{0, 0, 4 * MiB}, {4 * MiB, 0, 4 * MiB}}},
        {"a count that is no multiple of the view size ends in a short view",
         0,
         5 * MiB + 3,
         {{0, 0, 4 * MiB}, {4 * MiB, 0, MiB + 3}}},
        {"an unaligned start: the view begins before it and skips the bytes up to it",
         100,
         4 * MiB,
         {{0, 100, 4 * MiB - 100}, {4 * MiB, 0, 100}}},
        {"a start on the alignment skips nothing; views need not start on the view size",
         64 * KiB,
         8 * MiB,
         {{64 * KiB, 0, 4 * MiB}, {64 * KiB + 4 * MiB, 0, 4 * MiB}}},
        {"a read inside one view", MiB + 5, MiB, {{MiB, 5, MiB}}},
        {"views are not cut where a multiple of the view size falls", 3 * MiB + 10, 2 * MiB, {{3 * MiB, 10, 2 * MiB}}},
        {"a view across 4 GiB", 4 * GiB - MiB - 7, 2 * MiB, {{4 * GiB - MiB - 64 * KiB, 64 * KiB - 7, 2 * MiB}}},
        {"views above 4 GiB", 5 * GiB + 3, 4 * MiB, {{5 * GiB, 3, 4 * MiB - 3}, {5 * GiB + 4 * MiB, 0, 3}}},
        {"nothing to read", 12345, 0, {}},
        {"small limits", 3, 10, {{0, 3, 5}, {8, 0, 5}}, {4, 8, 1}},
        {"small limits, a start on the view size", 8, 17, {{8, 0, 8}, {16, 0, 8}, {24, 0, 1}}, {4, 8, 1}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        // Vector equality also checks order and length, so a surplus trailing view fails.
        EXPECT_EQ(Plan(c.Start, c.Count, c.Limits), c.Views);
    }
}

struct MinimumCase {
    const char* Shows;
    std::size_t Count;
    bool Views;
};

TEST(ReadsThroughViews, Cases) {
    // The first two rows pin the minimum as inclusive: MiB - 1 is refused, MiB accepted.
    const MinimumCase cases[] = {
        {"a count below the minimum is read", MiB - 1, false},
        {"the minimum takes views", MiB, true},
        {"more", 300 * MiB, true},
        {"nothing", 0, false},
    };
    for (const MinimumCase& c : cases) {
        SCOPED_TRACE(c.Shows);
        EXPECT_EQ(ReadsThroughViews(c.Count, FileViewLimits), c.Views);
    }
}

}  // namespace
}  // namespace brhtml
