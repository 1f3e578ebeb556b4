/*
 * Splits a large read into aligned views and keeps no state: progress lives in the caller's done.
 */
#include "core/view_plan.h"

#include <algorithm>

namespace brhtml {

bool ReadsThroughViews(std::size_t count, const ViewLimits& limits) { return count >= limits.ReadMinimum; }

std::optional<FileView> NextView(std::uint64_t start, std::size_t count, std::size_t done, const ViewLimits& limits) {
    if (done >= count) return std::nullopt;
    const std::uint64_t offset = start + done;
    const std::uint64_t base = offset & ~std::uint64_t{limits.Alignment - 1};
    const auto skipped = static_cast<std::size_t>(offset - base);
    // With FileViewLimits, offset 100000 gives base 65536 and skipped 34464, so at most 4159840
    // bytes; the next view then skips none.
    return FileView{base, skipped, std::min(count - done, limits.Size - skipped)};
}

}  // namespace brhtml
