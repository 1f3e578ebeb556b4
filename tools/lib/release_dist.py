#!/usr/bin/env python3
"""Writes the release folder from a built brhtml.exe and its user texts.

release_dist.py BUILD_DIR SETTINGS OUT_DIR

BUILD_DIR holds brhtml.exe, packaging/README.txt and packaging/LICENSE.txt
and the CMake cache with the version; SETTINGS is packaging/release.yaml.
Writes into OUT_DIR: the zip, brhtml.exe beside it, SHA256SUMS, the winget
manifests (winget/) and the Scoop manifest (scoop/brhtml.json). Every date
comes from SOURCE_DATE_EPOCH, so the same build gives the same bytes.
"""

import hashlib
import json
import os
import re
import sys
import time
import zipfile
from pathlib import Path

import yaml

MANIFEST_VERSION = "1.12.0"
LOCALE = "ja-JP"
SHORT_DESCRIPTION = "テキストを HTML に変換する小さなツール（クリップボードとファイル）"
DESCRIPTION = (
    "クリップボードのテキストの改行を <br> に、\" & < > を実体参照に、URL をリンクに変換します。"
    "テキストファイルをドロップすると、完全な HTML ページを書き出します。"
    "質問はすべてメッセージボックスで日本語で表示されます。"
)
TAGS = ["html", "text", "clipboard", "converter"]
ZIP_ENTRIES = ["LICENSE.txt", "README.txt", "brhtml.exe"]
# Zip dates cannot lie before 1980.
ZIP_EPOCH_MINIMUM = 315532800


class Quoted(str):
    """A string YAML writes in double quotes."""


def quoted_representer(dumper, value):
    return dumper.represent_scalar("tag:yaml.org,2002:str", str(value), style='"')


yaml.SafeDumper.add_representer(Quoted, quoted_representer)


def cmake_version(build_dir: Path) -> str:
    cache = (build_dir / "CMakeCache.txt").read_text(encoding="utf-8")
    match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.MULTILINE)
    if not match:
        sys.exit(f"no project version in {build_dir / 'CMakeCache.txt'}")
    return match.group(1).strip()


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def write_zip(path: Path, files: dict, epoch: int) -> None:
    """Entries in name order, one fixed date, no system-specific attributes."""
    stamp = time.gmtime(max(epoch, ZIP_EPOCH_MINIMUM))[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix mode bits
            info.external_attr = 0
            archive.writestr(info, files[name], compresslevel=9)


def dump_yaml(path: Path, schema: str, document: dict) -> None:
    header = (
        f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{schema}.{MANIFEST_VERSION}.schema.json\n"
        "# Written by tools/release.\n\n"
    )
    body = yaml.safe_dump(document, allow_unicode=True, sort_keys=False, width=1000)
    path.write_text(header + body, encoding="utf-8", newline="\n")


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    build_dir, settings_path, out_dir = (Path(a) for a in sys.argv[1:])
    settings = yaml.safe_load(settings_path.read_text(encoding="utf-8"))
    version = cmake_version(build_dir)
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))

    files = {
        "brhtml.exe": (build_dir / "brhtml.exe").read_bytes(),
        "README.txt": (build_dir / "packaging" / "README.txt").read_bytes(),
        "LICENSE.txt": (build_dir / "packaging" / "LICENSE.txt").read_bytes(),
    }
    assert sorted(files) == ZIP_ENTRIES
    out_dir.mkdir(parents=True, exist_ok=True)
    zip_name = f"brhtml-{version}-win64.zip"
    zip_path = out_dir / zip_name
    write_zip(zip_path, files, epoch)
    (out_dir / "brhtml.exe").write_bytes(files["brhtml.exe"])
    zip_hash = sha256(zip_path.read_bytes())
    (out_dir / "SHA256SUMS").write_text(
        f"{zip_hash}  {zip_name}\n{sha256(files['brhtml.exe'])}  brhtml.exe\n", encoding="ascii", newline="\n"
    )

    identifier = settings["package_identifier"]
    homepage = settings["homepage"]
    url = f"{settings['download_base']}v{version}/{zip_name}"
    release_date = time.strftime("%Y-%m-%d", time.gmtime(epoch))

    winget = out_dir / "winget"
    winget.mkdir(exist_ok=True)
    dump_yaml(winget / f"{identifier}.yaml", "version", {
        "PackageIdentifier": identifier,
        "PackageVersion": version,
        "DefaultLocale": LOCALE,
        "ManifestType": "version",
        "ManifestVersion": MANIFEST_VERSION,
    })
    dump_yaml(winget / f"{identifier}.locale.{LOCALE}.yaml", "defaultLocale", {
        "PackageIdentifier": identifier,
        "PackageVersion": version,
        "PackageLocale": LOCALE,
        "Publisher": settings["publisher"],
        "PublisherUrl": homepage,
        "PackageName": "brhtml",
        "PackageUrl": homepage,
        "License": "MIT",
        "ShortDescription": SHORT_DESCRIPTION,
        "Description": DESCRIPTION,
        "Moniker": "brhtml",
        "Tags": TAGS,
        "ManifestType": "defaultLocale",
        "ManifestVersion": MANIFEST_VERSION,
    })
    dump_yaml(winget / f"{identifier}.installer.yaml", "installer", {
        "PackageIdentifier": identifier,
        "PackageVersion": version,
        "InstallerType": "zip",
        "NestedInstallerType": "portable",
        "NestedInstallerFiles": [{"RelativeFilePath": "brhtml.exe", "PortableCommandAlias": "brhtml"}],
        "ReleaseDate": release_date,
        "Installers": [{
            "Architecture": "x64",
            "InstallerUrl": url,
            "InstallerSha256": Quoted(zip_hash.upper()),
        }],
        "ManifestType": "installer",
        "ManifestVersion": MANIFEST_VERSION,
    })

    scoop = out_dir / "scoop"
    scoop.mkdir(exist_ok=True)
    manifest = {
        "version": version,
        "description": SHORT_DESCRIPTION,
        "homepage": homepage,
        "license": "MIT",
        "url": url,
        "hash": zip_hash,
        "bin": "brhtml.exe",
        "shortcuts": [["brhtml.exe", "brhtml"]],
        "checkver": {"url": homepage, "regex": r"brhtml-([\d.]+)-win64\.zip"},
        "autoupdate": {"url": f"{settings['download_base']}v$version/brhtml-$version-win64.zip"},
    }
    (scoop / "brhtml.json").write_text(
        json.dumps(manifest, ensure_ascii=False, indent=4) + "\n", encoding="utf-8", newline="\n"
    )


if __name__ == "__main__":
    main()
