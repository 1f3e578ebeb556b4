#pragma once
// Texts as long as the limit and past it, without the memory: one megabyte
// of one unit in a file in memory, mapped over and over. Only Linux maps
// this way; the rows that need it are skipped elsewhere.

#ifndef _WIN32

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace brhtml::test {

// count units of one value, readable and writable; a written unit changes
// its own page alone. A page that cannot be read follows them, so that a
// read past End() faults.
template <class Char>
class RepeatedUnits {
public:
    RepeatedUnits(Char unit, std::size_t count) {
        constexpr std::size_t chunk = std::size_t{1} << 20;
        const int fd = memfd_create("units", 0);
        if (fd < 0) throw std::runtime_error("memfd_create failed");
        const std::basic_string<Char> units(chunk / sizeof(Char), unit);
        if (write(fd, units.data(), chunk) != static_cast<ssize_t>(chunk)) throw std::runtime_error("write failed");
        bytes_ = (count * sizeof(Char) + chunk - 1) / chunk * chunk;
        mapped_ = bytes_ + static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* const base = mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<char*>(base);
        for (std::size_t at = 0; at < bytes_; at += chunk) {
            if (mmap(base_ + at, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED)
                throw std::runtime_error("mmap of a chunk failed");
        }
        close(fd);
    }
    ~RepeatedUnits() { munmap(base_, mapped_); }
    RepeatedUnits(const RepeatedUnits&) = delete;
    RepeatedUnits& operator=(const RepeatedUnits&) = delete;

    Char* Data() const { return reinterpret_cast<Char*>(base_); }
    // Past the last unit that can be read: count rounded up to a megabyte.
    const Char* End() const { return reinterpret_cast<const Char*>(base_ + bytes_); }

private:
    char* base_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t mapped_ = 0;
};

}  // namespace brhtml::test

#endif
