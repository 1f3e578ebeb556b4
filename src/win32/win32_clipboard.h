#pragma once
// The clipboard object over the Win32 clipboard.

#include <windows.h>

#include "app/platform.h"

namespace brhtml {

class Win32Clipboard final : public TClipboard {
public:
    // owner: the window that holds the clipboard while it is open.
    explicit Win32Clipboard(HWND owner) : owner_(owner) {}
    ~Win32Clipboard() override;

    void Open() override;
    void Close() override;
    bool HasFormat(unsigned format) override;
    int FormatCount() override;
    std::uint16_t Formats(int index) override;
    Text FormatName(unsigned format) override;
    std::optional<Text> Data(unsigned format) override;
    std::optional<Text> UnicodeText() override;
    void SetText(const Text& text) override;
    void SetUnicodeText(const Text& text) override;

private:
    // Puts the memory on the emptied clipboard as format, with CF_LOCALE.
    void Replace(UINT format, HGLOBAL memory);

    HWND owner_;
    int openCount_ = 0;
    bool emptied_ = false;
};

}  // namespace brhtml
