// The replacing engine: escaping and line breaks, each in one pass over
// the text, in a new text sized once or in the text's own memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>

#include "core/br_conv.h"
#include "core/br_conv_engine.h"
#include "core/byte_scan.h"

namespace brhtml::br_conv {

namespace {

using namespace detail;

// The text with every unit of the table replaced, in a new text of the
// size counted before, allocated once with the allocator and written once.
template <class String, std::size_t N>
String WriteReplacedCopy(ViewOf<CharOf<String>> text, std::size_t size,
                         const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                         const typename String::allocator_type& allocator) {
    return WrittenOnce<String>(size, allocator, [&](CharOf<String>* out) {
        byte_scan::WriteReplaced(table, text.data(), text.data() + text.size(), out);
    });
}

// The text with every unit of the table replaced, in a new text allocated
// once, with the allocator, at the size counted first.
template <class String, std::size_t N>
String ReplaceEach(ViewOf<CharOf<String>> text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                   std::size_t steps, const typename String::allocator_type& allocator = {}) {
    CheckedSize checked{text};
    checked.Require(0);
    const std::size_t size = CountReplaced<CharOf<String>>(text, checked, table, steps).Size;
    return WriteReplacedCopy<String>(text, size, table, allocator);
}

// The same in the text's own memory when its capacity holds the room the
// conversion needs: the text's size, the units the replacements add and
// WriteRoom, which keeps the writer WriteRoom units behind the reader.
// Otherwise in a new text, as above.
template <class String, std::size_t N>
String ReplaceEachInPlace(String&& text, const byte_scan::ReplaceTable<N, CharOf<String>>& table,
                          std::size_t steps = N) {
    using Char = CharOf<String>;
    CheckedSize checked{ViewOf<Char>(text)};
    checked.Require(0);
    const ReplacedSize counted = CountReplaced<Char>(text, checked, table, steps);
    const std::size_t room = counted.Room + byte_scan::WriteRoom;
    if (room > text.capacity()) return WriteReplacedCopy<String>(text, counted.Size, table, text.get_allocator());
    ConvertAtEnd(text, room, [&](ViewOf<Char> moved, Char* out) {
        byte_scan::WriteReplaced(table, moved.data(), moved.data() + moved.size(), out);
        return counted.Size;
    });
    return std::move(text);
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

std::pmr::u16string ConvertLineBreaks(std::u16string_view units, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::u16string>(units, LineBreakReplacer<char16_t>, LineBreaks.size(), memory);
}

Text ConvertLineBreaks(Text&& text) { return ReplaceEachInPlace(std::move(text), LineBreakReplacer<char>); }

std::u16string ConvertLineBreaks(std::u16string&& text) {
    return ReplaceEachInPlace(std::move(text), LineBreakReplacer<char16_t>);
}

std::pmr::string EscapeAndConvertLineBreaks(std::string_view text, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::string>(text, SpecialCharOrLineBreakReplacer<char>, Entities.size(), memory);
}

std::pmr::u16string EscapeAndConvertLineBreaks(std::u16string_view units, std::pmr::memory_resource* memory) {
    return ReplaceEach<std::pmr::u16string>(units, SpecialCharOrLineBreakReplacer<char16_t>, Entities.size(), memory);
}

Text EscapeAndConvertLineBreaks(Text&& text) {
    return ReplaceEachInPlace(std::move(text), SpecialCharOrLineBreakReplacer<char>, Entities.size());
}

std::u16string EscapeAndConvertLineBreaks(std::u16string&& text) {
    return ReplaceEachInPlace(std::move(text), SpecialCharOrLineBreakReplacer<char16_t>, Entities.size());
}

}  // namespace brhtml::br_conv
