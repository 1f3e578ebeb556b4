// The whole clipboard run under Wine: brhtml.exe without an argument on a
// 64 MiB text (English prose in the ANSI code page, no special character and
// no URL, so that the line-break question is its only one), against
// clipboard_baseline.exe, which reads CF_TEXT, asks the same question,
// converts the line breaks in one pass into new clipboard memory and writes
// that back, through the same automation. Then a three-byte text beside a
// 300 MiB registered format, against the text alone: what a format the run
// never reads costs it.
// Each run's clipboard is put before the program starts and checked after
// it ends, outside the time taken. Prints the medians of the runs, taken in
// turn so that a shared machine's drift falls on all alike, and the ratios.
// Other builds of brhtml.exe named as arguments (an earlier commit's, say)
// join the 64 MiB rotation and are printed alike.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/messages.h"
#include "corpus.h"
#include "harness.h"

namespace {

using namespace brhtml::e2e;

constexpr std::size_t TextSize = std::size_t{64} << 20;
constexpr std::size_t LargeFormatSize = std::size_t{300} << 20;
constexpr int Runs = 5;

[[noreturn]] void Fail(const std::string& what) {
    std::printf("%s\n", what.c_str());
    std::exit(1);
}

// The text with each line feed as "<br>\r\n" and no carriage return: what
// both programs must leave.
std::string Converted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n')
            out += "<br>\r\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// One run on the clipboard content, the line-break question answered Yes;
// the clipboard's text afterwards must be expected.
RunResult RunOn(const std::string& exe, const std::vector<ClipFormat>& content, const std::string& expected) {
    if (!PutClipboard(content)) Fail("could not put the content on the clipboard");
    const RunResult run = RunExe(exe, "", Script({IDYES}), "", 120000);
    std::string faults = RunFaults(run, 0);
    if (run.Boxes.size() != 1 || run.Boxes[0].Text != brhtml::LineBreakQuestion)
        faults += "the line-break question was not the only box\n";
    const std::optional<std::string> text = ClipboardData(CF_TEXT);
    if (!text || text->substr(0, text->find('\0')) != expected)
        faults += "the clipboard does not hold the converted text\n";
    if (!faults.empty()) Fail(exe + " failed:\n" + faults);
    return run;
}

struct Figures {
    double Seconds;
    double PeakMiB;
};

template <class T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Subject {
    std::string Exe;
    std::vector<ClipFormat> Content;
};

// The medians of Runs runs of each subject, the subjects taken in turn.
std::vector<Figures> Measure(const std::vector<Subject>& subjects, const std::string& expected) {
    std::vector<std::vector<double>> seconds(subjects.size()), memory(subjects.size());
    for (int i = 0; i < Runs; ++i) {
        for (std::size_t j = 0; j < subjects.size(); ++j) {
            const RunResult run = RunOn(subjects[j].Exe, subjects[j].Content, expected);
            seconds[j].push_back(run.Seconds);
            memory[j].push_back(static_cast<double>(run.PeakMemory) / 1048576.0);
        }
    }
    std::vector<Figures> medians;
    for (std::size_t j = 0; j < subjects.size(); ++j) medians.push_back({Median(seconds[j]), Median(memory[j])});
    return medians;
}

}  // namespace

int main(int argc, char** argv) {
    WaitForDesktop();
    const std::string brhtml = BrhtmlPath();
    const std::string baseline = TestPath("BRHTML_CLIPBOARD_BASELINE_EXE", "clipboard_baseline.exe");

    brhtml::bench::CorpusOptions options;
    options.Size = TextSize;
    options.SpecialChars = false;
    const std::string text = brhtml::bench::MakeCorpus(options);
    std::vector<Subject> subjects = {{baseline, {{CF_TEXT, text}}}, {brhtml, {{CF_TEXT, text}}}};
    for (int i = 1; i < argc; ++i) subjects.push_back({argv[i], {{CF_TEXT, text}}});
    const std::vector<Figures> large = Measure(subjects, Converted(text));
    std::printf("clipboard mode, 64 MiB English, medians of %d:\n", Runs);
    std::printf("  one-pass program, same steps:  %.2f s, peak memory %.0f MiB\n", large[0].Seconds, large[0].PeakMiB);
    for (std::size_t j = 1; j < subjects.size(); ++j)
        std::printf("  %s: %.2f s, peak memory %.0f MiB, %.2f x the one-pass program\n", subjects[j].Exe.c_str(),
                    large[j].Seconds, large[j].PeakMiB, large[j].Seconds / large[0].Seconds);

    const std::string shortText = "a\r\nb";
    const std::vector<ClipFormat> alone = {{CF_TEXT, shortText}};
    std::vector<ClipFormat> beside = alone;
    beside.push_back({RegisterClipboardFormatA("brhtml bench large format"), std::string(LargeFormatSize, 'x')});
    const std::vector<Figures> small = Measure({{brhtml, alone}, {brhtml, beside}}, Converted(shortText));
    std::printf("clipboard mode, a short text:    %.2f s, peak memory %.0f MiB\n", small[0].Seconds, small[0].PeakMiB);
    std::printf("  beside a 300 MiB format:       %.2f s, peak memory %.0f MiB\n", small[1].Seconds, small[1].PeakMiB);
    return 0;
}
