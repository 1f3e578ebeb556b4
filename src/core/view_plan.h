#pragma once
// Reading a part of a file through views of it (its pages mapped into the
// process) rather than into new memory: which reads do, and which part of
// the file each view spans. No system call here: the platform maps, copies
// and unmaps what the plan says, one view at a time.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brhtml {

struct ViewLimits {
    // Views start on a multiple of it, a power of two.
    std::size_t Alignment;
    // The most bytes a view spans from its start, a multiple of Alignment.
    std::size_t Size;
    // Reads of fewer bytes take no views.
    std::size_t ReadMinimum;
};

// Windows': a view starts on a multiple of the system's allocation
// granularity, 64 KiB on every Windows, and spans at most 4 MiB, since the
// pages of a view count in the process's working set and a view of the
// whole file would hold it twice while it is copied; reads from 1 MiB on.
inline constexpr ViewLimits FileViewLimits{std::size_t{64} << 10, std::size_t{4} << 20, std::size_t{1} << 20};

// One view: what to map, and where in it the bytes wanted stand.
struct FileView {
    std::uint64_t Base;   // the view's first byte in the file, a multiple of Alignment
    std::size_t Skipped;  // the bytes from Base before the first one wanted
    std::size_t Size;     // the bytes wanted; the view spans Skipped + Size
    bool operator==(const FileView&) const = default;
};

// Whether a read of count bytes goes through views.
bool ReadsThroughViews(std::size_t count, const ViewLimits& limits);

// The view that holds the next bytes of a read of count bytes from the
// file's byte start, once done of them are copied: from the last multiple of
// Alignment at or before start + done, up to the read's end or to Size bytes
// after that multiple, whichever comes first; nothing once all are done.
std::optional<FileView> NextView(std::uint64_t start, std::size_t count, std::size_t done, const ViewLimits& limits);

}  // namespace brhtml
