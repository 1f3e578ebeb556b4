#pragma once
// The clipboard object over the Win32 clipboard.

#include <windows.h>

#include <optional>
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
    // The whole memory of a format's data, once the program that renders
    // data on request has shown that it answers, locked until the clipboard
    // is closed or emptied; nothing when there is none or it cannot be
    // locked.
    std::optional<std::string_view> LockedData(UINT format);
    void UnlockAll();

    // A format's data that the run read, locked where the system holds it.
    struct ReadData {
        UINT Format;
        HANDLE Handle;
        std::string_view Memory;
    };
    class Calls;

    HWND owner_;
    std::vector<ReadData> read_;
};

}  // namespace brhtml
