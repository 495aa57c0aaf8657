#!/usr/bin/env python3
"""Checks tests/same_pictures.py on variants of a shipped picture written
here: the same pixels in other bytes are the same picture; a changed pixel,
palette entry or size is not.

    same_pictures_check.py SOURCE_DIR SCRATCH_DIR"""

import os
import struct
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "e2e"))

import harness  # noqa: E402


def write_png(path, picture, level, filter_kind):
    """An 8-bit palettized PNG: every row with filter 0 (none) or 1 (sub)."""
    raw = bytearray()
    for row in picture.rows:
        raw.append(filter_kind)
        if filter_kind == 1:
            raw += bytes((row[i] - (row[i - 1] if i else 0)) & 255 for i in range(len(row)))
        else:
            raw += row

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 3, 0,
                                           0, 0)))
        f.write(chunk(b"PLTE", b"".join(bytes(c) for c in picture.palette)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), level)))
        f.write(chunk(b"IEND", b""))


def changed_pixel(p):
    rows = list(p.rows)
    rows[7] = rows[7][:5] + bytes([(rows[7][5] + 1) & 255]) + rows[7][6:]
    return harness.Picture(p.width, p.height, p.palette, rows)


def changed_palette(p):
    palette = list(p.palette)
    r, g, b = palette[200]
    palette[200] = (r ^ 1, g, b)
    return harness.Picture(p.width, p.height, palette, p.rows)


def cut(p):
    return harness.Picture(p.width, p.height - 1, p.palette, p.rows[:-1])


def main():
    source, scratch = sys.argv[1:3]
    os.makedirs(scratch, exist_ok=True)
    original = os.path.join(source, "data", "gfx", "logo.png")
    picture = harness.read_picture(original)
    # name, picture, zlib level, filter, expected status
    cases = [
        ("other_bytes", picture, 1, 1, 0),
        ("other_level", picture, 9, 0, 0),
        ("changed_pixel", changed_pixel(picture), 9, 0, 1),
        ("changed_palette", changed_palette(picture), 9, 0, 1),
        ("one_row_less", cut(picture), 9, 0, 1),
    ]
    failed = False
    for name, variant, level, filter_kind, expected in cases:
        path = os.path.join(scratch, name + ".png")
        write_png(path, variant, level, filter_kind)
        same_bytes = open(path, "rb").read() == open(original, "rb").read()
        result = subprocess.run([sys.executable, os.path.join(here, "same_pictures.py"),
                                 original, path], stdout=subprocess.PIPE)
        if result.returncode != expected or (expected == 0 and same_bytes):
            print("FAIL %s: status %d, expected %d%s: %s" % (
                name, result.returncode, expected, " (same bytes)" if same_bytes else "",
                result.stdout.decode().strip()))
            failed = True
    result = subprocess.run([sys.executable, os.path.join(here, "same_pictures.py"), original,
                             os.path.join(source, "README.md")], stdout=subprocess.PIPE)
    if result.returncode != 2:
        print("FAIL a file that is no picture: status %d" % result.returncode)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
