// Prints what a Windows test run depends on: the ANSI and OEM code pages,
// the user and system default locales, the user's UI language and the
// keyboard layout, one "name: value" line each. tests/windows/run.cmd keeps
// its output beside the test results, so a result can be read against the
// system it came from. "probe --acp" prints the ANSI code page alone, which
// run.cmd uses to pick the suites for the system's code page.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Locale names and keyboard layout names are ASCII; anything else is shown
// as its code in hex rather than through a code page.
std::string Ascii(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text) {
        if (*text >= 0x20 && *text < 0x7F) {
            out += static_cast<char>(*text);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(*text));
            out += hex;
        }
    }
    return out;
}

std::string LocaleName(LCID lcid) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) {
        return "(no name, error " + std::to_string(GetLastError()) + ")";
    }
    return Ascii(name);
}

void PrintLocale(const char* label, LCID lcid) {
    std::printf("%s: 0x%04lX %s\n", label, static_cast<unsigned long>(lcid), LocaleName(lcid).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--acp") == 0) {
        std::printf("%u\n", GetACP());
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: probe [--acp]\n");
        return 2;
    }
    std::printf("ansi code page: %u\n", GetACP());
    std::printf("oem code page: %u\n", GetOEMCP());
    PrintLocale("user default locale", GetUserDefaultLCID());
    PrintLocale("system default locale", GetSystemDefaultLCID());
    const LANGID uiLanguage = GetUserDefaultUILanguage();
    PrintLocale("user default ui language", MAKELCID(uiLanguage, SORT_DEFAULT));
    wchar_t layout[KL_NAMELENGTH] = {};
    if (GetKeyboardLayoutNameW(layout) == 0) {
        std::printf("keyboard layout: (unknown, error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("keyboard layout: %s\n", Ascii(layout).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
