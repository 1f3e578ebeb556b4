// The time to the first question: brhtml.exe in clipboard mode under Wine,
// with a short text on the clipboard, from the moment this program starts it
// to the moment the line-break question appears, against one_box.exe, which
// shows the same box and does nothing else, built with the same toolchain
// and options, with brhtml.exe's manifest (the same look) and without.
// Both run through the same automation, in turn after one
// warm-up run each, so that a shared machine's drift falls on both alike.
// Prints the medians of both and their ratio, and the same for the whole
// run (the question answered No, which ends both programs). Other builds of
// brhtml.exe named as arguments (an earlier commit's, say) join the same
// rotation and are printed alike, so that two builds compare within one run.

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
Timing TimeRun(const std::string& what, const std::string& exe) {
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
        std::printf("%s (%s) failed:\n%s", what.c_str(), exe.c_str(), faults.c_str());
        std::exit(1);
    }
    return {run.Boxes[0].SeenAfter, run.Seconds};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Program {
    std::string Name;
    std::string Path;
    std::vector<double> FirstBox;
    std::vector<double> Whole;
};

}  // namespace

int main(int argc, char** argv) {
    WaitForDesktop();
    std::vector<Program> programs{
        {"brhtml.exe", BrhtmlPath(), {}, {}},
        {"one_box.exe, with brhtml's manifest", TestPath("BRHTML_ONE_BOX_THEMED_EXE", "one_box_themed.exe"), {}, {}},
        {"one_box.exe", TestPath("BRHTML_ONE_BOX_EXE", "one_box.exe"), {}, {}}};
    for (int i = 1; i < argc; ++i) programs.push_back({argv[i], argv[i], {}, {}});

    for (const Program& program : programs) TimeRun(program.Name + " warm-up", program.Path);
    for (int i = 0; i < Runs; ++i) {
        for (Program& program : programs) {
            const Timing timing = TimeRun(program.Name, program.Path);
            program.FirstBox.push_back(timing.FirstBox);
            program.Whole.push_back(timing.Whole);
        }
    }

    // The box brhtml.exe shows has the look its manifest gives; the one-box
    // program with the same manifest shows exactly that box. The plain one
    // shows how much of it is that look.
    const double firstBase = Median(programs[1].FirstBox), wholeBase = Median(programs[1].Whole);
    const double firstPlain = Median(programs[2].FirstBox);
    std::printf(
        "start-up, median of %d runs each, taken in turn; ratios to one_box.exe with brhtml's manifest\n"
        "(the same box) and to the plain one_box.exe:\n",
        Runs);
    std::printf("  %-48s %22s %14s\n", "", "first question", "whole run");
    for (const Program& program : programs) {
        const double first = Median(program.FirstBox), whole = Median(program.Whole);
        std::printf("  %-48s %5.0f ms %5.2f %5.2f %5.0f ms %5.2f\n", program.Name.c_str(), first * 1000,
                    first / firstBase, first / firstPlain, whole * 1000, whole / wholeBase);
    }
    return 0;
}
