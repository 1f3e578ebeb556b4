#include "win32_files.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "app/messages.h"
#include "core/errors.h"
#include "win32_platform.h"

namespace brhtml {

namespace {

// The two functions of comdlg32.dll the dialog needs. The DLL is loaded the
// first time the dialog is shown, not imported: under Wine it brings
// shell32, comctl32 and the print spooler's DLLs along, which a clipboard
// run would otherwise load before its first question.
struct SaveDialogFunctions {
    BOOL(WINAPI* GetSaveFileName)(OPENFILENAMEW*);
    DWORD(WINAPI* ExtendedError)();
};

// From System32 only; never freed, as a dialog may leave hooks behind.
// A failure to load is the dialog's error, with the system's code.
SaveDialogFunctions LoadSaveDialogFunctions() {
    HMODULE module = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without the update that added the flag rejects it; the
    // full path keeps the load to System32 there too.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        wchar_t path[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryW(path, MAX_PATH - 13);
        if (length > 0 && length < MAX_PATH - 13) {
            std::wcscat(path, L"\\comdlg32.dll");
            module = LoadLibraryExW(path, nullptr, 0);
        }
    }
    if (module == nullptr) RaiseError(SaveDialogFailedMessage(GetLastError()));
    SaveDialogFunctions functions{reinterpret_cast<decltype(SaveDialogFunctions::GetSaveFileName)>(
                                      reinterpret_cast<void (*)()>(GetProcAddress(module, "GetSaveFileNameW"))),
                                  reinterpret_cast<decltype(SaveDialogFunctions::ExtendedError)>(
                                      reinterpret_cast<void (*)()>(GetProcAddress(module, "CommDlgExtendedError")))};
    if (functions.GetSaveFileName == nullptr || functions.ExtendedError == nullptr)
        RaiseError(SaveDialogFailedMessage(GetLastError()));
    return functions;
}

}  // namespace

std::optional<FilePath> Win32SaveDialog::Execute(const SaveDialogSettings& settings) {
    const SaveDialogFunctions functions = LoadSaveDialogFunctions();
    // "description|patterns" becomes the dialog's list of NUL-separated
    // pairs; the filter is ASCII, so no "|" is a trail byte.
    std::wstring filter = ToWide(UserText(settings.Filter));
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
    const std::wstring title = ToWide(UserText(settings.Title));
    const std::wstring initialDir = ToWide(settings.InitialDir);

    wchar_t name[MAX_PATH + 1] = {};
    const std::wstring proposed = ToWide(settings.FileName);
    std::copy_n(proposed.begin(), std::min(proposed.size(), std::size_t{MAX_PATH}), name);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(settings.FilterIndex);
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH + 1;
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.lpstrTitle = title.c_str();
    // Only the overwrite prompt: the read-only box stays, sizing stays off,
    // and no default extension is added to a typed name.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_EXPLORER;

    if (functions.GetSaveFileName(&dialog)) return PathFromWide(name);
    // A failing dialog (a chosen name too long for the buffer, say) is an
    // error, not a cancel.
    if (const DWORD error = functions.ExtendedError(); error != 0) RaiseError(SaveDialogFailedMessage(error));
    return std::nullopt;
}

}  // namespace brhtml
