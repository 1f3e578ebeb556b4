// The whole program on a large file: brhtml.exe in file mode under Wine on a
// 64 MiB text without URLs, every question answered by this program, against
// the same run on a one-line file that asks the same questions, which costs
// Wine's start and the boxes.
// Prints the time each run took (the best of three), the difference, and the
// peak memory of the large run against the file's size.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "corpus.h"
#include "harness.h"

namespace {

using namespace brhtml::e2e;

constexpr std::size_t FileSize = std::size_t{64} << 20;
constexpr int Runs = 3;


// Yes to all, No to the title; the proposed name in the dialog.
const BoxHandler AnswerEverything =
    SavingAs("", [](const Box& box) { return box.Text.find("タイトル") != std::string::npos ? IDNO : IDYES; });

// One run that writes a new page: no run asks to overwrite.
RunResult RunOn(const std::string& path) {
    const std::string page = path.substr(0, path.rfind('.')) + ".html";
    DeleteFileA(page.c_str());
    RunResult run = RunBrhtml(" \"" + path + "\"", AnswerEverything);
    if (const std::string faults = RunFaults(run, 0); !faults.empty()) {
        std::printf("run on %s failed: %s\n", path.c_str(), faults.c_str());
        std::exit(1);
    }
    return run;
}

// The best of three runs on each file, the files taken in turn, so that a
// shared machine's drift in speed falls on all of them alike.
std::vector<RunResult> Measure(const std::vector<std::string>& paths) {
    std::vector<RunResult> best(paths.size());
    for (RunResult& run : best) run.Seconds = 1e9;
    for (int i = 0; i < Runs; ++i) {
        for (std::size_t j = 0; j < paths.size(); ++j) {
            RunResult run = RunOn(paths[j]);
            if (run.Seconds < best[j].Seconds) best[j] = std::move(run);
        }
    }
    return best;
}

// The Japanese prose (code page 932) as UTF-8 of at least size bytes, cut
// at a character: what Notepad saves today.
std::string Utf8Prose(std::size_t size) {
    brhtml::bench::CorpusOptions options;
    options.Lang = brhtml::bench::Language::Japanese;
    options.Size = size;  // UTF-8 takes about 1.5 times the bytes
    const std::string ansi = brhtml::bench::MakeCorpus(options);
    const int wideSize = MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), wideSize);
    const int utf8Size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
    std::size_t cut = std::min(size, utf8.size());
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    return utf8.substr(0, cut);
}

void Report(const char* what, const RunResult& run, const RunResult& small, std::size_t fileSize) {
    // Each box costs the time this program takes to answer it.
    if (run.Boxes.size() != small.Boxes.size()) {
        std::printf("%s showed %zu boxes, the one-line file %zu\n", what, run.Boxes.size(), small.Boxes.size());
        std::exit(1);
    }
    const double added = run.Seconds - small.Seconds;
    const double memoryRatio = static_cast<double>(run.PeakMemory) / static_cast<double>(fileSize);
    std::printf("file mode, %-19s %.2f s (best of %d)\n", what, run.Seconds, Runs);
    std::printf("  added to the one-line file:   %.2f s\n", added);
    std::printf("  peak memory:                  %.0f MiB = %.2f x the file\n",
                static_cast<double>(run.PeakMemory) / 1048576.0, memoryRatio);
}

}  // namespace

int main() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "brhtml bench\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    brhtml::bench::CorpusOptions options;
    options.Size = FileSize;
    if (!WriteWholeFile(folder + "large.txt", brhtml::bench::MakeCorpus(options)) ||
        !WriteWholeFile(folder + "utf8.txt", Utf8Prose(FileSize)) || !WriteWholeFile(folder + "small.txt", "a & b\r\n")) {
        std::printf("could not write the files to convert\n");
        return 1;
    }

    const std::vector<RunResult> runs = Measure({folder + "small.txt", folder + "large.txt", folder + "utf8.txt"});
    const RunResult& small = runs[0];
    const RunResult& large = runs[1];
    const RunResult& utf8 = runs[2];
    std::printf("file mode, one-line file:      %.2f s (best of %d)\n", small.Seconds, Runs);
    Report("64 MiB English:", large, small, FileSize);
    Report("64 MiB UTF-8:", utf8, small, FileSize);

    for (const char* name : {"large.txt", "large.html", "utf8.txt", "utf8.html", "small.txt", "small.html"})
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}
