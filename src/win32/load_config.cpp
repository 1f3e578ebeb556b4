// The exe's load configuration: the DLLs its imports pull in at start-up,
// before WinMain can restrict anything, come from System32 only. A DLL that
// is not one of the system's known DLLs is otherwise looked for first in the
// exe's own folder, which for a downloaded copy is the Downloads folder.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace brhtml {

// The 64-bit load configuration directory as far as its security-cookie and
// exception-handler fields. It ends where the structure ended before the
// control-flow guard fields were added: a size every 64-bit loader knows,
// and no guard field at all to be read as switched on.
struct ImageLoadConfiguration64 {
    std::uint32_t Size;
    std::uint32_t TimeDateStamp;
    std::uint16_t MajorVersion;
    std::uint16_t MinorVersion;
    std::uint32_t GlobalFlagsClear;
    std::uint32_t GlobalFlagsSet;
    std::uint32_t CriticalSectionDefaultTimeout;
    std::uint64_t DeCommitFreeBlockThreshold;
    std::uint64_t DeCommitTotalFreeThreshold;
    std::uint64_t LockPrefixTable;
    std::uint64_t MaximumAllocationSize;
    std::uint64_t VirtualMemoryThreshold;
    std::uint64_t ProcessAffinityMask;
    std::uint32_t ProcessHeapFlags;
    std::uint16_t CSDVersion;
    // Search flags for the DLLs this module imports (Windows 10 1607 and
    // later; earlier ones ignore it).
    std::uint16_t DependentLoadFlags;
    std::uint64_t EditList;
    std::uint64_t SecurityCookie;
    std::uint64_t SEHandlerTable;
    std::uint64_t SEHandlerCount;
};
// Where the loader reads the fields; tests/check_hardening.sh reads the
// built exe at the same offsets.
static_assert(offsetof(ImageLoadConfiguration64, DependentLoadFlags) == 78);
static_assert(offsetof(ImageLoadConfiguration64, SecurityCookie) == 88);
static_assert(sizeof(ImageLoadConfiguration64) == 112);

// Every field zero but the two the exe needs: no security cookie for the
// loader to set (the stack protector keeps its own guard), no lock prefix
// table, no heap or affinity settings.
constexpr ImageLoadConfiguration64 LoadConfiguration() {
    ImageLoadConfiguration64 configuration{};
    configuration.Size = sizeof configuration;
    configuration.DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return configuration;
}

}  // namespace brhtml

// GNU ld points the PE header's load configuration entry at this symbol and
// takes the entry's size from the first field. Nothing in the program uses
// it; constinit keeps it in the image as bytes, never built at run time.
extern "C" [[gnu::used]] constinit const brhtml::ImageLoadConfiguration64 _load_config_used =
    brhtml::LoadConfiguration();
