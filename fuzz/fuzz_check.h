#pragma once
// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input), and a reader for the input's bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define BRHTML_FUZZ_CHECK(condition)                                                              \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

namespace brhtml::fuzz {

// Takes bytes off the front of the input; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The rest of the input as a text.
    std::string Rest() {
        std::string rest(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
        pos_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace brhtml::fuzz
