#!/usr/bin/env python3
"""Checks a release folder offline.

check_release.py DIST_DIR SETTINGS CMAKELISTS SCREENSHOTS
check_release.py --pictures SCREENSHOTS CMAKELISTS

First that the pictures in SCREENSHOTS were taken of this version: their
VERSION file, which tools/screenshots writes, names CMakeLists.txt's
(--pictures checks only that, before anything is built).
Then the winget manifests against the rules of manifest version 1.12.0 (the
required fields, types, lengths, patterns, enumerations and fixed values of
the version, defaultLocale and installer manifests, and the documented rule
that a zip names its nested installer), the Scoop manifest against the
rules of Scoop's app manifest (its fields, no unknown ones, shortcuts as
lists of two to four strings), written from the formats' published schemas
and documentation; then that versions, hashes, URLs and files agree with
CMakeLists.txt, the zip, SHA256SUMS and the settings. Prints every problem
and exits 1 when there is one.
"""

import hashlib
import json
import re
import sys
import zipfile
from pathlib import Path

import yaml

# ---------------------------------------------------------------- winget 1.12.0

NUMBER = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
URL = {"type": str, "pattern": r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$", "max": 2048}
TAG = {"type": str, "min": 1, "max": 40}
LOCALE = {"type": str, "pattern": r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$", "max": 20}
IDENTIFIER_PART = r'[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}'
COMMON = {
    "PackageIdentifier": {"type": str, "pattern": rf"^{IDENTIFIER_PART}(\.{IDENTIFIER_PART}){{1,7}}$", "max": 128},
    "PackageVersion": {"type": str, "pattern": r'^[^\\/:\*\?"<>\|\x01-\x1f]+$', "max": 128},
    "ManifestVersion": {"type": str, "pattern": rf"^{NUMBER}(\.{NUMBER}){{2}}$", "const": "1.12.0"},
}
INSTALLER_TYPES = ["msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable", "font"]
NESTED_FILE = {
    "RelativeFilePath": {"type": str, "min": 1, "max": 512},
    "PortableCommandAlias": {"type": str, "min": 1, "max": 40},
}
INSTALLER_FIELDS = {
    "InstallerType": {"type": str, "enum": INSTALLER_TYPES},
    "NestedInstallerType": {"type": str, "enum": [t for t in INSTALLER_TYPES if t not in ("zip", "pwa")]},
    "NestedInstallerFiles": {"type": list, "max_items": 1024, "items": {"type": dict, "fields": NESTED_FILE,
                                                                       "required": ["RelativeFilePath"]}},
    "ReleaseDate": {"type": str, "pattern": r"^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$"},
    "MinimumOSVersion": {"type": str, "pattern": rf"^{NUMBER}(\.{NUMBER}){{0,3}}$"},
    "Commands": {"type": list, "max_items": 16, "unique": True, "items": TAG},
    "UpgradeBehavior": {"type": str, "enum": ["install", "uninstallPrevious", "deny"]},
}
INSTALLER_ITEM = dict(INSTALLER_FIELDS, **{
    "Architecture": {"type": str, "enum": ["x86", "x64", "arm", "arm64", "neutral"]},
    "InstallerUrl": URL,
    "InstallerSha256": {"type": str, "pattern": r"^[A-Fa-f0-9]{64}$"},
})
WINGET = {
    "version": {
        "required": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
        "fields": dict(COMMON, DefaultLocale=LOCALE, ManifestType={"type": str, "const": "version"}),
    },
    "defaultLocale": {
        "required": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                     "ShortDescription", "ManifestType", "ManifestVersion"],
        "fields": dict(COMMON, **{
            "PackageLocale": LOCALE,
            "Publisher": {"type": str, "min": 2, "max": 256},
            "PublisherUrl": URL,
            "PackageName": {"type": str, "min": 2, "max": 256},
            "PackageUrl": URL,
            "License": {"type": str, "min": 3, "max": 512},
            "LicenseUrl": URL,
            "ShortDescription": {"type": str, "min": 3, "max": 256},
            "Description": {"type": str, "min": 3, "max": 10000},
            "Moniker": TAG,
            "Tags": {"type": list, "max_items": 16, "unique": True, "items": TAG},
            "ReleaseNotesUrl": URL,
            "ManifestType": {"type": str, "const": "defaultLocale"},
        }),
    },
    "installer": {
        "required": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
        "fields": dict(COMMON, **INSTALLER_FIELDS, **{
            "Installers": {"type": list, "min_items": 1, "max_items": 1024,
                           "items": {"type": dict, "fields": INSTALLER_ITEM,
                                     "required": ["Architecture", "InstallerUrl", "InstallerSha256"]}},
            "ManifestType": {"type": str, "const": "installer"},
        }),
    },
}

# ---------------------------------------------------------------- Scoop

STRING_OR_STRINGS = {"type": (str, list), "items": {"type": str}, "min_items": 1}
SCOOP_HASH = r"^([a-fA-F0-9]{64}|(sha1|sha256|sha512|md5):([a-fA-F0-9]{32}|[a-fA-F0-9]{40}|[a-fA-F0-9]{64}|[a-fA-F0-9]{128}))$"
SCOOP_URI = r"^[a-zA-Z][a-zA-Z0-9+.-]*:[^\s]+$"
SCOOP_CHECKVER = {
    "github": {"type": str, "pattern": SCOOP_URI}, "url": {"type": str, "pattern": SCOOP_URI},
    "re": {"type": str, "regex": True}, "regex": {"type": str, "regex": True},
    "jp": {"type": str, "pattern": r"^\$[.\[].*$"}, "jsonpath": {"type": str, "pattern": r"^\$[.\[].*$"},
    "xpath": {"type": str}, "reverse": {"type": bool}, "replace": {"type": str}, "useragent": {"type": str},
    "script": STRING_OR_STRINGS, "sourceforge": {"type": (str, dict)},
}
SCOOP_SHORTCUTS = {"type": list, "min_items": 1, "items": {"type": list, "min_items": 2, "max_items": 4,
                                                           "items": {"type": str}}}
SCOOP_AUTOUPDATE = {
    "url": {"type": (str, list), "pattern": SCOOP_URI, "items": {"type": str, "pattern": SCOOP_URI}},
    "hash": {"type": (dict, list)}, "bin": {"type": (str, list)}, "shortcuts": SCOOP_SHORTCUTS,
    "extract_dir": STRING_OR_STRINGS, "env_add_path": STRING_OR_STRINGS, "env_set": {"type": dict},
    "installer": {"type": dict}, "license": {"type": (str, dict)}, "notes": STRING_OR_STRINGS,
    "persist": {"type": (str, list)}, "psmodule": {"type": dict}, "architecture": {"type": dict},
}
SCOOP = {
    "required": ["version", "homepage", "license"],
    "fields": {
        "$schema": {"type": str}, "##": STRING_OR_STRINGS,
        "version": {"type": str, "pattern": r"^[\w\.\-+_]+$"},
        "description": {"type": str},
        "homepage": {"type": str, "pattern": SCOOP_URI},
        "license": {"type": (str, dict), "fields": {"identifier": {"type": str}, "url": {"type": str}},
                    "required": ["identifier"]},
        "url": {"type": (str, list), "pattern": SCOOP_URI, "not_pattern": r"\$",
                "items": {"type": str, "pattern": SCOOP_URI, "not_pattern": r"\$"}, "min_items": 1, "unique": True},
        "hash": {"type": (str, list), "pattern": SCOOP_HASH, "items": {"type": str, "pattern": SCOOP_HASH},
                 "min_items": 1, "unique": True},
        "bin": {"type": (str, list), "min_items": 1, "items": {"type": (str, list), "items": {"type": str}}},
        "shortcuts": SCOOP_SHORTCUTS,
        "checkver": {"type": (str, dict), "regex": True, "fields": SCOOP_CHECKVER},
        "autoupdate": {"type": dict, "fields": SCOOP_AUTOUPDATE},
        "architecture": {"type": dict}, "persist": {"type": (str, list)}, "cookie": {"type": dict},
        "depends": STRING_OR_STRINGS, "env_add_path": STRING_OR_STRINGS, "env_set": {"type": dict},
        "extract_dir": STRING_OR_STRINGS, "extract_to": STRING_OR_STRINGS, "innosetup": {"type": bool},
        "installer": {"type": dict}, "uninstaller": {"type": dict}, "notes": STRING_OR_STRINGS,
        "post_install": STRING_OR_STRINGS, "post_uninstall": STRING_OR_STRINGS,
        "pre_install": STRING_OR_STRINGS, "pre_uninstall": STRING_OR_STRINGS,
        "psmodule": {"type": dict}, "suggest": {"type": dict},
    },
}


class Problems(list):
    def add(self, where: str, what: str) -> None:
        self.append(f"{where}: {what}")


def check_count(count: int, rule: dict, low: str, high: str, unit: str, where: str, problems: Problems) -> None:
    if low in rule and count < rule[low]:
        problems.add(where, f"fewer than {rule[low]} {unit}")
    if high in rule and count > rule[high]:
        problems.add(where, f"more than {rule[high]} {unit}")


def check_value(value, rule: dict, where: str, problems: Problems) -> None:
    """One value against a rule: type, const, enum, lengths, patterns, items,
    and for objects their fields (no unknown ones) and required fields."""
    types = rule["type"] if isinstance(rule["type"], tuple) else (rule["type"],)
    # YAML reads an unquoted date or number as such: the schemas want strings.
    if not isinstance(value, types) or (isinstance(value, bool) and bool not in types):
        problems.add(where, f"is {type(value).__name__}, not {' or '.join(t.__name__ for t in types)}")
        return
    if "const" in rule and value != rule["const"]:
        problems.add(where, f"is {value!r}, must be {rule['const']!r}")
    if "enum" in rule and value not in rule["enum"]:
        problems.add(where, f"{value!r} is not one of {rule['enum']}")
    if isinstance(value, str):
        check_count(len(value), rule, "min", "max", "characters", where, problems)
        if "pattern" in rule and not re.search(rule["pattern"], value):
            problems.add(where, f"{value!r} does not match {rule['pattern']}")
        if "not_pattern" in rule and re.search(rule["not_pattern"], value):
            problems.add(where, f"{value!r} must not match {rule['not_pattern']}")
        if rule.get("regex"):
            try:
                re.compile(value)
            except re.error as error:
                problems.add(where, f"not a regular expression: {error}")
    if isinstance(value, list):
        check_count(len(value), rule, "min_items", "max_items", "items", where, problems)
        if rule.get("unique") and len({json.dumps(v, sort_keys=True) for v in value}) != len(value):
            problems.add(where, "items repeat")
        for i, item in enumerate(value):
            check_value(item, rule.get("items", {"type": object}), f"{where}[{i}]", problems)
    if isinstance(value, dict) and "fields" in rule:
        check_object(value, rule, where, problems)


def check_object(document, rule: dict, where: str, problems: Problems) -> None:
    if not isinstance(document, dict):
        problems.add(where, "is not a mapping")
        return
    for name in rule.get("required", []):
        if name not in document:
            problems.add(where, f"lacks the required field {name}")
    for name, value in document.items():
        if name not in rule["fields"]:
            problems.add(where, f"unknown field {name}")
        else:
            check_value(value, rule["fields"][name], f"{where}.{name}", problems)


def sha256(path: Path) -> str:
    return hashlib.sha256(path.read_bytes()).hexdigest()


def cmake_version(cmakelists: Path) -> str:
    match = re.search(r"project\(\s*brhtml\s+VERSION\s+([0-9.]+)", cmakelists.read_text(encoding="utf-8"))
    return match.group(1) if match else ""


def program_texts(messages: Path, version: str) -> dict:
    """The program's own texts of src/app/messages.h by name, as C string
    literals give them (BRHTML_VERSION standing for the version)."""
    source = messages.read_text(encoding="utf-8")
    texts = {}
    for match in re.finditer(r'inline constexpr char (\w+)\[\] =\s*((?:"(?:\\.|[^"\\])*"|BRHTML_VERSION|\s)+);',
                             source):
        text = ""
        for piece in re.finditer(r'"((?:\\.|[^"\\])*)"|BRHTML_VERSION', match.group(2)):
            if piece.group(1) is None:
                text += version
                continue
            text += re.sub(r"\\(.)", lambda e: {"r": "\r", "n": "\n", "t": "\t"}.get(e.group(1), e.group(1)),
                           piece.group(1))
        texts[match.group(1)] = text
    return texts


# Each picture of docs/screenshots and what the box in it must say, by the
# names of messages.h: its caption, and its text as one text ("is"), or
# pieces around the file names ("frame"), or pieces it holds ("holds").
PICTURES = {
    "clipboard-1-html-offer": ("AppTitle", "is", ["HtmlOfferQuestion"]),
    "clipboard-2-line-breaks": ("AppTitle", "is", ["LineBreakQuestion"]),
    "clipboard-3-special-chars": ("AppTitle", "is", ["ClipboardSpecialCharsQuestion"]),
    "clipboard-4-url": ("AppTitle", "is", ["UrlQuestion", "http://example.com/"]),
    "clipboard-5-no-fragment": ("AppTitle", "is", ["NoFragmentMessage"]),
    "file-1-confirm": ("AppTitle", "frame", ["FileConfirmationBefore", "FileConfirmationBetween",
                                             "FileConfirmationAfter"]),
    "file-2-special-chars": ("AppTitle", "is", ["FileSpecialCharsQuestion"]),
    "file-3-title": ("AppTitle", "is", ["TitleQuestion"]),
    "file-4-save-dialog": ("SaveDialogTitle", "is", []),
    "file-5-cancelled": ("AppTitle", "is", ["CancelledMessage"]),
    "error-report": ("ErrorReportCaption", "holds", ["ReportAtModule", "ReportAtOffset", "ReportHappened"]),
    "western-file-confirm": ("AppTitle", "frame", ["FileConfirmationBefore", "FileConfirmationBetween",
                                                   "FileConfirmationAfter"]),
}


def unescape_recorded(field: str) -> str:
    return re.sub(r"\\(.)", lambda e: {"r": "\r", "n": "\n", "t": "\t"}.get(e.group(1), e.group(1)), field)


def says_what_it_must(rule: tuple, texts: dict, caption: str, text: str) -> bool:
    caption_name, how, names = rule
    if caption != texts.get(caption_name):
        return False
    pieces = [texts.get(name, name) for name in names]
    if how == "is":
        return text == "".join(pieces)
    if how == "frame":
        before, between, after = pieces
        return text.startswith(before) and text.endswith(after) and between in text[len(before):]
    return all(piece in text for piece in pieces)


def check_pictures(screenshots: Path, cmakelists: Path) -> Problems:
    """The README's pictures show the version being released, and each box
    in them says what the program's texts (src/app/messages.h beside
    CMakeLists.txt) say now: TEXTS, which the picture program writes from
    the very boxes it pictures, records what each said."""
    problems = Problems()
    version = cmake_version(cmakelists)
    stamp = screenshots / "VERSION"
    if not stamp.is_file():
        problems.add(str(stamp), "missing: run tools/screenshots")
        return problems
    taken = stamp.read_text(encoding="ascii").strip()
    if taken != version:
        problems.add(str(stamp), f"the pictures show version {taken}, not {version} of CMakeLists.txt: "
                     "run tools/screenshots and commit the pictures")
    recorded_path = screenshots / "TEXTS"
    if not recorded_path.is_file():
        problems.add(str(recorded_path), "missing: run tools/screenshots")
        return problems
    texts = program_texts(cmakelists.parent / "src" / "app" / "messages.h", version)
    recorded = {}
    for line in recorded_path.read_text(encoding="utf-8").splitlines():
        fields = line.split("\t")
        if len(fields) != 3:
            problems.add(str(recorded_path), f"not a line of name, caption and text: {line!r}")
            continue
        recorded[fields[0]] = (unescape_recorded(fields[1]), unescape_recorded(fields[2]))
    for name, rule in PICTURES.items():
        if not (screenshots / f"{name}.png").is_file():
            problems.add(str(screenshots), f"no picture {name}.png")
        if name not in recorded:
            problems.add(str(recorded_path), f"no text of {name}: run tools/screenshots")
        elif not says_what_it_must(rule, texts, *recorded[name]):
            problems.add(str(recorded_path), f"{name} shows {recorded[name]!r}, not what the program says now: "
                         "run tools/screenshots and commit the pictures")
    return problems


def check_release(dist: Path, settings_path: Path, cmakelists: Path, screenshots: Path) -> Problems:
    problems = Problems()
    settings = yaml.safe_load(settings_path.read_text(encoding="utf-8"))
    version = cmake_version(cmakelists)
    if not version:
        problems.add(str(cmakelists), "no project version")
        return problems
    problems.extend(check_pictures(screenshots, cmakelists))
    zip_name = f"brhtml-{version}-win64.zip"
    zip_path = dist / zip_name
    if not zip_path.is_file():
        problems.add(str(dist), f"no {zip_name} (the version of CMakeLists.txt)")
        return problems
    zip_hash = sha256(zip_path)
    url = f"{settings['download_base']}v{version}/{zip_name}"

    # The zip and the sums.
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        if names != ["LICENSE.txt", "README.txt", "brhtml.exe"]:
            problems.add(zip_name, f"holds {names}, not LICENSE.txt, README.txt and brhtml.exe in that order")
        elif archive.read("brhtml.exe") != (dist / "brhtml.exe").read_bytes():
            problems.add(zip_name, "its brhtml.exe differs from the one beside it")
    sums = {}
    for line in (dist / "SHA256SUMS").read_text(encoding="ascii").splitlines():
        match = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
        if not match:
            problems.add("SHA256SUMS", f"line {line!r} is not in the sha256sum format")
            continue
        sums[match.group(2)] = match.group(1)
    for name in (zip_name, "brhtml.exe"):
        if sums.get(name) != sha256(dist / name):
            problems.add("SHA256SUMS", f"does not give the SHA-256 of {name}")

    # winget: three files named after the identifier, each by its rules.
    identifier = settings["package_identifier"]
    files = {
        "version": dist / "winget" / f"{identifier}.yaml",
        "defaultLocale": dist / "winget" / f"{identifier}.locale.ja-JP.yaml",
        "installer": dist / "winget" / f"{identifier}.installer.yaml",
    }
    manifests = {}
    for kind, path in files.items():
        if not path.is_file():
            problems.add(str(path), "missing")
            continue
        document = yaml.safe_load(path.read_text(encoding="utf-8"))
        check_object(document, WINGET[kind], path.name, problems)
        manifests[kind] = document if isinstance(document, dict) else {}
    for kind, document in manifests.items():
        if document.get("PackageIdentifier") != identifier:
            problems.add(files[kind].name, f"PackageIdentifier is not {identifier}")
        if document.get("PackageVersion") != version:
            problems.add(files[kind].name, f"PackageVersion is not {version}, the version of CMakeLists.txt")
    if "version" in manifests and manifests["version"].get("DefaultLocale") != "ja-JP":
        problems.add(files["version"].name, "DefaultLocale is not ja-JP")
    if "defaultLocale" in manifests:
        locale = manifests["defaultLocale"]
        for field, want in (("PackageLocale", "ja-JP"), ("License", "MIT"), ("Publisher", settings["publisher"]),
                            ("PackageUrl", settings["homepage"])):
            if locale.get(field) != want:
                problems.add(files["defaultLocale"].name, f"{field} is not {want!r}")
        if not re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", str(locale.get("ShortDescription", ""))):
            problems.add(files["defaultLocale"].name, "ShortDescription is not in Japanese")
    if "installer" in manifests:
        installer = manifests["installer"]
        name = files["installer"].name
        if installer.get("InstallerType") != "zip" or installer.get("NestedInstallerType") != "portable":
            problems.add(name, "is not a zip with a portable nested installer")
        # A zip names its nested installer; an alias only for a portable one.
        nested = installer.get("NestedInstallerFiles") or []
        if installer.get("InstallerType") == "zip" and not nested:
            problems.add(name, "a zip needs NestedInstallerType and NestedInstallerFiles")
        if nested != [{"RelativeFilePath": "brhtml.exe", "PortableCommandAlias": "brhtml"}]:
            problems.add(name, "NestedInstallerFiles is not brhtml.exe with the alias brhtml")
        installers = installer.get("Installers") or [{}]
        for i, item in enumerate(installers):
            if not isinstance(item, dict):
                continue
            if item.get("Architecture") != "x64":
                problems.add(f"{name}.Installers[{i}]", "Architecture is not x64")
            if item.get("InstallerUrl") != url:
                problems.add(f"{name}.Installers[{i}]", f"InstallerUrl is not {url}")
            if str(item.get("InstallerSha256", "")).upper() != zip_hash.upper():
                problems.add(f"{name}.Installers[{i}]", f"InstallerSha256 is not the SHA-256 of {zip_name}")
        text = files["installer"].read_text(encoding="utf-8")
        if not re.search(r'^\s*InstallerSha256: "[0-9A-F]{64}"$', text, re.MULTILINE):
            problems.add(name, "InstallerSha256 is not quoted upper-case hex")

    # Scoop.
    scoop_path = dist / "scoop" / "brhtml.json"
    if not scoop_path.is_file():
        problems.add(str(scoop_path), "missing")
        return problems
    try:
        scoop = json.loads(scoop_path.read_text(encoding="utf-8"))
    except json.JSONDecodeError as error:
        problems.add("brhtml.json", f"not JSON: {error}")
        return problems
    check_object(scoop, SCOOP, "brhtml.json", problems)
    for field, want in (("version", version), ("homepage", settings["homepage"]), ("license", "MIT"),
                        ("url", url), ("bin", "brhtml.exe")):
        if scoop.get(field) != want:
            problems.add("brhtml.json", f"{field} is not {want!r}")
    if str(scoop.get("hash", "")).lower() != zip_hash:
        problems.add("brhtml.json", f"hash is not the SHA-256 of {zip_name}")
    if not isinstance(scoop.get("description"), str) or not scoop.get("description"):
        problems.add("brhtml.json", "has no description")
    for shortcut in scoop.get("shortcuts") or []:
        if isinstance(shortcut, list) and shortcut and shortcut[0] != "brhtml.exe":
            problems.add("brhtml.json", f"shortcut {shortcut} does not start brhtml.exe")
    if not scoop.get("shortcuts"):
        problems.add("brhtml.json", "has no Start-menu shortcut")
    checkver = scoop.get("checkver")
    regex = checkver.get("regex") if isinstance(checkver, dict) else checkver
    try:
        match = re.search(regex, zip_name) if isinstance(regex, str) else None
    except re.error:
        match = None
    if not match or match.group(1) != version:
        problems.add("brhtml.json", f"checkver's regex does not find version {version} in {zip_name}")
    autoupdate = scoop.get("autoupdate")
    auto_url = autoupdate.get("url") if isinstance(autoupdate, dict) else None
    if not isinstance(auto_url, str) or auto_url.replace("$version", version) != url or "$version" not in auto_url:
        problems.add("brhtml.json", "autoupdate's url does not give url for this version")
    return problems


def main() -> None:
    if len(sys.argv) == 4 and sys.argv[1] == "--pictures":
        problems = check_pictures(Path(sys.argv[2]), Path(sys.argv[3]))
        for problem in problems:
            print(problem, file=sys.stderr)
        if problems:
            sys.exit(1)
        return
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    dist, settings, cmakelists, screenshots = (Path(a) for a in sys.argv[1:])
    problems = check_release(dist, settings, cmakelists, screenshots)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"{dist}: the zip, SHA256SUMS and the winget and Scoop manifests agree and follow their rules; "
          "the pictures show this version")


if __name__ == "__main__":
    main()
