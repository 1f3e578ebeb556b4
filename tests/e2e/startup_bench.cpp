// The time to the first question: brhtml.exe in clipboard mode under Wine,
// with a short text on the clipboard, from the moment this program starts it
// to the moment the line-break question appears, against one_box.exe, which
// shows the same box and does nothing else, built with the same toolchain
// and options. Both run through the same automation, in turn after one
// warm-up run each, so that a shared machine's drift falls on both alike.
// Prints the medians of both and their ratio, and the same for the whole
// run (the question answered No, which ends both programs).

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/messages.h"
#include "harness.h"

namespace {

using namespace brhtml::e2e;

constexpr int Runs = 15;
// Finer than the scenarios' polling: the difference sought is a few tens of
// milliseconds.
constexpr DWORD PollMs = 2;

struct Timing {
    double FirstBox;
    double Whole;
};

// One run that must show the line-break question first and end with exit
// code 0 once it is answered No; any other outcome ends the benchmark.
Timing TimeRun(const char* what, const std::string& exe) {
    const std::string text = "a\r\nb";
    if (!PutClipboard({{CF_TEXT, text}})) {
        std::printf("could not put the text on the clipboard\n");
        std::exit(1);
    }
    const RunResult run = RunExe(exe, "", Script({IDNO}), "", 60000, PollMs);
    std::string faults = RunFaults(run, 0);
    if (run.Boxes.empty())
        faults += "no box appeared\n";
    else if (run.Boxes[0].Text != brhtml::LineBreakQuestion || run.Boxes[0].Caption != brhtml::AppTitle)
        faults += "the first box was not the line-break question: " + Hex(run.Boxes[0].Text) + "\n";
    if (!faults.empty()) {
        std::printf("%s (%s) failed:\n%s", what, exe.c_str(), faults.c_str());
        std::exit(1);
    }
    return {run.Boxes[0].SeenAfter, run.Seconds};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
    WaitForDesktop();
    const std::string brhtml = BrhtmlPath();
    const std::string oneBox = ONE_BOX_EXE;

    TimeRun("brhtml.exe warm-up", brhtml);
    TimeRun("one_box.exe warm-up", oneBox);
    std::vector<double> brhtmlFirst, oneBoxFirst, brhtmlWhole, oneBoxWhole;
    for (int i = 0; i < Runs; ++i) {
        const Timing a = TimeRun("brhtml.exe", brhtml);
        const Timing b = TimeRun("one_box.exe", oneBox);
        brhtmlFirst.push_back(a.FirstBox);
        brhtmlWhole.push_back(a.Whole);
        oneBoxFirst.push_back(b.FirstBox);
        oneBoxWhole.push_back(b.Whole);
    }

    const double first = Median(brhtmlFirst), firstBase = Median(oneBoxFirst);
    const double whole = Median(brhtmlWhole), wholeBase = Median(oneBoxWhole);
    std::printf("start-up, median of %d runs each, taken in turn:\n", Runs);
    std::printf("  to the first question: brhtml.exe %4.0f ms, one_box.exe %4.0f ms, ratio %.2f\n", first * 1000,
                firstBase * 1000, first / firstBase);
    std::printf("  whole run:             brhtml.exe %4.0f ms, one_box.exe %4.0f ms, ratio %.2f\n", whole * 1000,
                wholeBase * 1000, whole / wholeBase);
    return 0;
}
