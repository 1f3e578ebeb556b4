// The path scans on any path and lead-byte set, against a literal reference
// that splits the path into characters first: a scan that took the second
// byte of a double-byte character (0x5C in ソ) for a backslash differs.

#include "core/path_scan.h"
#include "lead_bytes_from.h"
#include "reference.h"

using namespace brhtml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const LeadByteSet lead = fuzz::LeadBytesFrom(input);
    const std::size_t maxBytes = input.Byte();
    const std::uint32_t number = input.Byte();
    const Text path = input.Rest();

    BRHTML_FUZZ_CHECK(HtmlPathFor(path, lead).Bytes == reference::RefHtmlPathFor(path, lead));
    const Text name = NamePart(path, lead).Bytes;
    BRHTML_FUZZ_CHECK(name == reference::RefNamePart(path, lead));
    BRHTML_FUZZ_CHECK(DialogFolderOf(path, lead).Bytes == reference::RefDialogFolderOf(path, lead));
    BRHTML_FUZZ_CHECK(CutAtCharacter(path, maxBytes, lead) == reference::RefCutAtCharacter(path, maxBytes, lead));

    // The temporary file goes in the same folder, under a name as long as
    // the path's own in UTF-16 units (at least one, at most nine): in the
    // ANSI code page one a character.
    const Text temporary = TemporaryPathBeside(path, number, lead).Bytes;
    const Text folder = path.substr(0, path.size() - name.size());
    BRHTML_FUZZ_CHECK(temporary.starts_with(folder));
    const std::size_t characters = reference::RefCharacters(name, lead).size();
    BRHTML_FUZZ_CHECK(temporary.size() - folder.size() == std::clamp<std::size_t>(characters, 1, 9));
    // In UTF-8, stepped without lead bytes whatever the ANSI code page's
    // are, those of its UTF-16 form, where it is well-formed.
    const FilePath utf8Path(path, TextForm::Utf8);
    const Text utf8Name = NamePart(utf8Path, lead).Bytes;
    BRHTML_FUZZ_CHECK(utf8Name == reference::RefNamePart(path, LeadByteSet()));
    if (const auto units = reference::RefStrictUtf8(utf8Name)) {
        const Text utf8Temporary = TemporaryPathBeside(utf8Path, number, lead).Bytes;
        const Text utf8Folder = path.substr(0, path.size() - utf8Name.size());
        BRHTML_FUZZ_CHECK(utf8Temporary.starts_with(utf8Folder));
        BRHTML_FUZZ_CHECK(utf8Temporary.size() - utf8Folder.size() == std::clamp<std::size_t>(units->size(), 1, 9));
    }
    return 0;
}
