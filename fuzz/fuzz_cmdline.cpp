// Command-line splitting on any line.

#include <vector>

#include "core/cmdline.h"
#include "core/unicode.h"
#include "lead_bytes_from.h"

using namespace brhtml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const LeadByteSet lead = fuzz::LeadBytesFrom(input);
    // The line in memory of exactly its size, so reading past it is caught.
    const Text line = input.Rest();
    const std::vector<Text> items = SplitCommandLine(line, lead);

    for (const Text& item : items) BRHTML_FUZZ_CHECK(!item.empty());

    // Without lead bytes no item holds a double quote: quotes only open and
    // close stretches. (With them, a lead byte may take a quote along as the
    // second byte of its character.)
    for (const Text& item : SplitCommandLine(line, LeadByteSet())) BRHTML_FUZZ_CHECK(item.find('"') == Text::npos);

    // The program splits the Unicode command line in WTF-8, without lead
    // bytes (the input's bytes here taken as UTF-16 code units): no item
    // cuts a character's multi-byte form, so each comes back as code units
    // without a replacement character that the line did not hold.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2)
        units +=
            static_cast<char16_t>(static_cast<unsigned char>(line[i]) | static_cast<unsigned char>(line[i + 1]) << 8);
    const bool heldReplacement = units.find(u'\uFFFD') != std::u16string::npos;
    for (const Text& item : SplitCommandLine(Utf16ToWtf8(units), LeadByteSet()))
        BRHTML_FUZZ_CHECK(heldReplacement || Wtf8ToUtf16(item).find(u'\uFFFD') == std::u16string::npos);

    // Words of printable ASCII other than the quote, between blanks, come
    // back as those words.
    bool simple = !line.empty();
    for (char c : line) simple = simple && ((c >= 0x21 && c <= 0x7E && c != '"') || c == ' ');
    if (simple) {
        std::vector<Text> words;
        Text word;
        for (char c : line + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (!words.empty()) words.erase(words.begin());  // the program's name
        BRHTML_FUZZ_CHECK(items == words);
    }
    return 0;
}
