#!/usr/bin/env python3
"""Whether two of the game's pictures (8-bit palettized PNG) are the same
picture: the same size, palette and pixels once decoded, whatever bytes
the compressor wrote for them (zlib builds differ there).

    same_pictures.py A B

Exit status 0 the same, 1 different (what differs is printed), 2 when a
file cannot be read as such a picture."""

import os
import sys

# Runs from the source tree: leave no bytecode there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))

import harness  # noqa: E402


def difference(a, b):
    """What first differs between pictures a and b, or None."""
    if (a.width, a.height) != (b.width, b.height):
        return "size %dx%d against %dx%d" % (a.width, a.height, b.width, b.height)
    if len(a.palette) != len(b.palette):
        return "%d palette entries against %d" % (len(a.palette), len(b.palette))
    for i, (ca, cb) in enumerate(zip(a.palette, b.palette)):
        if ca != cb:
            return "palette entry %d is %s against %s" % (i, ca, cb)
    for y, (ra, rb) in enumerate(zip(a.rows, b.rows)):
        if ra != rb:
            x = next(x for x in range(a.width) if ra[x] != rb[x])
            return "pixel (%d, %d) is %d against %d" % (x, y, ra[x], rb[x])
    return None


def main():
    if len(sys.argv) != 3:
        print("usage: same_pictures.py A B")
        return 2
    try:
        a, b = (harness.read_picture(path) for path in sys.argv[1:])
    except (OSError, ValueError, harness.Failure) as problem:
        print("cannot read: %s" % problem)
        return 2
    differs = difference(a, b)
    if differs is not None:
        print("%s and %s differ: %s" % (sys.argv[1], sys.argv[2], differs))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
