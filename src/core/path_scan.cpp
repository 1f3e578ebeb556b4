#include "core/path_scan.h"

#include <utility>

#include "core/unicode.h"

namespace brhtml {

namespace {

bool IsFolderSeparator(char c) { return c == '\\' || c == ':'; }

// Index of the last single-byte character for which isWanted holds, or npos.
template <class Pred>
std::size_t LastCharacter(const Text& path, const LeadByteSet& leadBytes, Pred isWanted) {
    RequireTextSize(path);
    std::size_t last = Text::npos;
    for (std::size_t i = 0, length; i < path.size(); i += length) {
        length = CharacterLength(path, i, leadBytes);
        if (length == 1 && isWanted(path[i])) last = i;
    }
    return last;
}

// Whether the character that ends just before index end is a single byte
// for which isWanted holds.
template <class Pred>
bool CharacterBeforeIs(const Text& path, std::size_t end, const LeadByteSet& leadBytes, Pred isWanted) {
    std::size_t start = Text::npos;
    for (std::size_t i = 0; i < end; i += CharacterLength(path, i, leadBytes)) start = i;
    return start != Text::npos && start + 1 == end && isWanted(path[start]);
}

// The UTF-16 code units of a name in its form: one per character of an
// ANSI code page, whose double-byte characters all lie in the BMP; those
// of the UTF-16 form of a UTF-8 name.
std::size_t Utf16UnitsOf(const FilePath& name, const LeadByteSet& ansiLeadBytes) {
    if (name.IsUnicode()) return Utf16Length(name.Bytes);
    const LeadByteSet& leadBytes = name.LeadBytes(ansiLeadBytes);
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.Bytes.size(); i += CharacterLength(name.Bytes, i, leadBytes)) ++count;
    return count;
}

}  // namespace

FilePath NamePart(const FilePath& path, const LeadByteSet& ansiLeadBytes) {
    const Text& bytes = path.Bytes;
    const std::size_t last = LastCharacter(bytes, path.LeadBytes(ansiLeadBytes), IsFolderSeparator);
    return last == Text::npos ? path : path.WithBytes(bytes.substr(last + 1));
}

FilePath HtmlPathFor(const FilePath& path, const LeadByteSet& ansiLeadBytes) {
    const Text& bytes = path.Bytes;
    const std::size_t last =
        LastCharacter(bytes, path.LeadBytes(ansiLeadBytes), [](char c) { return c == '.' || IsFolderSeparator(c); });
    const bool extension = last != Text::npos && bytes[last] == '.';
    return path.WithBytes((extension ? bytes.substr(0, last) : bytes) + ".html");
}

FilePath DialogFolderOf(const FilePath& path, const LeadByteSet& ansiLeadBytes) {
    const LeadByteSet& leadBytes = path.LeadBytes(ansiLeadBytes);
    const std::size_t last = LastCharacter(path.Bytes, leadBytes, IsFolderSeparator);
    if (last == Text::npos) return path.WithBytes(Text());
    Text folder = path.Bytes.substr(0, last + 1);
    // A drive root (C:\) and a leading backslash or two keep their backslash.
    if (folder.back() == '\\' && last > 0 && !CharacterBeforeIs(folder, last, leadBytes, IsFolderSeparator))
        folder.pop_back();
    return path.WithBytes(std::move(folder));
}

FilePath TemporaryPathBeside(const FilePath& path, std::uint32_t number, const LeadByteSet& ansiLeadBytes) {
    const FilePath ownName = NamePart(path, ansiLeadBytes);
    const std::size_t units = Utf16UnitsOf(ownName, ansiLeadBytes);
    const std::size_t length = units < 1 ? 1 : units > 9 ? 9 : units;
    Text name = length == 1 ? "" : "~";
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t shift = 4 * (length - name.size()); shift > 0; shift -= 4)
        name += Digits[(number >> (shift - 4)) & 0xF];
    return path.WithBytes(path.Bytes.substr(0, path.Bytes.size() - ownName.Bytes.size()) + name);
}

}  // namespace brhtml
