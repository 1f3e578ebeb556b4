// The hot operations once each on a fixed 1 MiB text, for counting their
// instructions under callgrind (tools/instructions): the counts are zeroed
// before each operation and dumped under its name after it, with those of
// every thread it starts (a new thread starts with collection off, so
// collection stays on throughout instead of being switched on around each
// operation; what runs between two operations is zeroed). Run natively it
// prints the names and the input sizes, and checks nothing. Instruction
// counts measure the work, not the time: they are the same on every run of
// the same build.

#include <valgrind/callgrind.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/decoded_compare.h"
#include "core/unicode.h"
#include "corpus.h"
#include "cp932_table.h"

namespace brhtml::bench {
namespace {

constexpr std::size_t TextSize = std::size_t{1} << 20;

Text MakeText(Language lang, bool specials, std::size_t urlEvery) {
    CorpusOptions options;
    options.Lang = lang;
    options.Size = TextSize;
    options.SpecialChars = specials;
    options.UrlEvery = urlEvery;
    return MakeCorpus(options);
}

// Answers as the benchmarks' user: Yes to the escaping, every URL alike.
class Answers final : public Prompts {
public:
    explicit Answers(bool urls) : urls_(urls) {}
    bool AskYesNo(const UserText&) override { return questions_++ == 0 || urls_; }
    void Inform(const UserText&) override {}

private:
    bool urls_;
    int questions_ = 0;
};

struct Operation {
    std::string Name;
    std::size_t InputBytes;
    std::function<void()> Run;
    std::function<void()> Prepare = [] {};  // not counted
};

volatile std::size_t sink;

// Read, so the result is made; printed nowhere.
template <class Result>
void Keep(const Result& result) {
    sink = sink + result.size();
}

void Keep(bool result) { sink = sink + result; }

// The inputs of one language, made once and kept for the whole run.
struct Inputs {
    Text Prose, Plain, Urls, Sparse, Utf8;
    std::u16string Units;
    Text FileText;  // the file mode's text as read, made again before each run
};

std::vector<Operation> Operations() {
    std::vector<Operation> operations;
    static const Cp932Table table;
    static std::deque<Inputs> inputs;
    for (const auto& [lang, label] : {std::pair{Language::English, "english"}, {Language::Japanese, "japanese"}}) {
        const std::string suffix = std::string("/") + label;
        Inputs& in = inputs.emplace_back();
        in.Prose = MakeText(lang, true, 0);
        in.Plain = MakeText(lang, false, 0);
        in.Urls = MakeText(lang, true, 200);
        in.Sparse = MakeText(lang, true, 2048);
        in.Units.resize(in.Sparse.size());
        in.Units.resize(table.Decode(in.Sparse, in.Units.data()));
        in.Utf8 = Utf16ToWtf8(in.Units);
        const Text& prose = in.Prose;
        const Text& plain = in.Plain;
        const Text& urls = in.Urls;
        const Text& sparse = in.Sparse;
        const std::u16string& units = in.Units;
        const Text& utf8 = in.Utf8;
        const LeadByteSet cp932 = LeadByteSet::Cp932();
        std::pmr::memory_resource* const memory = std::pmr::new_delete_resource();
        const auto add = [&](
                             const std::string& name, std::size_t bytes, std::function<void()> run,
                             std::function<void()> prepare = [] {}) {
            operations.push_back({name + suffix, bytes, std::move(run), std::move(prepare)});
        };
        add("HasSpecialChars_none", plain.size(), [&] { Keep(br_conv::HasSpecialChars(plain)); });
        add("ConvertLineBreaks", prose.size(), [&, memory] { Keep(br_conv::ConvertLineBreaks(prose, memory)); });
        add("EscapeAndConvertLineBreaks", prose.size(),
            [&, memory] { Keep(br_conv::EscapeAndConvertLineBreaks(prose, memory)); });
        add(
            "LinkUrls_url_every_200_no", urls.size(),
            [&, cp932] { Keep(br_conv::LinkUrls(std::move(in.FileText), cp932, [](const Text&) { return false; })); },
            [&] { in.FileText = urls; });
        add("IsUtf8_utf8", utf8.size(), [&] { Keep(IsUtf8(utf8)); });
        add("Utf16ToWtf8", units.size() * 2, [&] { Keep(Utf16ToWtf8(units)); });
        add("Wtf8ToUtf16", utf8.size(), [&] { Keep(Wtf8ToUtf16(utf8)); });
        for (const bool yes : {true, false}) {
            const std::string answer = yes ? "yes" : "no";
            add("pipeline_" + answer + "_ansi", sparse.size(), [&, yes, cp932, memory] {
                Answers answers(yes);
                Keep(ConvertText(std::string_view(sparse), answers, ClipboardSpecialCharsQuestion, cp932, memory));
            });
            // Converted in the buffer it was read into, which has room.
            add(
                "pipeline_" + answer + "_file", sparse.size(),
                [&, yes, cp932] {
                    EncodedText text(std::move(in.FileText));
                    Answers answers(yes);
                    ConvertText(text, answers, FileSpecialCharsQuestion, cp932);
                    Keep(text.Bytes);
                },
                [&] {
                    in.FileText.clear();
                    in.FileText.reserve(br_conv::CapacityToConvert(sparse.size()));
                    in.FileText.assign(sparse);
                });
            add("pipeline_" + answer + "_unicode_conversion", units.size() * 2, [&, yes, memory] {
                Answers answers(yes);
                Keep(ConvertText(std::u16string_view(units), answers, ClipboardSpecialCharsQuestion, memory));
            });
        }
        // The comparison of the Unicode clipboard route, with the table
        // lookup that stands in for the system's converter.
        add("DecodesTo", sparse.size(), [&] {
            const DecodePiece decode = [&](std::string_view piece, char16_t* out) { return table.Decode(piece, out); };
            if (!DecodesTo(sparse, units, table.LeadBytes(), decode)) throw std::logic_error("the texts differ");
        });
    }
    return operations;
}

}  // namespace
}  // namespace brhtml::bench

int main() {
    using namespace brhtml::bench;
    const std::vector<Operation> operations = Operations();
    for (const Operation& operation : operations) {
        operation.Prepare();
        CALLGRIND_ZERO_STATS;
        operation.Run();
        CALLGRIND_DUMP_STATS_AT(operation.Name.c_str());
        std::printf("%s %zu\n", operation.Name.c_str(), operation.InputBytes);
    }
    return 0;
}
