#pragma once
// What the two engines of br_conv share: the replacing engine
// (br_conv_replace.cpp: escaping and line breaks) and the URL linker
// (br_conv_links.cpp). Not for use outside br_conv.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/byte_scan.h"
#include "core/text.h"

namespace brhtml::br_conv::detail {

// The operations run alike on bytes (char) and on UTF-16 code units
// (char16_t). Every byte they look for, replace or add is ASCII, and a UTF-16
// text holds those as single units, so on UTF-16 they give the units of what
// they give on the text's WTF-8 form; a unit above 0x7F is never one of them.
template <class Char>
using ViewOf = std::basic_string_view<Char>;
template <class String>
using CharOf = typename String::value_type;

using View = std::string_view;
inline constexpr std::size_t NotFound = View::npos;

// An ASCII literal in either unit type.
template <std::size_t N>
struct Ascii {
    char Bytes[N - 1];
    char16_t Units[N - 1];

    consteval Ascii(const char (&text)[N]) : Bytes{}, Units{} {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            Bytes[i] = text[i];
            Units[i] = static_cast<char16_t>(text[i]);
        }
    }

    template <class Char>
    constexpr ViewOf<Char> As() const {
        if constexpr (std::is_same_v<Char, char>) {
            return {Bytes, N - 1};
        } else {
            return {Units, N - 1};
        }
    }
};

// The size a text's checks run on, plus what an operation adds. For bytes
// it is the text's size. For UTF-16 it is the size of the text's WTF-8
// form, which the UTF-8 route converts and checks: a UTF-16 text fails
// exactly where that route fails. Every addition is ASCII, one unit per
// byte. The WTF-8 size is counted only when three bytes a unit could pass
// the limit; no text that fits in memory with room to spare needs it.
class CheckedSize {
public:
    explicit CheckedSize(std::string_view text) : size_(text.size()), exact_(true) {}
    explicit CheckedSize(std::u16string_view units) : units_(units), exact_(false) {
        // A unit takes at most three bytes. Beyond the limit, counted at once.
        if (units.size() <= static_cast<std::size_t>(MaxTextLength)) {
            size_ = 3 * units.size();
        } else {
            Count();
        }
    }

    // Raises ERangeError unless the size plus added fits a text.
    void Require(std::int64_t added) {
        if (Fits(added)) return;
        if (!exact_) {
            Count();
            if (Fits(added)) return;
        }
        RaiseRangeError();
    }

private:
    bool Fits(std::int64_t added) const {
        return static_cast<std::int64_t>(size_) + added <= static_cast<std::int64_t>(MaxTextLength);
    }
    void Count() {
        size_ = byte_scan::Wtf8Length(units_.data(), units_.data() + units_.size());
        exact_ = true;
    }

    std::u16string_view units_;
    std::size_t size_ = 0;
    bool exact_;
};

// For converting a text in its own memory: grows it to room units (within
// its capacity) and moves its units to their end, where the conversion reads
// them while it writes from the front; returns them. Only the pages up to
// room are touched.
template <class String>
ViewOf<CharOf<String>> MoveToEnd(String& text, std::size_t room) {
    const std::size_t size = text.size();
    text.resize(room);
    CharOf<String>* const moved = text.data() + (room - size);
    std::memmove(moved, text.data(), size * sizeof(CharOf<String>));
    return ViewOf<CharOf<String>>(moved, size);
}

}  // namespace brhtml::br_conv::detail
