#include "core/path_scan.h"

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
std::size_t Utf16UnitsOf(const Text& name, TextForm form, const LeadByteSet& leadBytes) {
    if (form == TextForm::Utf8) return Utf16Length(name);
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size(); i += CharacterLength(name, i, leadBytes)) ++count;
    return count;
}

}  // namespace

Text NamePart(const Text& path, const LeadByteSet& leadBytes) {
    const std::size_t last = LastCharacter(path, leadBytes, IsFolderSeparator);
    return last == Text::npos ? path : path.substr(last + 1);
}

Text HtmlPathFor(const Text& path, const LeadByteSet& leadBytes) {
    const std::size_t last =
        LastCharacter(path, leadBytes, [](char c) { return c == '.' || IsFolderSeparator(c); });
    const bool extension = last != Text::npos && path[last] == '.';
    return (extension ? path.substr(0, last) : path) + ".html";
}

Text DialogFolderOf(const Text& path, const LeadByteSet& leadBytes) {
    const std::size_t last = LastCharacter(path, leadBytes, IsFolderSeparator);
    if (last == Text::npos) return Text();
    Text folder = path.substr(0, last + 1);
    // A drive root (C:\) and a leading backslash or two keep their backslash.
    if (folder.back() == '\\' && last > 0 && !CharacterBeforeIs(folder, last, leadBytes, IsFolderSeparator))
        folder.pop_back();
    return folder;
}

Text TemporaryPathBeside(const FilePath& path, std::uint32_t number, const LeadByteSet& ansiLeadBytes) {
    const LeadByteSet& leadBytes = LeadBytesFor(path.Form, ansiLeadBytes);
    const Text ownName = NamePart(path.Bytes, leadBytes);
    const std::size_t units = Utf16UnitsOf(ownName, path.Form, leadBytes);
    const std::size_t length = units < 1 ? 1 : units > 9 ? 9 : units;
    Text name = length == 1 ? "" : "~";
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t shift = 4 * (length - name.size()); shift > 0; shift -= 4)
        name += Digits[(number >> (shift - 4)) & 0xF];
    return path.Bytes.substr(0, path.Bytes.size() - ownName.size()) + name;
}


}  // namespace brhtml
