// The resources of the built brhtml.exe: the version the project defines, in
// every field Explorer shows, and the manifest's settings.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/version.h"
#include "harness.h"

namespace brhtml::e2e {
namespace {

// Reads one field from the string table for language 0411 (Japanese) and code page 04B0 (1200,
// Unicode). The info block must already be filled by GetFileVersionInfoA. An absent or empty field
// comes back as "<missing>", so a comparison with the expected text fails readably.
std::string VersionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\041104B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
        return "<missing>";
    // The value points into the info block, so the caller gets a copy of its own.
    return std::string(value);
}

TEST(Resources, VersionMatchesTheProject) {
    const std::string exe = BrhtmlPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, info.data()));

    // The root block "\\" is the fixed, language-neutral part of the resource; the pointer is
    // valid only while info lives.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts, high word first: MS 0x00010002 and LS 0x00030000 give
    // "1.2.3". The fourth part, the low word of LS, is left out.
    const std::string fixedVersion = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                     std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                     std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(fixedVersion, BRHTML_VERSION);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    EXPECT_EQ(VersionString(info, "FileVersion"), BRHTML_VERSION);
    EXPECT_EQ(VersionString(info, "ProductVersion"), BRHTML_VERSION);
    EXPECT_EQ(VersionString(info, "ProductName"), "brhtml");
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "brhtml.exe");
    // These fields only have to be present and not empty; their wording may change freely.
    for (const char* field : {"FileDescription", "CompanyName", "LegalCopyright", "InternalName"}) {
        SCOPED_TRACE(field);
        EXPECT_NE(VersionString(info, field), "<missing>");
    }
}

TEST(Resources, ManifestAndIcon) {
    // Mapped as data, the program's code does not run, yet its resources can be found.
    HMODULE exe = LoadLibraryExA(BrhtmlPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    // Type 24 is RT_MANIFEST.
    HRSRC found = FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const char* data = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    // Resource data has no terminating NUL, so its length must come from SizeofResource.
    const std::string manifest(data, SizeofResource(exe, found));
    // clang-format off
    const std::vector<std::string> parts = {
        "level=\"asInvoker\"", "Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "PerMonitorV2",
        ">true/pm<", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "name=\"brhtml\" version=\"" BRHTML_VERSION ".0\""};
    // clang-format on
    for (const std::string& part : parts) {
        SCOPED_TRACE(part);
        EXPECT_NE(manifest.find(part), std::string::npos);
    }
#ifdef BRHTML_TEST_CODE_PAGE
    // A test build beside its own test programs: the code page its manifest
    // sets, and only that.
    EXPECT_NE(manifest.find(">" BRHTML_TEST_CODE_PAGE "</activeCodePage>"), std::string::npos);
#else
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos) << "the program uses the system's code page";
#endif
    // Type 14 is RT_GROUP_ICON.
    EXPECT_NE(FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)), nullptr) << "no icon";
    FreeLibrary(exe);
}

}  // namespace
}  // namespace brhtml::e2e
