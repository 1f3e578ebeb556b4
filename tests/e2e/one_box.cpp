// The least a program can do to ask brhtml's first question: one message
// box with the same caption, text, buttons and icon, then the end. Built with
// the exe's toolchain and options, it is what the start-up benchmark holds
// brhtml.exe's time to its first question against.

#include <windows.h>

#include <iterator>

#include "app/messages.h"

namespace {

// Not locals: a function without a local array needs no canary, so nothing
// of the stack protector's runtime comes in, and the program does the least
// that can show the box.
wchar_t caption[128];
wchar_t text[256];

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The texts are code page 932, as brhtml.exe converts them.
    if (MultiByteToWideChar(932, 0, brhtml::AppTitle, -1, caption, std::size(caption)) == 0 ||
        MultiByteToWideChar(932, 0, brhtml::LineBreakQuestion, -1, text, std::size(text)) == 0)
        return 2;
    MessageBoxW(nullptr, text, caption, MB_YESNO | MB_ICONQUESTION);
    return 0;
}
