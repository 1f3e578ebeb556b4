// Takes a picture of every prompt of both modes, the error report and the
// save dialog, as the real brhtml.exe shows them under Wine. The pictures go
// to the folder given as the only argument, named as Windows programs name
// it; ImageMagick's import takes them, started as a Unix program with the
// folder's Unix name (Wine starts those as it starts its own).

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace brhtml::e2e;

std::string folder;      // the folder for the pictures, from the command line
std::string unixFolder;  // the same as Unix names it, for import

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
void WaitForFile(const std::string& windowsPath) {
    LONGLONG last = -1;
    for (int i = 0; i < 200; ++i) {
        Sleep(100);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(windowsPath.c_str(), GetFileExInfoStandard, &data)) continue;
        const LONGLONG size = (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (size > 0 && size == last) return;
        last = size;
    }
}

void Shoot(HWND window, const std::string& name) {
    Sleep(400);  // let the box finish painting
    RECT rect;
    GetWindowRect(window, &rect);
    const std::string file = folder + "\\" + name + ".png";
    DeleteFileA(file.c_str());
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%ldx%ld+%ld+%ld", rect.right - rect.left, rect.bottom - rect.top,
                  rect.left, rect.top);
    std::string command = "/usr/bin/import -window root -crop " + std::string(geometry) + " +repage " + unixFolder + "/" + name + ".png";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("could not start import for %s\n", name.c_str());
        return;
    }
    WaitForFile(file);
    std::printf("%s.png\n", name.c_str());
}

struct Shot {
    std::string Name;  // empty: no picture of this box
    int Answer;        // 0: keep the proposed name in the save dialog
};

void Run(const std::string& arguments, const std::vector<Shot>& shots) {
    std::size_t next = 0;
    RunBrhtml(arguments, [&](const Box&, HWND window) {
        if (next >= shots.size()) return IDCANCEL;
        const Shot& shot = shots[next++];
        if (!shot.Name.empty()) Shoot(window, shot.Name);
        if (shot.Answer == 0) {
            SaveAs(window, "");
            return 0;
        }
        return shot.Answer;
    });
}

// The file confirmation as a Western system shows it (run under
// LC_ALL=en_US.UTF-8): a file named メモ.txt, started with a Unicode command
// line as Explorer starts it.
int WesternQuestion() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::u16string name = u"メモ.txt";
    const std::wstring source = std::wstring(temp) + std::wstring(name.begin(), name.end());
    HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("could not write the sample file\n");
        return 1;
    }
    DWORD written = 0;
    WriteFile(file, "hello\r\n", 7, &written, nullptr);
    CloseHandle(file);
    std::size_t next = 0;
    RunBrhtmlW(L" \"" + source + L"\"", [&](const Box&, HWND window) {
        if (next++ > 0) return IDNO;
        Shoot(window, "western-file-confirm");
        return IDNO;
    });
    DeleteFileW(source.c_str());
    return 0;
}

int NoClipboard() {
    std::printf("the clipboard could not be prepared\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "--western")) {
        std::printf("usage: brhtml_screenshots <folder for the pictures> [--western]\n");
        return 2;
    }
    folder = argv[1];
    unixFolder = UnixName(folder);
    if (unixFolder.empty()) {
        std::printf("%s has no Unix name: the pictures are taken under Wine only\n", folder.c_str());
        return 2;
    }
    WaitForDesktop();
    if (argc == 3) return WesternQuestion();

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

    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string source = std::string(temp) + "メモ.txt";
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

    Run(" \"" + std::string(temp) + "missing.txt\"", {{"", IDYES}, {"error-report", IDOK}});
    return 0;
}
