// Shows the real program at work where no one can click: puts a sample text
// on the clipboard, starts brhtml.exe, answers Yes to every question, and
// prints each box and the text the program left on the clipboard. Output is
// in code page 932.

#include <windows.h>

#include <cstdio>

#include "harness.h"

int main() {
    using namespace brhtml::e2e;
    const std::string sample =
        "brhtml のデモです。\r\n"
        "詳しくは http://example.com/brhtml?lang=ja&v=1 をご覧ください。\r\n"
        "<b> などの特殊文字も変換できます。\r\n";
    PutClipboard({{CF_TEXT, sample}});
    std::printf("--- clipboard before ---\n%s\n", sample.c_str());

    const RunResult run = RunBrhtml("", [](const Box& box, HWND) {
        std::printf("--- box \"%s\" ---\n%s\n", box.Caption.c_str(), box.Text.c_str());
        for (int id : box.Buttons)
            if (id == IDYES) {
                std::printf("(answered Yes)\n");
                return IDYES;
            }
        std::printf("(answered OK)\n");
        return IDOK;
    });

    const std::optional<std::string> after = ClipboardData(CF_TEXT);
    std::printf("--- clipboard after (exit code %lu) ---\n%s\n", static_cast<unsigned long>(run.ExitCode),
                after ? after->c_str() : "(no text)");
    return run.TimedOut || run.ExitCode != 0 ? 1 : 0;
}
