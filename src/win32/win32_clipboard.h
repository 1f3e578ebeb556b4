#pragma once
// The clipboard object over the Win32 clipboard.

#include <windows.h>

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
    std::optional<Text> Data(unsigned format) override;
    std::optional<Text> UnicodeText() override;
    void SetText(const Text& text) override;
    void SetUnicodeText(const Text& text) override;

private:
    void OpenSystemClipboard() override;
    void CloseSystemClipboard() override;
    // Puts the memory on the emptied clipboard as format, with CF_LOCALE.
    void Replace(UINT format, HGLOBAL memory);
    // The data handle of a format, once the program that renders data on
    // request has shown that it answers; nullptr when there is none.
    HANDLE DataHandle(UINT format);

    HWND owner_;
};

}  // namespace brhtml
