// The least a program can do to convert the clipboard's line breaks: read
// CF_TEXT where the system holds it, ask brhtml's line-break question, write
// each line feed as "<br>\r\n" (carriage returns dropped) into new clipboard
// memory in one pass, and put that in place of everything. Built with the
// exe's toolchain and options, it is what the clipboard benchmark holds a
// whole clipboard run of brhtml.exe against.

#include <windows.h>

#include <cstring>
#include <iterator>

#include "app/messages.h"

namespace {

wchar_t caption[128];
wchar_t question[256];

// The size of the text with its line breaks converted.
SIZE_T ConvertedSize(const char* text, SIZE_T length) {
    SIZE_T size = length;
    for (SIZE_T i = 0; i < length; ++i) {
        if (text[i] == '\n')
            size += 5;
        else if (text[i] == '\r')
            size -= 1;
    }
    return size;
}

// Copies the runs between line breaks a block at a time.
void Convert(const char* text, SIZE_T length, char* out) {
    const char* const end = text + length;
    while (text < end) {
        const char* stop = text;
        while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
        std::memcpy(out, text, static_cast<std::size_t>(stop - text));
        out += stop - text;
        if (stop == end) break;
        if (*stop == '\n') {
            std::memcpy(out, "<br>\r\n", 6);
            out += 6;
        }
        text = stop + 1;
    }
    *out = '\0';
}

int Run(HWND window) {
    if (!OpenClipboard(window)) return 2;
    const HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text == nullptr) return 3;
    const SIZE_T length = strnlen(text, GlobalSize(data));
    if (MessageBoxW(nullptr, question, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    const SIZE_T size = ConvertedSize(text, length);
    const HGLOBAL converted = GlobalAlloc(GMEM_MOVEABLE, size + 1);
    char* out = converted != nullptr ? static_cast<char*>(GlobalLock(converted)) : nullptr;
    if (out == nullptr) return 4;
    Convert(text, length, out);
    GlobalUnlock(converted);
    GlobalUnlock(data);
    if (!EmptyClipboard() || SetClipboardData(CF_TEXT, converted) == nullptr) return 5;
    return CloseClipboard() ? 0 : 6;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The texts are code page 932, as brhtml.exe converts them.
    if (MultiByteToWideChar(932, 0, brhtml::AppTitle, -1, caption, std::size(caption)) == 0 ||
        MultiByteToWideChar(932, 0, brhtml::LineBreakQuestion, -1, question, std::size(question)) == 0)
        return 2;
    // The clipboard's owner once it is written, as brhtml's hidden window is.
    const HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 2;
    const int code = Run(window);
    DestroyWindow(window);
    return code;
}
