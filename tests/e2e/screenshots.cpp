// Takes a picture of every prompt of both modes, the error report and the
// save dialog, as the real brhtml.exe shows them. The pictures go to the
// folder given as the first argument, named as Windows programs name it.
// Under Wine ImageMagick's import takes them as PNG, started as a Unix
// program with the folder's Unix name (Wine starts those as it starts its
// own); on Windows, or with --bmp, the program copies each box from the
// screen itself into a BMP file. It fails when a box did not come or its
// picture is missing or blank.
//
//   brhtml_screenshots FOLDER [--western] [--bmp]

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace brhtml::e2e;

std::string folder;      // the folder for the pictures, from the command line
std::string unixFolder;  // the same as Unix names it, for import; empty: BMP files
int missing = 0;         // pictures that were not taken

// The Unix name Wine gives a Windows path, or nothing outside Wine.
std::string UnixName(const std::string& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t wide[MAX_PATH] = {};
    if (convert == nullptr || MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0) return "";
    char* unix = convert(wide);
    if (unix == nullptr) return "";
    const std::string name = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return name;
}

// Waits until the picture is written: Wine gives no handle to wait on for a
// Unix program, so the file's size tells, once it stops growing.
bool WaitForFile(const std::string& windowsPath) {
    LONGLONG last = -1;
    for (int i = 0; i < 200; ++i) {
        Sleep(100);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(windowsPath.c_str(), GetFileExInfoStandard, &data)) continue;
        const LONGLONG size = (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (size > 0 && size == last) return true;
        last = size;
    }
    return false;
}

// The window as the screen shows it, into FOLDER\NAME.bmp (24 bits per
// pixel, bottom-up, as BITMAPINFOHEADER describes it). False when the
// copy failed or shows one colour only, as a screen nobody draws on does.
bool SaveAsBitmap(HWND window, const std::string& name) {
    RECT whole;
    if (!GetWindowRect(window, &whole)) return false;
    // Only what lies on the screen can be copied from it.
    const RECT screenRect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                             GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                             GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT rect;
    if (!IntersectRect(&rect, &whole, &screenRect)) return false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t size = stride * static_cast<std::size_t>(height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT) != FALSE;
        GdiFlush();
        SelectObject(memory, old);
    }
    bool drawn = false;
    if (copied) {
        const auto* pixels = static_cast<const unsigned char*>(bits);
        const auto rows = static_cast<std::size_t>(height), columns = static_cast<std::size_t>(width);
        for (std::size_t y = 0; y < rows && !drawn; ++y)
            for (std::size_t x = 1; x < columns && !drawn; ++x)
                drawn = std::memcmp(pixels + y * stride + x * 3, pixels, 3) != 0;
    }
    bool written = false;
    if (drawn) {
        BITMAPFILEHEADER header{};
        header.bfType = 0x4D42;  // "BM"
        header.bfOffBits = sizeof header + sizeof info.bmiHeader;
        header.bfSize = static_cast<DWORD>(header.bfOffBits + size);
        std::string file(reinterpret_cast<const char*>(&header), sizeof header);
        file.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        file.append(static_cast<const char*>(bits), size);
        written = WriteWholeFile(folder + "\\" + name + ".bmp", file);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

// Whether the box lies uppermost at its middle and near its corners: what
// the screen shows there is the box, not a window over it.
bool Uppermost(HWND window) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    const LONG inset = 8;
    const POINT points[] = {{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2},
                            {rect.left + inset, rect.top + inset},
                            {rect.right - inset, rect.top + inset},
                            {rect.left + inset, rect.bottom - inset},
                            {rect.right - inset, rect.bottom - inset}};
    for (const POINT point : points) {
        HWND shown = WindowFromPoint(point);
        if (shown == nullptr || GetAncestor(shown, GA_ROOT) != window) return false;
    }
    return true;
}

void Shoot(HWND window, const std::string& name) {
    // On a Windows runner the runner's console window may lie over the box:
    // the box goes above every window, without taking the focus from the
    // program, and paints what was covered.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(400);  // let the box finish painting
    if (!Uppermost(window)) {
        std::printf("no picture of %s: another window lies over the box\n", name.c_str());
        ++missing;
        return;
    }
    if (unixFolder.empty()) {
        if (SaveAsBitmap(window, name)) {
            std::printf("%s.bmp\n", name.c_str());
        } else {
            std::printf("no picture of %s: the screen could not be copied or was blank\n", name.c_str());
            ++missing;
        }
        return;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    const std::string file = folder + "\\" + name + ".png";
    DeleteFileA(file.c_str());
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%ldx%ld+%ld+%ld", rect.right - rect.left, rect.bottom - rect.top,
                  rect.left, rect.top);
    std::string command =
        "/usr/bin/import -window root -crop " + std::string(geometry) + " +repage " + unixFolder + "/" + name + ".png";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("could not start import for %s\n", name.c_str());
        ++missing;
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!WaitForFile(file)) {
        std::printf("no picture of %s: import wrote nothing\n", name.c_str());
        ++missing;
        return;
    }
    std::printf("%s.png\n", name.c_str());
}

// What each pictured box says, one line a picture: its name, caption and
// text in UTF-8, each with backslash, tab, CR and LF written as \\ \t \r
// \n, appended to FOLDER\TEXTS at the end of the run. The release check
// compares them with the program's texts, so that a wording changed without
// new pictures does not ship.
std::string texts;

std::string Escaped(const std::wstring& units) {
    std::string utf8(static_cast<std::size_t>(units.size()) * 3, '\0');
    const int size = units.empty() ? 0
                                   : WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()),
                                                         utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    std::string out;
    for (const char c : utf8) {
        // clang-format off
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
        // clang-format on
    }
    return out;
}

void Record(const std::string& name, const Box& box) {
    // The save dialog says what it is in its caption alone.
    texts += name + "\t" + Escaped(box.CaptionW) + "\t" + Escaped(box.IsSaveDialog ? std::wstring() : box.TextW) + "\n";
}

bool WriteTexts() {
    if (texts.empty()) return true;
    std::FILE* file = std::fopen((folder + "\\TEXTS").c_str(), "ab");
    if (file == nullptr) return false;
    const bool written = std::fwrite(texts.data(), 1, texts.size(), file) == texts.size();
    return std::fclose(file) == 0 && written;
}

struct Shot {
    std::string Name;  // empty: no picture of this box
    int Answer;        // 0: keep the proposed name in the save dialog
};

// Runs brhtml.exe and answers its boxes in order; a box that never came
// counts its picture as missing.
void Run(const std::string& arguments, const std::vector<Shot>& shots) {
    std::size_t next = 0;
    RunBrhtml(arguments, [&](const Box& box, HWND window) {
        if (next >= shots.size()) return IDCANCEL;
        const Shot& shot = shots[next++];
        if (!shot.Name.empty()) {
            Shoot(window, shot.Name);
            Record(shot.Name, box);
        }
        if (shot.Answer == 0) {
            SaveAs(window, "");
            return 0;
        }
        return shot.Answer;
    });
    for (std::size_t i = next; i < shots.size(); ++i) {
        if (shots[i].Name.empty()) continue;
        std::printf("no picture of %s: the box did not come\n", shots[i].Name.c_str());
        ++missing;
    }
}

// The file confirmation as a Western system shows it (run under
// LC_ALL=en_US.UTF-8): a file named メモ.txt, started with a Unicode command
// line as Explorer starts it.
int WesternQuestion() {
    const std::u16string name = u"メモ.txt";
    const std::wstring source = TempFolderW() + std::wstring(name.begin(), name.end());
    HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("could not write the sample file\n");
        return 1;
    }
    DWORD written = 0;
    WriteFile(file, "hello\r\n", 7, &written, nullptr);
    CloseHandle(file);
    std::size_t next = 0;
    RunBrhtmlW(L" \"" + source + L"\"", [&](const Box& box, HWND window) {
        if (next++ > 0) return IDNO;
        Shoot(window, "western-file-confirm");
        Record("western-file-confirm", box);
        return IDNO;
    });
    DeleteFileW(source.c_str());
    if (next == 0) {
        std::printf("no picture of western-file-confirm: the box did not come\n");
        ++missing;
    }
    return 0;
}

int NoClipboard() {
    std::printf("the clipboard could not be prepared\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool western = false, bmp = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--western") {
            western = true;
        } else if (option == "--bmp") {
            bmp = true;
        } else {
            argc = 0;
        }
    }
    if (argc < 2) {
        std::printf("usage: brhtml_screenshots <folder for the pictures> [--western] [--bmp]\n");
        return 2;
    }
    folder = argv[1];
    CreateDirectoryA(folder.c_str(), nullptr);
    if (!bmp) unixFolder = UnixName(folder);
    WaitForDesktop();
    if (western) {
        if (WesternQuestion() != 0) return 1;
        return missing == 0 && WriteTexts() ? 0 : 1;
    }

    const std::string html = "Version:0.9\r\n<html><body><!--StartFragment--><b>x</b><!--EndFragment--></body></html>";
    if (!PutClipboard({{CF_TEXT, "<b>ようこそ</b>\r\n詳しくは http://example.com/ へ。\r\n"}, {HtmlFormat(), html}}))
        return NoClipboard();
    Run("", {{"clipboard-1-html-offer", IDNO},
             {"clipboard-2-line-breaks", IDYES},
             {"clipboard-3-special-chars", IDYES},
             {"clipboard-4-url", IDYES}});

    if (!PutClipboard({{CF_TEXT, "plain"}, {HtmlFormat(), "Version:0.9\r\n<html><body>no markers</body></html>"}}))
        return NoClipboard();
    Run("", {{"", IDYES}, {"clipboard-5-no-fragment", IDOK}});

    const std::string temp = TempFolder();
    const std::string source = temp + "メモ.txt";
    HANDLE file = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string text = "<日記>\r\nhttp://example.com/\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    Run(" \"" + source + "\"", {{"file-1-confirm", IDYES},
                                {"file-2-special-chars", IDYES},
                                {"", IDYES},
                                {"file-3-title", IDNO},
                                {"file-4-save-dialog", IDCANCEL},
                                {"file-5-cancelled", IDOK}});
    DeleteFileA(source.c_str());

    Run(" \"" + temp + "missing.txt\"", {{"", IDYES}, {"error-report", IDOK}});
    if (missing > 0) std::printf("%d pictures missing\n", missing);
    const bool textsWritten = WriteTexts();
    if (!textsWritten) std::printf("could not write %s\\TEXTS\n", folder.c_str());
    return missing == 0 && textsWritten ? 0 : 1;
}
