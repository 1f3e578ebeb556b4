#!/usr/bin/env python3
"""Points the load configuration entry of a linked PE32+ image at the
structure named _load_config_used, and sets the image's checksum again.

    set_load_config.py EXE MAP

GNU ld 2.40, Debian 12's, leaves that entry empty, so the loader would never read
the structure. The structure's address comes from the linker's map (the exe
itself is stripped), the entry's size from the structure's first field. An
entry the linker already filled must match.
"""

import re
import struct
import sys
from array import array

SYMBOL = "_load_config_used"
LOAD_CONFIG_ENTRY = 10


def fail(message):
    sys.exit(f"set_load_config.py: {message}")


def symbol_address(map_path):
    text = open(map_path, encoding="utf-8", errors="replace").read()
    found = re.findall(r"^\s+0x([0-9a-fA-F]+)\s+" + SYMBOL + r"\s*$", text, re.MULTILINE)
    if len(found) != 1:
        fail(f"{map_path} names {SYMBOL} {len(found)} times, not once")
    return int(found[0], 16)


def file_offset(image, headers, rva):
    pe, optional_size, count = headers
    table = pe + 24 + optional_size
    for index in range(count):
        _, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", image, table + 40 * index)
        if address <= rva < address + max(virtual_size, raw_size):
            if rva - address >= raw_size:
                fail(f"RVA {rva:#x} lies in a section's uninitialised part")
            return raw_offset + rva - address
    fail(f"RVA {rva:#x} lies in no section")


def checksum(image, field):
    # The PE checksum: the image's 16-bit words summed with their carries
    # folded back, the checksum field counted as zero, plus the file size.
    padded = bytes(image) + b"\0" * (len(image) % 2)
    words = array("H", padded)
    if sys.byteorder != "little":
        words.byteswap()
    words[field // 2] = 0
    words[field // 2 + 1] = 0
    total = 0
    for word in words:
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16) + len(image)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    exe, map_path = sys.argv[1:]
    image = bytearray(open(exe, "rb").read())
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe : pe + 4] != b"PE\0\0":
        fail(f"{exe} is not a PE image")
    count, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        fail(f"{exe} is not a PE32+ image")
    image_base = struct.unpack_from("<Q", image, optional + 24)[0]
    directories = struct.unpack_from("<I", image, optional + 108)[0]
    if directories <= LOAD_CONFIG_ENTRY:
        fail(f"{exe} has no load configuration entry")

    rva = symbol_address(map_path) - image_base
    size = struct.unpack_from("<I", image, file_offset(image, (pe, optional_size, count), rva))[0]
    entry = optional + 112 + 8 * LOAD_CONFIG_ENTRY
    present = struct.unpack_from("<II", image, entry)
    if present == (rva, size):
        return
    if present != (0, 0):
        fail(f"the linker pointed the entry at {present[0]:#x} ({present[1]} bytes), not at {SYMBOL}")
    struct.pack_into("<II", image, entry, rva, size)
    struct.pack_into("<I", image, optional + 64, checksum(image, optional + 64))
    with open(exe, "wb") as out:
        out.write(image)


if __name__ == "__main__":
    main()
