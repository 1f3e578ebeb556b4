// The path scans on any path and lead-byte set.

#include "core/path_scan.h"
#include "lead_bytes_from.h"

using namespace brhtml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const LeadByteSet lead = fuzz::LeadBytesFrom(input);
    const std::size_t maxBytes = input.Byte();
    const Text path = input.Rest();
    const std::vector<bool> starts = fuzz::CharacterStarts(path, lead);

    const Text output = HtmlPathFor(path, lead);
    BRHTML_FUZZ_CHECK(output.ends_with(".html"));
    // Only the extension changes: what stays is a prefix cut on a character.
    const Text kept = output.substr(0, output.size() - 5);
    BRHTML_FUZZ_CHECK(path.starts_with(kept) && starts[kept.size()]);

    // The name is a suffix that begins on a character; the folder a prefix
    // that ends on one (a dropped final backslash is a character of its own).
    const Text name = NamePart(path, lead);
    BRHTML_FUZZ_CHECK(path.ends_with(name) && starts[path.size() - name.size()]);
    const Text folder = DialogFolderOf(path, lead);
    BRHTML_FUZZ_CHECK(path.starts_with(folder) && starts[folder.size()]);
    BRHTML_FUZZ_CHECK(folder.empty() == (name == path));

    const Text cut = CutAtCharacter(path, maxBytes, lead);
    BRHTML_FUZZ_CHECK(cut.size() <= maxBytes && path.starts_with(cut) && starts[cut.size()]);
    BRHTML_FUZZ_CHECK(cut.size() + 2 > std::min(maxBytes, path.size()));  // no more than one character short
    return 0;
}
