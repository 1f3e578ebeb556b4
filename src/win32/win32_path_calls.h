#pragma once
// The Win32 file functions for a path in either form: the A function of a
// pair takes a path in the ANSI code page exactly as given, the W function
// one in UTF-8, made UTF-16.

#include <windows.h>

#include <cstddef>
#include <string>
#include <tuple>

#include "core/user_text.h"
#include "win32_platform.h"

namespace brhtml {

// Reads and writes move at most this many bytes per call.
inline constexpr std::size_t BlockSize = std::size_t{1} << 20;

// A path as the A function takes it, and as the W function does.
inline const char* AnsiArgument(const FilePath& path) { return path.Bytes.c_str(); }
inline std::wstring WideArgument(const FilePath& path) { return ToWide(path); }

// Calls the function of an A/W pair that takes the paths' form, with the
// paths first and the other arguments after them: wide with the paths in
// UTF-16 when the first is in UTF-8, else ansi with their bytes. Where paths
// meet, all are in one form: one is made from the other.
//     CallWithPaths(MoveFileExW, MoveFileExA, std::tie(from, to), DWORD{MOVEFILE_WRITE_THROUGH})
template <class Wide, class Ansi, class... Paths, class... Rest>
auto CallWithPaths(Wide wide, Ansi ansi, const std::tuple<const Paths&...>& paths, Rest... rest) {
    if (std::get<0>(paths).IsUnicode())
        return std::apply([&](const auto&... path) { return wide(WideArgument(path).c_str()..., rest...); }, paths);
    return std::apply([&](const auto&... path) { return ansi(AnsiArgument(path)..., rest...); }, paths);
}

// Opens or makes the file at path, unshared.
inline HANDLE CreateFileAt(const FilePath& path, DWORD access, DWORD disposition) {
    return CallWithPaths(CreateFileW, CreateFileA, std::tie(path), access, DWORD{0}, nullptr, disposition,
                         DWORD{FILE_ATTRIBUTE_NORMAL}, nullptr);
}

}  // namespace brhtml
