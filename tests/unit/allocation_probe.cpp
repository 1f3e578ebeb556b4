#include "allocation_probe.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BRHTML_PROBE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRHTML_PROBE_ASAN 1
#endif
#endif

#ifdef BRHTML_PROBE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace brhtml::test {

#ifdef BRHTML_PROBE_ASAN

// AddressSanitizer poisons the bytes right after every block: the first
// poisoned byte from p on ends the room.
AllocationProbe::AllocationProbe() = default;
AllocationProbe::~AllocationProbe() = default;

std::optional<std::size_t> AllocationProbe::RoomAt(const void* p) {
    constexpr std::size_t Farthest = std::size_t{1} << 24;
    if (__asan_address_is_poisoned(p)) return 0;
    const void* poisoned = __asan_region_is_poisoned(const_cast<void*>(p), Farthest);
    if (poisoned == nullptr) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(poisoned) - static_cast<const char*>(p));
}

#else

namespace {

// The blocks, in memory of its own: operator new must not allocate to
// record an allocation. Only as many as a test's calls make while a probe
// lives; a block beyond them is not recorded, and asked about, unknown.
struct Block {
    const char* Begin;
    std::size_t Size;
};

constexpr std::size_t MaxBlocks = 4096;
Block blocks[MaxBlocks];
std::size_t blockCount = 0;
int probes = 0;
// Code under test may allocate on a second thread.
std::mutex lock;

void Record(void* p, std::size_t size) {
    const std::lock_guard held(lock);
    if (probes == 0 || blockCount == MaxBlocks) return;
    blocks[blockCount++] = {static_cast<const char*>(p), size};
}

void Forget(void* p) {
    const std::lock_guard held(lock);
    if (probes == 0) return;
    for (std::size_t i = blockCount; i > 0; --i) {
        if (blocks[i - 1].Begin == p) {
            blocks[i - 1] = blocks[--blockCount];
            return;
        }
    }
}

void* Allocate(std::size_t size) {
    for (;;) {
        if (void* p = std::malloc(size == 0 ? 1 : size)) {
            Record(p, size);
            return p;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    Forget(p);
    std::free(p);
}

}  // namespace

AllocationProbe::AllocationProbe() {
    const std::lock_guard held(lock);
    ++probes;
}

AllocationProbe::~AllocationProbe() {
    const std::lock_guard held(lock);
    if (--probes == 0) blockCount = 0;
}

std::optional<std::size_t> AllocationProbe::RoomAt(const void* p) {
    const std::lock_guard held(lock);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (std::size_t i = 0; i < blockCount; ++i) {
        const auto begin = reinterpret_cast<std::uintptr_t>(blocks[i].Begin);
        if (at >= begin && at < begin + blocks[i].Size) return begin + blocks[i].Size - at;
    }
    return std::nullopt;
}

#endif

}  // namespace brhtml::test

#ifndef BRHTML_PROBE_ASAN

// The replaceable forms without an alignment; the aligned ones stay the
// library's, which allocate and free on their own.
void* operator new(std::size_t size) { return brhtml::test::Allocate(size); }
void* operator new[](std::size_t size) { return brhtml::test::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return brhtml::test::AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return brhtml::test::AllocateOrNull(size); }
void operator delete(void* p) noexcept { brhtml::test::Release(p); }
void operator delete[](void* p) noexcept { brhtml::test::Release(p); }
void operator delete(void* p, std::size_t) noexcept { brhtml::test::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { brhtml::test::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { brhtml::test::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { brhtml::test::Release(p); }

#endif
