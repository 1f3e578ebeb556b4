#pragma once
// Files and the save dialog through Win32.

#include <windows.h>

#include "app/platform.h"

namespace brhtml {

class Win32Files final : public Files {
public:
    std::unique_ptr<TFileStream> OpenRead(const Text& path) override;
    void WriteReplacing(const Text& path, const std::vector<std::string_view>& pieces) override;
};

class Win32SaveDialog final : public TSaveDialog {
public:
    explicit Win32SaveDialog(HWND owner) : owner_(owner) {}
    std::optional<Text> Execute(const SaveDialogSettings& settings) override;

private:
    HWND owner_;
};

}  // namespace brhtml
