// The replacing engine: escaping and line breaks, each in one pass over
// the text, into a new text sized once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

#include "core/br_conv.h"
#include "core/br_conv_engine.h"
#include "core/byte_scan.h"

namespace brhtml::br_conv {

namespace {

using namespace detail;

// The text with every unit of the table replaced, in a new text allocated
// once, with the allocator, at the size counted first.
template <class String, std::size_t N>
String ReplaceEach(ViewOf<CharOf<String>> text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                   std::size_t steps, const typename String::allocator_type& allocator = {}) {
    CheckedSize checked{text};
    checked.Require(0);
    const std::size_t size = CountReplaced<CharOf<String>>(text, checked, table, steps).Size;
    return WrittenOnce<String>(size, allocator, [&](CharOf<String>* out) {
        byte_scan::WriteReplaced(table, text.data(), text.data() + text.size(), out);
    });
}

template <class Char>
bool HoldsSpecialChar(ViewOf<Char> text) {
    const Char* const end = text.data() + text.size();
    return byte_scan::FindAny(SpecialCharReplacer<Char>.Bytes(), text.data(), end) != end;
}

}  // namespace

bool HasSpecialChars(std::string_view text) { return HoldsSpecialChar<char>(text); }

bool HasSpecialChars(std::u16string_view units) {
    CheckedSize checked(units);
    checked.Require(0);
    return HoldsSpecialChar(units);
}

std::pmr::string ConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::string>(text, LineBreakReplacer<char>, LineBreaks.size(), memory);
}

std::pmr::string EscapeAndConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::string>(text, SpecialCharOrLineBreakReplacer<char>, Entities.size(), memory);
}

}  // namespace brhtml::br_conv
