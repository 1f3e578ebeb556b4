// A save dialog as the Common Item Dialog shows itself to a program that
// drives it from outside: the window comes with its Save and Cancel buttons
// and an empty view, and the name field and the file types in that view
// come later. Its name field proposes late.html. It ends when it is told
// Save or Cancel, with an exit code that says how:
//   0  Save clicked through its button, with the name NAME in the field
//   3  IDOK that its Save button did not send
//   4  Save clicked with another name in the field
//   5  cancelled
//
//   late_save_dialog NAME   (2 without it)

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

// How long after the window shows the name field comes.
constexpr UINT NameFieldLateMs = 300;
constexpr UINT_PTR BuildTimer = 1;

std::wstring wanted;  // NAME, from the command line

HWND view = nullptr;  // the view the name field and the file types come in

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void BuildView() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // The same IDs as the classic dialog's: cmb13 (the name) and cmb1.
    HWND name = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10,
                                300, 200, view, reinterpret_cast<HMENU>(0x47C), instance, nullptr);
    SetWindowTextW(name, L"late.html");
    HWND types = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 40, 300, 200, view,
                                 reinterpret_cast<HMENU>(0x470), instance, nullptr);
    SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"HTML File(*.html)"));
    SendMessageW(types, CB_SETCURSEL, 0, 0);
}

std::wstring NameInTheField() {
    HWND combo = FindWindowExW(view, nullptr, L"ComboBox", nullptr);
    while (combo != nullptr && GetDlgCtrlID(combo) != 0x47C) combo = FindWindowExW(view, combo, L"ComboBox", nullptr);
    wchar_t text[512] = {};
    if (combo != nullptr) GetWindowTextW(combo, text, 512);
    return text;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        CreateWindowExW(0, L"Button", L"&Save", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 140, 120, 80, 24, dialog,
                        reinterpret_cast<HMENU>(IDOK), instance, nullptr);
        CreateWindowExW(0, L"Button", L"Cancel", WS_CHILD | WS_VISIBLE, 230, 120, 80, 24, dialog,
                        reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
        view = CreateWindowExW(0, L"DUIViewWndClassName", L"", WS_CHILD | WS_VISIBLE, 0, 0, 320, 110, dialog, nullptr,
                               instance, nullptr);
        SetTimer(dialog, BuildTimer, NameFieldLateMs, nullptr);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam != BuildTimer) break;
        KillTimer(dialog, BuildTimer);
        BuildView();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 5);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            const bool clicked = HIWORD(wParam) == BN_CLICKED && lParam != 0 &&
                                 reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDOK);
            EndDialog(dialog, !clicked ? 3 : NameInTheField() == wanted ? 0 : 4);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// An empty dialog template: the controls are made by the dialog itself.
struct Template {
    DLGTEMPLATE Dialog;
    WORD Menu = 0, Class = 0;
    wchar_t Title[8] = L"Save As";
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) return 2;
    wanted = arguments[1];
    LocalFree(arguments);
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = ViewProc;
    viewClass.hInstance = instance;
    viewClass.lpszClassName = L"DUIViewWndClassName";
    RegisterClassW(&viewClass);
    alignas(DWORD) Template form{};
    form.Dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_CENTER | DS_MODALFRAME;
    form.Dialog.cx = 220;
    form.Dialog.cy = 100;
    return static_cast<int>(DialogBoxIndirectParamW(instance, &form.Dialog, nullptr, DialogProc, 0));
}
