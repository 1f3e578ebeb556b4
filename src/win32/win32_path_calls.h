#pragma once
// The Win32 file functions for a path in either form: the A function of a
// pair takes a path in the ANSI code page exactly as given, the W function
// one in UTF-8, made UTF-16.

#include <windows.h>

#include <cstddef>

#include "core/user_text.h"
#include "win32_platform.h"

namespace brhtml {

// Reads and writes move at most this many bytes per call.
inline constexpr std::size_t BlockSize = std::size_t{1} << 20;

// Opens or makes the file at path, unshared.
inline HANDLE CreateFileAt(const FilePath& path, DWORD access, DWORD disposition) {
    if (path.IsUnicode())
        return CreateFileW(ToWide(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CreateFileA(path.Bytes.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace brhtml
