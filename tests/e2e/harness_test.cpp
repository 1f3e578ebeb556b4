// The harness itself, against a save dialog of its own (late_save_dialog.exe)
// that behaves as the Common Item Dialog does towards a program driving it
// and that tells by its exit code how it was answered.

#include <gtest/gtest.h>

#include <windows.h>

#include "harness.h"

namespace brhtml::e2e {
namespace {

std::string LateSaveDialogPath() { return TestPath("BRHTML_LATE_SAVE_DIALOG_EXE", "late_save_dialog.exe"); }

// What the dialog's exit code says.
std::string Answered(DWORD exitCode) {
    // clang-format off
    switch (exitCode) {
    case 0: return "saved with the name typed, through the Save button";
    case 2: return "started without a name";
    case 3: return "told IDOK by no button";
    case 4: return "saved with another name than the one typed";
    case 5: return "cancelled";
    default: return "exit code " + std::to_string(exitCode);
    }
    // clang-format on
}

// Its name field comes 300 ms after the window: the dialog is read once the
// field and its file types are there, and Save is clicked as a button.
TEST(Harness, WaitsForTheNameFieldAndClicksSave) {
    const RunResult run =
        RunExe(LateSaveDialogPath(), " typed.html", SavingAs("typed.html", [](const Box&) { return Unscripted; }));
    ASSERT_TRUE(run.Started) << LateSaveDialogPath() << " did not start";
    EXPECT_EQ(Answered(run.ExitCode), Answered(0));
    EXPECT_EQ(RunFaults(run, 0), "");
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_TRUE(run.Boxes[0].IsSaveDialog) << "read as a message box, before its name field came";
    EXPECT_EQ(run.Boxes[0].FileName, "late.html");
    EXPECT_EQ(run.Boxes[0].FileTypes, std::vector<std::string>{"HTML File(*.html)"});
}

}  // namespace
}  // namespace brhtml::e2e
