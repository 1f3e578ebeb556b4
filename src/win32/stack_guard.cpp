// The stack protector's guard and its failure functions, in place of those of
// GCC's libssp, which this object keeps out of the link: libssp seeds the
// guard with ADVAPI32's CryptGenRandom, which under Wine loads bcrypt,
// crypt32 and the RSA provider before WinMain for the one value. The guard
// here is seeded at start from what differs between processes and runs: the
// processor's random numbers where it has them, the performance counter,
// the time, the process and thread ids, and addresses that the address-space
// layout randomisation moves.

#include <windows.h>

#include <cpuid.h>

#include <cstdint>

extern "C" {

// Read by every function with a canary, through the code's reference to it.
std::uintptr_t __stack_chk_guard;

}  // extern "C"

namespace {

// Ends the process at once with STATUS_STACK_BUFFER_OVERRUN (C0000409): no
// exception handler, no unhandled-exception filter, no fault report and no
// DLL detach code runs, and nothing is allocated. The stack above the
// caller's frame is corrupt and may hold addresses an attacker chose; an
// exception dispatched as usual would walk it and then report inside the
// corrupted process.
//
// Where the processor feature says so (Windows 8 and later, Wine) the fast
// fail (int 0x29, the code in ecx) asks the system itself: it ends the
// process without running any of its handlers, passing the code on to an
// attached debugger and the error reporting first. Elsewhere, or should it
// ever come back, the process ends itself.
[[noreturn, gnu::no_stack_protector, gnu::always_inline]] inline void FailFast(unsigned code) {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) asm volatile("int $0x29" : : "c"(code) : "memory");
    for (;;) TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
}

}  // namespace

extern "C" {

// Called by a function whose canary changed: the stack is overrun and the
// process may not run on, not even to report.
[[noreturn, gnu::no_stack_protector]] void __stack_chk_fail() { FailFast(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE); }

// Called by the checked forms of memcpy and the like when the destination is
// too small; defined here so that nothing pulls libssp's guard in beside
// this one. The overrun has not happened yet, but the program has lost track
// of a buffer's size: it ends the same way.
[[noreturn, gnu::no_stack_protector]] void __chk_fail() { FailFast(FAST_FAIL_RANGE_CHECK_FAILURE); }

}  // extern "C"

namespace {

// The finaliser of SplitMix64: every bit of the input moves every bit of
// the output.
constexpr std::uint64_t Mix(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

// 64 bits from the processor's generator, or 0 without one (or when it
// gives nothing after a few tries).
[[gnu::target("rdrnd")]] std::uint64_t ProcessorRandom() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_RDRND) == 0) return 0;
    unsigned long long value = 0;
    for (int attempt = 0; attempt < 10; ++attempt)
        if (__builtin_ia32_rdrand64_step(&value)) return value;
    return 0;
}

// Runs before every other constructor, from the runtime's start-up code,
// which has no canary; itself without one, since it changes the guard that
// one would be checked against. Functions that ran before it with the guard
// still zero have all returned.
[[gnu::constructor(101), gnu::no_stack_protector]] void SeedStackGuard() {
    std::uint64_t seed = Mix(ProcessorRandom());
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    seed = Mix(seed ^ static_cast<std::uint64_t>(counter.QuadPart));
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    seed = Mix(seed ^ (std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime));
    seed = Mix(seed ^ (std::uint64_t{GetCurrentProcessId()} << 32 | GetCurrentThreadId()));
    seed = Mix(seed ^ GetTickCount64());
    // The stack's and the image's places, both moved by the layout
    // randomisation.
    seed = Mix(seed ^ reinterpret_cast<std::uintptr_t>(&counter));
    seed = Mix(seed ^ reinterpret_cast<std::uintptr_t>(&SeedStackGuard));
    // A zero low byte, as a terminator: a string copy that runs over the
    // canary stops at it, and one that reads it out stops before the rest.
    const std::uintptr_t guard = static_cast<std::uintptr_t>(seed) & ~std::uintptr_t{0xFF};
    __stack_chk_guard = guard != 0 ? guard : 0xFF0A0000u;
}

}  // namespace
