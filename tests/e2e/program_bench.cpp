// The whole program on a large file: brhtml.exe in file mode under Wine on
// 64 MiB texts without URLs (English in the ANSI code page, Japanese in
// UTF-8, Japanese in UTF-16 LE with a byte-order mark, as Notepad's
// "Unicode" saves), every question answered by this program, against the
// same run on a one-line file that asks the same questions, which costs
// Wine's start and the boxes.
// Prints, as the median of the runs, the time each run took, the difference,
// and the peak memory of the whole program against the file's size, beside
// that of the one-line file (Wine's own), and what the file adds to that.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/messages.h"
#include "corpus.h"
#include "harness.h"

namespace {

using namespace brhtml::e2e;

constexpr std::size_t FileSize = std::size_t{64} << 20;
constexpr int Runs = 5;


// Yes to all, No to the title (known by its whole text, the program's own);
// the proposed name in the dialog.
const BoxHandler AnswerEverything =
    SavingAs("", [](const Box& box) { return box.Text == brhtml::TitleQuestion ? IDNO : IDYES; });

// One run that writes a new page: no run asks to overwrite.
RunResult RunOn(const std::string& path) {
    const std::string page = path.substr(0, path.rfind('.')) + ".html";
    DeleteFileA(page.c_str());
    RunResult run = RunBrhtml(" \"" + path + "\"", AnswerEverything);
    if (const std::string faults = RunFaults(run, 0); !faults.empty()) {
        std::printf("run on %s failed: %s\n", path.c_str(), faults.c_str());
        std::exit(1);
    }
    // A title question of other words would have been answered Yes.
    if (std::none_of(run.Boxes.begin(), run.Boxes.end(),
                     [](const Box& box) { return box.Text == brhtml::TitleQuestion; })) {
        std::printf("run on %s asked no title question of the program's own words\n", path.c_str());
        std::exit(1);
    }
    return run;
}

// The medians of the runs on one file, and the boxes each of them showed.
struct Figures {
    double Seconds = 0;
    std::size_t PeakMemory = 0;
    std::size_t Boxes = 0;
};

template <class T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of Runs runs on each file, the files taken in turn, so that a
// shared machine's drift in speed falls on all of them alike.
std::vector<Figures> Measure(const std::vector<std::string>& paths) {
    std::vector<std::vector<RunResult>> runs(paths.size());
    for (int i = 0; i < Runs; ++i)
        for (std::size_t j = 0; j < paths.size(); ++j) runs[j].push_back(RunOn(paths[j]));
    std::vector<Figures> medians;
    for (const std::vector<RunResult>& ofFile : runs) {
        std::vector<double> seconds;
        std::vector<std::size_t> memory;
        for (const RunResult& run : ofFile) {
            seconds.push_back(run.Seconds);
            memory.push_back(run.PeakMemory);
            // Every run of a file asks the same questions.
            if (run.Boxes.size() != ofFile.front().Boxes.size()) {
                std::printf("runs on one file showed %zu and %zu boxes\n", run.Boxes.size(),
                            ofFile.front().Boxes.size());
                std::exit(1);
            }
        }
        medians.push_back({Median(seconds), Median(memory), ofFile.front().Boxes.size()});
    }
    return medians;
}

// The Japanese prose (code page 932) as UTF-16, at least size bytes of it.
std::wstring WideProse(std::size_t size) {
    brhtml::bench::CorpusOptions options;
    options.Lang = brhtml::bench::Language::Japanese;
    options.Size = size;  // UTF-16 takes at least the bytes, UTF-8 about 1.5 times
    const std::string ansi = brhtml::bench::MakeCorpus(options);
    const int wideSize = MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), wideSize);
    return wide;
}

// The same as UTF-8 of at most size bytes, cut at a character: what Notepad
// saves today.
std::string Utf8Prose(std::size_t size) {
    const std::wstring wide = WideProse(size);
    const int wideSize = static_cast<int>(wide.size());
    const int utf8Size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
    std::size_t cut = std::min(size, utf8.size());
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    return utf8.substr(0, cut);
}

// The same as UTF-16 LE with its byte-order mark, size bytes in all, cut
// at a code unit that ends no surrogate pair: what Notepad saves as
// "Unicode".
std::string Utf16Prose(std::size_t size) {
    const std::wstring wide = WideProse(size);
    std::size_t units = std::min((size - 2) / 2, wide.size());
    if (units > 0 && wide[units - 1] >= 0xD800 && wide[units - 1] < 0xDC00) --units;
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()), units * 2);  // x86 is little-endian
    return bytes;
}

void Report(const char* what, const Figures& run, const Figures& small, std::size_t fileSize) {
    // Each box costs the time this program takes to answer it.
    if (run.Boxes != small.Boxes) {
        std::printf("%s showed %zu boxes, the one-line file %zu\n", what, run.Boxes, small.Boxes);
        std::exit(1);
    }
    const double added = run.Seconds - small.Seconds;
    const double memoryRatio = static_cast<double>(run.PeakMemory) / static_cast<double>(fileSize);
    std::printf("file mode, %-19s %.2f s (median of %d)\n", what, run.Seconds, Runs);
    std::printf("  added to the one-line file:   %.2f s\n", added);
    // Beyond Wine's own memory, what a file of any size costs for each of
    // its bytes.
    const double addedRatio =
        (static_cast<double>(run.PeakMemory) - static_cast<double>(small.PeakMemory)) / static_cast<double>(fileSize);
    std::printf("  peak memory:                  %.0f MiB = %.2f x the file (one-line file: %.0f MiB)\n",
                static_cast<double>(run.PeakMemory) / 1048576.0, memoryRatio,
                static_cast<double>(small.PeakMemory) / 1048576.0);
    std::printf("  beyond the one-line file's:   %.2f x the file\n", addedRatio);
}

}  // namespace

int main() {
    const std::string folder = TempFolder() + "brhtml bench\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    brhtml::bench::CorpusOptions options;
    options.Size = FileSize;
    const std::string utf8 = Utf8Prose(FileSize), utf16 = Utf16Prose(FileSize);
    if (!WriteWholeFile(folder + "large.txt", brhtml::bench::MakeCorpus(options)) ||
        !WriteWholeFile(folder + "utf8.txt", utf8) || !WriteWholeFile(folder + "utf16.txt", utf16) ||
        !WriteWholeFile(folder + "small.txt", "a & b\r\n")) {
        std::printf("could not write the files to convert\n");
        return 1;
    }

    const std::vector<Figures> runs =
        Measure({folder + "small.txt", folder + "large.txt", folder + "utf8.txt", folder + "utf16.txt"});
    const Figures& small = runs[0];
    std::printf("file mode, one-line file:      %.2f s (median of %d), peak memory %.0f MiB\n", small.Seconds, Runs,
                static_cast<double>(small.PeakMemory) / 1048576.0);
    Report("64 MiB English:", runs[1], small, FileSize);
    Report("64 MiB UTF-8:", runs[2], small, utf8.size());
    Report("64 MiB UTF-16:", runs[3], small, utf16.size());

    for (const char* name :
         {"large.txt", "large.html", "utf8.txt", "utf8.html", "utf16.txt", "utf16.html", "small.txt", "small.html"})
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}
