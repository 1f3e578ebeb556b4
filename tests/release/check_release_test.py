#!/usr/bin/env python3
"""The release check catches what a hand edit or a broken step would leave.

A release folder is written by tools/lib/release_dist.py from a small fake
build; the check must pass on it as written and fail, naming the problem,
on each fault of the table.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "lib"))
from check_release import check_release  # noqa: E402

VERSION = "9.8.7"
IDENTIFIER = "Test.brhtml"
SETTINGS = """publisher: Test publisher
package_identifier: Test.brhtml
homepage: https://test.example/
download_base: https://test.example/dl/
"""


def edit(path: Path, old: str, new: str) -> None:
    text = path.read_text(encoding="utf-8")
    assert old in text, f"{old!r} not in {path.name}"
    path.write_text(text.replace(old, new, 1), encoding="utf-8")


def edit_re(path: Path, pattern: str, new: str) -> None:
    text = path.read_text(encoding="utf-8")
    changed = re.sub(pattern, new, text, count=1, flags=re.MULTILINE)
    assert changed != text, f"{pattern!r} not in {path.name}"
    path.write_text(changed, encoding="utf-8")


def edit_scoop(dist: Path, change) -> None:
    path = dist / "scoop" / "brhtml.json"
    manifest = json.loads(path.read_text(encoding="utf-8"))
    change(manifest)
    path.write_text(json.dumps(manifest, ensure_ascii=False, indent=4), encoding="utf-8")


def add_to_zip(dist: Path) -> None:
    with zipfile.ZipFile(dist / f"brhtml-{VERSION}-win64.zip", "a") as archive:
        archive.writestr("extra.dll", b"x")


INSTALLER = f"winget/{IDENTIFIER}.installer.yaml"
LOCALE = f"winget/{IDENTIFIER}.locale.ja-JP.yaml"
VERSION_FILE = f"winget/{IDENTIFIER}.yaml"

# (what is wrong, the change, a part of the problem the check must print)
FAULTS = [
    ("a wrong winget hash", lambda d: edit_re(d / INSTALLER, r'(InstallerSha256: ")[0-9A-F]', r"\g<1>0"),
     "InstallerSha256 is not the SHA-256"),
    ("the hash unquoted and in lower case",
     lambda d: edit_re(d / INSTALLER, r'InstallerSha256: "([0-9A-F]{64})"', lambda m: "InstallerSha256: " + m.group(1).lower()),
     "not quoted upper-case hex"),
    ("a required field missing", lambda d: edit_re(d / LOCALE, r"^ShortDescription: .*\n", ""),
     "lacks the required field ShortDescription"),
    ("another manifest version", lambda d: edit(d / VERSION_FILE, "ManifestVersion: 1.12.0", "ManifestVersion: 1.10.0"),
     "must be '1.12.0'"),
    ("an architecture winget does not know", lambda d: edit(d / INSTALLER, "Architecture: x64", "Architecture: amd64"),
     "'amd64' is not one of"),
    ("an identifier without a publisher part", lambda d: edit(d / VERSION_FILE, f"PackageIdentifier: {IDENTIFIER}",
                                                              "PackageIdentifier: brhtml"),
     "does not match"),
    ("a zip without its nested installer", lambda d: edit_re(d / INSTALLER, r"^NestedInstallerFiles:\n(- .*\n)(  .*\n)*", ""),
     "a zip needs NestedInstallerType and NestedInstallerFiles"),
    ("a winget version other than CMake's", lambda d: edit(d / LOCALE, f"PackageVersion: {VERSION}", "PackageVersion: 9.8.6"),
     "PackageVersion is not 9.8.7"),
    ("a wrong Scoop hash", lambda d: edit_scoop(d, lambda m: m.update(hash="0" * 64)),
     "hash is not the SHA-256"),
    ("a field Scoop does not know", lambda d: edit_scoop(d, lambda m: m.update(bins="brhtml.exe")),
     "unknown field bins"),
    ("a shortcut of one string", lambda d: edit_scoop(d, lambda m: m.update(shortcuts=[["brhtml.exe"]])),
     "fewer than 2 items"),
    ("a Scoop field of the wrong type", lambda d: edit_scoop(d, lambda m: m.update(version=2)),
     "version: is int"),
    ("a variable in the download address", lambda d: edit_scoop(d, lambda m: m.update(url=m["url"] + "?$version")),
     "must not match"),
    ("Scoop's required licence missing", lambda d: edit_scoop(d, lambda m: m.pop("license")),
     "lacks the required field license"),
    ("an autoupdate address that gives another file",
     lambda d: edit_scoop(d, lambda m: m["autoupdate"].update(url="https://test.example/dl/latest.zip")),
     "autoupdate's url does not give url"),
    ("a sum that does not fit", lambda d: edit_re(d / "SHA256SUMS", r"^[0-9a-f]", "0"),
     "SHA256SUMS: does not give the SHA-256"),
    ("a file too many in the zip", add_to_zip, "holds ['LICENSE.txt', 'README.txt', 'brhtml.exe', 'extra.dll']"),
    # The README's pictures lie beside the release folder here.
    ("pictures of another version", lambda d: (d.parent / "screenshots" / "VERSION").write_text("9.8.6\n"),
     "the pictures show version 9.8.6, not 9.8.7 of CMakeLists.txt"),
    ("pictures without their version", lambda d: (d.parent / "screenshots" / "VERSION").unlink(),
     "VERSION: missing: run tools/screenshots"),
    ("a picture of words the program no longer says",
     lambda d: edit(d.parent / "screenshots" / "TEXTS", "file-3-title\tbrhtml Ver 9.8.7 - T\tTitle?",
                    "file-3-title\tbrhtml Ver 9.8.7 - T\tOld title?"),
     "file-3-title shows ('brhtml Ver 9.8.7 - T', 'Old title?'), not what the program says now"),
    ("a picture of another version's caption",
     lambda d: edit(d.parent / "screenshots" / "TEXTS", "clipboard-4-url\tbrhtml Ver 9.8.7", "clipboard-4-url\tbrhtml Ver 9.8.6"),
     "clipboard-4-url shows ('brhtml Ver 9.8.6 - T'"),
    ("a file question without the file's name between its pieces",
     lambda d: edit(d.parent / "screenshots" / "TEXTS", "File \"C:\\\\m.txt\" to\\r\\n\"", "File \"C:\\\\m.txt\""),
     "file-1-confirm shows"),
    ("an error report without its pieces",
     lambda d: edit(d.parent / "screenshots" / "TEXTS", " at 0000 happened.", " happened."),
     "error-report shows"),
    ("a picture without its text",
     lambda d: edit_re(d.parent / "screenshots" / "TEXTS", r"(?m)^file-5-cancelled\t.*\n", ""),
     "no text of file-5-cancelled"),
    ("a text without its picture", lambda d: (d.parent / "screenshots" / "file-2-special-chars.png").unlink(),
     "no picture file-2-special-chars.png"),
    ("pictures without their texts", lambda d: (d.parent / "screenshots" / "TEXTS").unlink(),
     "TEXTS: missing: run tools/screenshots"),
]

# The program's texts the pictures must show, in the form of
# src/app/messages.h, and TEXTS as the picture program records them.
MESSAGES = r"""inline constexpr char AppTitle[] = "brhtml Ver " BRHTML_VERSION " - T";
inline constexpr char UrlQuestion[] = "URL?\r\n";
inline constexpr char HtmlOfferQuestion[] = "Html?";
inline constexpr char LineBreakQuestion[] = "Break <br>?";
inline constexpr char ClipboardSpecialCharsQuestion[] =
    "Special " "on the \"clipboard\"?";
inline constexpr char NoFragmentMessage[] = "None.\r\nKept.";
inline constexpr char FileSpecialCharsQuestion[] = "Special?";
inline constexpr char TitleQuestion[] = "Title?";
inline constexpr char CancelledMessage[] = "Cancelled.";
inline constexpr char SaveDialogTitle[] = "Save as";
inline constexpr char ErrorReportCaption[] = "Error";
inline constexpr char ReportAtModule[] = " in ";
inline constexpr char ReportAtOffset[] = " at ";
inline constexpr char ReportHappened[] = " happened.\r\n";
inline constexpr char FileConfirmationBefore[] = "File \"";
inline constexpr char FileConfirmationBetween[] = "\" to\r\n\"";
inline constexpr char FileConfirmationAfter[] = "\"?";
"""
TEXTS = "".join(f"{line}\n" for line in [
    "clipboard-1-html-offer\tbrhtml Ver 9.8.7 - T\tHtml?",
    "clipboard-2-line-breaks\tbrhtml Ver 9.8.7 - T\tBreak <br>?",
    "clipboard-3-special-chars\tbrhtml Ver 9.8.7 - T\tSpecial on the \"clipboard\"?",
    "clipboard-4-url\tbrhtml Ver 9.8.7 - T\tURL?\\r\\nhttp://example.com/",
    "clipboard-5-no-fragment\tbrhtml Ver 9.8.7 - T\tNone.\\r\\nKept.",
    "file-1-confirm\tbrhtml Ver 9.8.7 - T\tFile \"C:\\\\m.txt\" to\\r\\n\"C:\\\\m.html\"?",
    "file-2-special-chars\tbrhtml Ver 9.8.7 - T\tSpecial?",
    "file-3-title\tbrhtml Ver 9.8.7 - T\tTitle?",
    "file-4-save-dialog\tSave as\t",
    "file-5-cancelled\tbrhtml Ver 9.8.7 - T\tCancelled.",
    "error-report\tError\tEFOpenError in brhtml.exe at 0000 happened.\\r\\nNo file.\\r\\n",
    "western-file-confirm\tbrhtml Ver 9.8.7 - T\tFile \"C:\\\\x.txt\" to\\r\\n\"C:\\\\x.html\"?",
])


class CheckRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = Path(tempfile.mkdtemp())
        build = cls.temp / "build"
        (build / "packaging").mkdir(parents=True)
        (build / "brhtml.exe").write_bytes(b"MZ not really an exe")
        (build / "packaging" / "README.txt").write_bytes(b"readme\r\n")
        (build / "packaging" / "LICENSE.txt").write_bytes(b"MIT License\r\n")
        (build / "CMakeCache.txt").write_text(f"CMAKE_PROJECT_VERSION:STATIC={VERSION}\n")
        cls.settings = cls.temp / "release.yaml"
        cls.settings.write_text(SETTINGS)
        cls.cmakelists = cls.temp / "CMakeLists.txt"
        cls.cmakelists.write_text(f"project(brhtml VERSION {VERSION} LANGUAGES CXX)\n")
        cls.pictures = cls.temp / "screenshots"
        cls.pictures.mkdir()
        (cls.pictures / "VERSION").write_text(f"{VERSION}\n")
        (cls.pictures / "TEXTS").write_text(TEXTS, encoding="utf-8")
        for line in TEXTS.splitlines():
            (cls.pictures / f"{line.split(chr(9))[0]}.png").write_bytes(b"\x89PNG")
        (cls.temp / "src" / "app").mkdir(parents=True)
        (cls.temp / "src" / "app" / "messages.h").write_text(MESSAGES, encoding="utf-8")
        cls.good = cls.temp / "dist"
        subprocess.run([sys.executable, str(ROOT / "tools" / "lib" / "release_dist.py"), str(build),
                        str(cls.settings), str(cls.good)], check=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH="1797292800"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    def test_release_as_written_passes(self):
        self.assertEqual(check_release(self.good, self.settings, self.cmakelists, self.pictures), [])

    def test_each_fault_is_named(self):
        for shows, change, expected in FAULTS:
            with self.subTest(shows):
                faulty = self.temp / "faulty"
                shutil.rmtree(faulty, ignore_errors=True)
                dist, pictures = faulty / "dist", faulty / "screenshots"
                shutil.copytree(self.good, dist)
                shutil.copytree(self.pictures, pictures)
                change(dist)
                problems = check_release(dist, self.settings, self.cmakelists, pictures)
                self.assertTrue(any(expected in p for p in problems), f"{expected!r} not in {problems}")

    def test_a_version_other_than_cmakes_finds_no_zip(self):
        cmakelists = self.temp / "Other.txt"
        cmakelists.write_text("project(brhtml VERSION 9.8.8)\n")
        problems = check_release(self.good, self.settings, cmakelists, self.pictures)
        self.assertTrue(any("no brhtml-9.8.8-win64.zip" in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
