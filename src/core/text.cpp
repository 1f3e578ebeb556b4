#include "core/text.h"

namespace brhtml {

namespace {

// Index of a 1-based position that must lie inside the text.
std::size_t IndexInside(const Text& text, Pos pos) {
    if (pos < 1 || pos > Length(text)) RaiseRangeError();
    return static_cast<std::size_t>(pos - 1);  // 0 <= pos - 1 < size
}

}  // namespace

unsigned char CharAt(const Text& text, Pos pos) {
    return static_cast<unsigned char>(text[IndexInside(text, pos)]);
}

void SetCharAt(Text& text, Pos pos, unsigned char value) {
    text[IndexInside(text, pos)] = static_cast<char>(value);
}

Text TextFrom(const Text& text, Pos pos) {
    if (pos < 1) RaiseRangeError();
    if (pos > Length(text)) return Text();
    return text.substr(static_cast<std::size_t>(pos - 1));
}

Text TextLeft(const Text& text, Pos count) {
    if (count < 0) RaiseRangeError();
    return text.substr(0, static_cast<std::size_t>(count));
}

}  // namespace brhtml
