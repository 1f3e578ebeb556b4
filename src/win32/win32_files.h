#pragma once
// Files and the save dialog through Win32.

#include <windows.h>

#include "app/platform.h"
#include "core/lead_bytes.h"

namespace brhtml {

class Win32Files final : public Files {
public:
    // leadBytes: those of the ANSI code page, in which paths are given.
    explicit Win32Files(const LeadByteSet& leadBytes) : leadBytes_(leadBytes) {}
    std::unique_ptr<TFileStream> OpenRead(const FilePath& path) override;
    void WriteReplacing(const FilePath& path, const std::vector<std::string_view>& pieces) override;

private:
    LeadByteSet leadBytes_;
};

class Win32SaveDialog final : public TSaveDialog {
public:
    explicit Win32SaveDialog(HWND owner) : owner_(owner) {}
    std::optional<FilePath> Execute(const SaveDialogSettings& settings) override;

private:
    HWND owner_;
};

}  // namespace brhtml
