#pragma once
// The clipboard object over the Win32 clipboard.

#include <windows.h>

#include <string_view>
#include <vector>

#include "app/platform.h"

namespace brhtml {

class Win32Clipboard final : public CountedClipboard {
public:
    // owner: the window that holds the clipboard while it is open.
    explicit Win32Clipboard(HWND owner) : owner_(owner) {}
    ~Win32Clipboard() override;

    bool HasFormat(unsigned format) override;
    std::vector<unsigned> Formats() override;
    Text FormatName(unsigned format) override;
    std::optional<std::string_view> Data(unsigned format) override;
    std::optional<std::u16string_view> UnicodeText() override;
    void SetText(std::string_view text) override;
    void SetUnicodeText(std::u16string_view units) override;

private:
    void OpenSystemClipboard() override;
    void CloseSystemClipboard() override;
    // Puts the memory on the emptied clipboard as format, with CF_LOCALE.
    void Replace(UINT format, HGLOBAL memory);
    // The data handle of a format, once the program that renders data on
    // request has shown that it answers; nullptr when there is none.
    HANDLE DataHandle(UINT format);
    // The memory of a data handle, locked until the clipboard is closed or
    // written; nullptr when it cannot be locked.
    const char* Locked(HANDLE handle);
    void UnlockAll();

    HWND owner_;
    std::vector<HANDLE> locked_;
};

}  // namespace brhtml
