// Shows the real program at work where no one can click. Without an
// argument: puts a sample text on the clipboard, starts brhtml.exe, answers
// Yes to every question, and prints each box and the text the program left
// on the clipboard. With a file: starts brhtml.exe on it, answers Yes, keeps
// the proposed name in the save dialog, and prints the page's first lines
// and where it was written. Output is in code page 932.

#include <windows.h>

#include <cstdio>

#include "core/path_scan.h"
#include "harness.h"
#include "win32_platform.h"

namespace {

using namespace brhtml::e2e;

int AnswerYes(const Box& box, HWND window) {
    if (box.IsSaveDialog) {
        std::printf("--- save dialog \"%s\": keeping the name %s ---\n", box.Caption.c_str(), box.FileName.c_str());
        SaveAs(window, "");
        return 0;
    }
    std::printf("--- box \"%s\" ---\n%s\n", box.Caption.c_str(), box.Text.c_str());
    for (int id : box.Buttons)
        if (id == IDYES) {
            std::printf("(answered Yes)\n");
            return IDYES;
        }
    std::printf("(answered OK)\n");
    return IDOK;
}

int ConvertClipboard() {
    const std::string sample =
        "brhtml のデモです。\r\n"
        "詳しくは http://example.com/brhtml?lang=ja&v=1 をご覧ください。\r\n"
        "<b> などの特殊文字も変換できます。\r\n";
    WaitForDesktop();
    if (!PutClipboard({{CF_TEXT, sample}})) {
        std::printf("the clipboard could not be prepared\n");
        return 1;
    }
    std::printf("--- clipboard before ---\n%s\n", sample.c_str());
    const RunResult run = RunBrhtml("", AnswerYes);
    const std::optional<std::string> after = ClipboardData(CF_TEXT);
    std::printf("--- clipboard after (exit code %lu) ---\n%s\n", static_cast<unsigned long>(run.ExitCode),
                after ? after->c_str() : "(no text)");
    return run.TimedOut || run.ExitCode != 0 ? 1 : 0;
}

int ConvertFile(const std::string& path) {
    const RunResult run = RunBrhtml(" \"" + path + "\"", AnswerYes);
    const std::string output = brhtml::HtmlPathFor(path, brhtml::LeadBytesOfAnsiCodePage()).Bytes;
    std::printf("--- exit code %lu; the page is %s ---\n", static_cast<unsigned long>(run.ExitCode), output.c_str());
    if (FILE* page = std::fopen(output.c_str(), "rb")) {
        char line[512];
        for (int i = 0; i < 12 && std::fgets(line, sizeof line, page); ++i) std::fputs(line, stdout);
        std::fclose(page);
    }
    return run.TimedOut || run.ExitCode != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return argc > 1 ? ConvertFile(argv[1]) : ConvertClipboard(); }
