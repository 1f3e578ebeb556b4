// The whole program on a large file: brhtml.exe in file mode under Wine on a
// 64 MiB text without URLs, every question answered by this program, against
// the same run on an empty file, which costs Wine's start and the dialogs.
// Prints the time each run took (the best of three), the difference, and the
// peak memory of the large run against the file's size.

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "corpus.h"
#include "harness.h"

namespace {

using namespace brhtml::e2e;

constexpr std::size_t FileSize = std::size_t{64} << 20;
constexpr int Runs = 3;


// Yes to all (the overwrite question included), No to the title; the
// proposed name in the dialog.
const BoxHandler AnswerEverything =
    SavingAs("", [](const Box& box) { return box.Text.find("タイトル") != std::string::npos ? IDNO : IDYES; });

// The best of three runs.
RunResult Measure(const std::string& path) {
    RunResult best;
    best.Seconds = 1e9;
    for (int i = 0; i < Runs; ++i) {
        RunResult run = RunBrhtml(" \"" + path + "\"", AnswerEverything);
        if (run.TimedOut || run.ExitCode != 0) {
            std::printf("run on %s failed (exit code %lu)\n", path.c_str(), static_cast<unsigned long>(run.ExitCode));
            std::exit(1);
        }
        if (run.Seconds < best.Seconds) best = run;
    }
    return best;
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
        !WriteWholeFile(folder + "empty.txt", "")) {
        std::printf("could not write the files to convert\n");
        return 1;
    }

    const RunResult empty = Measure(folder + "empty.txt");
    const RunResult large = Measure(folder + "large.txt");
    const double added = large.Seconds - empty.Seconds;
    const double memoryRatio = static_cast<double>(large.PeakMemory) / static_cast<double>(FileSize);
    std::printf("file mode, empty file:        %.2f s (best of %d)\n", empty.Seconds, Runs);
    std::printf("file mode, 64 MiB English:    %.2f s (best of %d)\n", large.Seconds, Runs);
    std::printf("added by the 64 MiB:          %.2f s (target: at most 1 s) %s\n", added,
                added <= 1.0 ? "met" : "MISSED");
    std::printf("peak memory of the large run: %.0f MiB = %.2f x the file (target: under 5 x) %s\n",
                static_cast<double>(large.PeakMemory) / 1048576.0, memoryRatio, memoryRatio < 5.0 ? "met" : "MISSED");

    for (const char* name : {"large.txt", "large.html", "empty.txt", "empty.html"})
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}
