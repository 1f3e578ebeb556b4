// Throughput of the br_conv operations on 64 MiB texts, beside the least any
// operation that returns a new text must do: allocate the result and copy the
// input into it. Every figure is input bytes per second.

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <time.h>

#include <cstring>
#include <map>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/conversion.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/decoded_compare.h"
#include "core/unicode.h"
#include "corpus.h"
#include "cp932_table.h"

namespace brhtml::bench {
namespace {

constexpr std::size_t CorpusSize = std::size_t{64} << 20;

// A code page 932 text as UTF-8; a double-byte character cut by the text's
// end is dropped.
Text Cp932ToUtf8(const Text& text) {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    Text out(text.size() * 3 / 2 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    // Stops at a character cut by the end (EINVAL), which is dropped.
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (inLeft > 2) throw std::runtime_error("CP932 conversion stopped early");
    out.resize(out.size() - outLeft);
    return out;
}

// Utf8 and Utf16: the prose in UTF-8, and in UTF-16 little-endian. Sparse:
// the prose with a URL every ~2 KiB, in the ANSI code page and in UTF-8.
enum class Variant { Prose, NoSpecials, Urls, Utf8, Utf16, Sparse, SparseUtf8 };

// Built once per language and variant, on first use.
const Text& Corpus(Language lang, Variant variant) {
    static std::map<std::pair<Language, Variant>, Text> built;
    auto [it, fresh] = built.try_emplace({lang, variant});
    if (!fresh) return it->second;
    const Variant ansi = variant == Variant::Utf8 || variant == Variant::Utf16 ? Variant::Prose : Variant::Sparse;
    if (variant == Variant::Utf8 || variant == Variant::SparseUtf8) {
        it->second = lang == Language::English ? Corpus(lang, ansi) : Cp932ToUtf8(Corpus(lang, ansi));
    } else if (variant == Variant::Utf16) {
        const std::u16string units = Wtf8ToUtf16(Corpus(lang, Variant::Utf8));
        it->second.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    } else {
        CorpusOptions options;
        options.Lang = lang;
        options.Size = CorpusSize;
        options.SpecialChars = variant != Variant::NoSpecials;
        options.UrlEvery = variant == Variant::Urls ? 200 : variant == Variant::Sparse ? 2048 : 0;
        it->second = MakeCorpus(options);
    }
    return it->second;
}

const LeadByteSet Cp932 = LeadByteSet::Cp932();

template <class Operation>
void Run(benchmark::State& state, const Text& input, Operation operation) {
    for (auto _ : state) {
        auto result = operation(input);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The least an operation that returns a new text does: a new buffer of the
// input's size with the input copied into it.
std::unique_ptr<char[]> CopyFresh(const Text& input) {
    std::unique_ptr<char[]> copy(new char[input.size()]);
    std::memcpy(copy.get(), input.data(), input.size());
    return copy;
}

// As Run, and after each turn of the operation, with the timing paused, the
// memcpy baseline on the same input: the counter memcpy_pct is the
// operation's throughput as a percentage of the baseline's, taken in turns,
// so that it holds while the speed of a shared machine drifts. Each side's
// time includes freeing its result.
template <class Operation>
void RunBesideMemcpy(benchmark::State& state, const Text& input, Operation operation) {
    double operationSeconds = 0;
    double memcpySeconds = 0;
    // The seconds one result takes to make and to free.
    const auto seconds = [&input](auto make) {
        const double start = Now();
        {
            auto result = make(input);
            benchmark::DoNotOptimize(result);
            benchmark::ClobberMemory();
        }
        return Now() - start;
    };
    for (auto _ : state) {
        operationSeconds += seconds(operation);
        state.PauseTiming();
        memcpySeconds += seconds(CopyFresh);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
    state.counters["memcpy_pct"] = 100.0 * memcpySeconds / operationSeconds;
}

void Register(const std::string& name, Language lang, Variant variant, void (*body)(benchmark::State&, const Text&)) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { body(state, Corpus(lang, variant)); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void Memcpy(benchmark::State& state, const Text& input) { Run(state, input, CopyFresh); }

void HasSpecial(benchmark::State& state, const Text& input) {
    Run(state, input, [](const Text& in) { return br_conv::HasSpecialChars(in); });
}

// Into new memory, as the clipboard's text is converted where the system
// holds it.
void EscapeAndLineBreaks(benchmark::State& state, const Text& input) {
    Run(state, input,
        [](const Text& in) { return br_conv::EscapeAndConvertLineBreaks(in, std::pmr::new_delete_resource()); });
}

void LineBreaks(benchmark::State& state, const Text& input) {
    Run(state, input, [](const Text& in) { return br_conv::ConvertLineBreaks(in, std::pmr::new_delete_resource()); });
}

void LinkAnsweringNo(benchmark::State& state, const Text& input) {
    std::int64_t questions = 0;
    const br_conv::AskAboutUrl no = [&](const Text&) {
        ++questions;
        return false;
    };
    // The modes move their text in; the copy that stands for it is made
    // outside the timing.
    for (auto _ : state) {
        state.PauseTiming();
        Text text = input;
        state.ResumeTiming();
        auto result = br_conv::LinkUrls(std::move(text), Cp932, no);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
        state.PauseTiming();
        result = Text();  // freed outside the timing, as the moved-in copy would be
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
    state.counters["questions"] =
        benchmark::Counter(static_cast<double>(questions) / static_cast<double>(state.iterations()));
}

void Utf8Test(benchmark::State& state, const Text& input) {
    Run(state, input, [](const Text& in) { return IsUtf8(in); });
}

// The clipboard's Unicode text into the form the operations work on, and back.
void ToWtf8(benchmark::State& state, const Text& input) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(input.data()), input.size() / 2);
    Run(state, input, [&](const Text&) { return Utf16ToWtf8(units); });
}

void FromWtf8(benchmark::State& state, const Text& input) {
    Run(state, input, [](const Text& in) { return Wtf8ToUtf16(in); });
}

void Utf16File(benchmark::State& state, const Text& input) {
    Run(state, input, [](const Text& in) { return Utf16FileToUtf8(in, false); });
}

// Answers the conversion's questions as a user who wants the escaping (the
// first question, as every pipeline text holds a special character) and
// answers every URL question alike; counts the URL questions.
class Answers final : public Prompts {
public:
    explicit Answers(bool urls) : urls_(urls) {}
    bool AskYesNo(const UserText&) override { return questions_++ == 0 || urls_; }
    void Inform(const UserText&) override {}
    std::int64_t UrlQuestions() const { return questions_ - 1; }

private:
    bool urls_;
    std::int64_t questions_ = 0;
};

// Fresh memory for each result, as the clipboard's global memory is.
std::pmr::memory_resource* const ClipboardMemory = std::pmr::new_delete_resource();

// The clipboard route of an ANSI text (code page 932's lead bytes) and of a
// UTF-8 one (no lead bytes): the text read where the system holds it (the
// input itself) and converted into new memory, the escaping answered Yes,
// every URL Yes or every one No.
template <bool Yes>
void PipelineClipboard(benchmark::State& state, const Text& input, const LeadByteSet& leadBytes) {
    RunBesideMemcpy(state, input, [&](const Text& in) {
        Answers answers(Yes);
        return ConvertText(std::string_view(in), answers, ClipboardSpecialCharsQuestion, leadBytes, ClipboardMemory);
    });
}

template <bool Yes>
void PipelineAnsi(benchmark::State& state, const Text& input) {
    PipelineClipboard<Yes>(state, input, Cp932);
}

template <bool Yes>
void PipelineUtf8(benchmark::State& state, const Text& input) {
    PipelineClipboard<Yes>(state, input, LeadByteSet());
}

// File mode: the text converted in the buffer the file was read into, which
// has room to convert (CapacityToConvert). The read itself, the system's
// copy of the file into that buffer, is made with the timing paused: it is
// the same for any program that reads the file, and beside the copy it would
// count one copy twice. Each side's time includes freeing its result.
template <bool Yes>
void PipelineFile(benchmark::State& state, const Text& input) {
    double operationSeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EncodedText text;
        text.Bytes.reserve(br_conv::CapacityToConvert(input.size()));
        text.Bytes.assign(input);
        state.ResumeTiming();
        double start = Now();
        {
            Answers answers(Yes);
            ConvertText(text, answers, FileSpecialCharsQuestion, Cp932);
            benchmark::DoNotOptimize(text.Bytes.data());
            benchmark::ClobberMemory();
            text = EncodedText();
        }
        operationSeconds += Now() - start;
        state.PauseTiming();
        start = Now();
        {
            auto copy = CopyFresh(input);
            benchmark::DoNotOptimize(copy);
            benchmark::ClobberMemory();
        }
        memcpySeconds += Now() - start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
    state.counters["memcpy_pct"] = 100.0 * memcpySeconds / operationSeconds;
}

// The clipboard as a Unicode writer leaves it on a system with code page
// 932 when its text holds one character that code page lacks:
// CF_UNICODETEXT (the prose, a URL every ~2 KiB, and a snowman, U+2603,
// after the first line that ends past its middle) and the CF_TEXT the
// system derived, with "?" for it. The comparison reads the text in parts at
// once, one of which begins right at the snowman: telling the two apart
// takes every part before it read whole, each by its own thread, as for a
// difference anywhere.
struct UnicodeClipboard {
    Text Units;  // UTF-16 little-endian
    Text Ansi;
};

const UnicodeClipboard& ClipboardOf(Language lang) {
    static std::map<Language, UnicodeClipboard> built;
    auto [it, fresh] = built.try_emplace(lang);
    if (fresh) {
        const Text& ansi = Corpus(lang, Variant::Sparse);
        const std::size_t middle = ansi.find('\n', ansi.size() / 2) + 1;
        const auto unitsOf = [lang](const Text& part) {
            return Wtf8ToUtf16(lang == Language::English ? part : Cp932ToUtf8(part));
        };
        const std::u16string units = unitsOf(ansi.substr(0, middle)) + u'\x2603' + unitsOf(ansi.substr(middle));
        it->second.Units.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
        it->second.Ansi = ansi.substr(0, middle) + "?" + ansi.substr(middle);
    }
    return it->second;
}

const Cp932Table& Cp932Decoder() {
    static const Cp932Table table;
    return table;
}

// The Unicode clipboard route whole: the ANSI text compared with the
// Unicode text piece by piece, as the system's converter decodes it (a table
// lookup a character), then the Unicode text converted where the system
// holds it into new memory, the UTF-16 text the clipboard is handed.
template <bool Yes>
void PipelineUnicodeClipboard(benchmark::State& state, Language lang) {
    const UnicodeClipboard& clipboard = ClipboardOf(lang);
    const std::u16string_view units(reinterpret_cast<const char16_t*>(clipboard.Units.data()),
                                    clipboard.Units.size() / 2);
    const Cp932Table& table = Cp932Decoder();
    const DecodePiece decode = [&table](std::string_view piece, char16_t* out) { return table.Decode(piece, out); };
    RunBesideMemcpy(state, clipboard.Units, [&](const Text&) {
        if (DecodesTo(clipboard.Ansi, units, table.LeadBytes(), decode))
            throw std::logic_error("the ANSI text holds the snowman");
        Answers answers(Yes);
        return ConvertText(units, answers, ClipboardSpecialCharsQuestion, ClipboardMemory);
    });
}

// LinkUrls on the first state.range(0) MiB of the text with URLs: the same
// throughput at every size shows the work is linear in the text.
void LinkScaling(benchmark::State& state) {
    static std::map<std::int64_t, Text> prefixes;
    const std::int64_t mib = state.range(0);
    auto [it, fresh] = prefixes.try_emplace(mib);
    if (fresh) it->second = Corpus(Language::English, Variant::Urls).substr(0, static_cast<std::size_t>(mib) << 20);
    LinkAnsweringNo(state, it->second);
}

}  // namespace
}  // namespace brhtml::bench

int main(int argc, char** argv) {
    using namespace brhtml::bench;
    for (auto [lang, label] : {std::pair{Language::English, "english"}, {Language::Japanese, "japanese"}}) {
        const std::string suffix = std::string("/") + label;
        Register("memcpy_fresh" + suffix, lang, Variant::Prose, Memcpy);
        // A text without special characters: the whole text is scanned.
        Register("HasSpecialChars_none" + suffix, lang, Variant::NoSpecials, HasSpecial);
        Register("EscapeAndConvertLineBreaks" + suffix, lang, Variant::Prose, EscapeAndLineBreaks);
        Register("ConvertLineBreaks" + suffix, lang, Variant::Prose, LineBreaks);
        Register("LinkUrls_no_url" + suffix, lang, Variant::Prose, LinkAnsweringNo);
        Register("LinkUrls_url_every_200_no" + suffix, lang, Variant::Urls, LinkAnsweringNo);
        // A UTF-8 text: the whole text is checked.
        Register("IsUtf8_utf8" + suffix, lang, Variant::Utf8, Utf8Test);
        Register("Utf16ToWtf8" + suffix, lang, Variant::Utf16, ToWtf8);
        Register("Wtf8ToUtf16" + suffix, lang, Variant::Utf8, FromWtf8);
        Register("Utf16FileToUtf8" + suffix, lang, Variant::Utf16, Utf16File);
        // The pipeline, a URL every ~2 KiB, each beside its own memcpy
        // baseline (memcpy_pct).
        Register("pipeline_yes_ansi" + suffix, lang, Variant::Sparse, PipelineAnsi<true>);
        Register("pipeline_no_ansi" + suffix, lang, Variant::Sparse, PipelineAnsi<false>);
        Register("pipeline_yes_utf8" + suffix, lang, Variant::SparseUtf8, PipelineUtf8<true>);
        Register("pipeline_no_utf8" + suffix, lang, Variant::SparseUtf8, PipelineUtf8<false>);
        Register("pipeline_yes_file" + suffix, lang, Variant::Sparse, PipelineFile<true>);
        Register("pipeline_no_file" + suffix, lang, Variant::Sparse, PipelineFile<false>);
        using UnicodeBody = void (*)(benchmark::State&, Language);
        for (auto [answer, body] : {std::pair<const char*, UnicodeBody>{"yes", PipelineUnicodeClipboard<true>},
                                    {"no", PipelineUnicodeClipboard<false>}}) {
            benchmark::RegisterBenchmark(("pipeline_" + std::string(answer) + "_unicode_clipboard" + suffix).c_str(),
                                         [=](benchmark::State& state) { body(state, lang); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("LinkUrls_url_every_200_no_by_size_mib/english", LinkScaling)
        ->Arg(1)
        ->Arg(4)
        ->Arg(16)
        ->Arg(64)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
