/*
 * Cuts texts by 1-based position or by count.
 */
#include "core/text.h"

namespace brhtml {

Text TextFrom(const Text& text, Pos pos) {
    if (pos < 1) RaiseRangeError();
    // substr would throw std::out_of_range for a start past the end.
    if (pos > Length(text)) return Text();
    return text.substr(static_cast<std::size_t>(pos - 1));
}

Text TextLeft(const Text& text, Pos count) {
    if (count < 0) RaiseRangeError();
    return text.substr(0, static_cast<std::size_t>(count));
}

}  // namespace brhtml
