#pragma once
// How much memory lies behind a pointer that the code under test handed to
// a callback: a buffer sized too small for what the callback may write
// shows as a compared value, not only as a crash or a report of
// AddressSanitizer. Without AddressSanitizer the unit tests' operator new
// and delete record the blocks allocated while a probe lives; with it, its
// own record of which bytes are addressable answers.

#include <cstddef>
#include <optional>

namespace brhtml::test {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    // The bytes from p to the end of the heap block it points into; nothing
    // where that cannot be told (without AddressSanitizer: memory that was
    // not allocated with operator new while a probe lived, such as a local
    // array).
    static std::optional<std::size_t> RoomAt(const void* p);
};

}  // namespace brhtml::test
