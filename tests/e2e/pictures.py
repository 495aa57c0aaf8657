"""The pictures the end-to-end cases look at: the game's own screenshots
and pictures (8-bit palettized PNG and BMP, read without any library) and
what the X server shows (the PPM that x_capture writes), with the
comparisons the cases make on them."""

import struct
import zlib

from verdict import check


class Picture:
    """An 8-bit palettized picture: its size, its palette (RGB triples) and
    its rows of palette indices, top first."""

    def __init__(self, width, height, palette, rows):
        self.width, self.height, self.palette, self.rows = width, height, palette, rows

    def colour(self, x, y):
        return self.palette[self.rows[y][x]]

    def colours(self, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        used = set()
        for y in range(y0, y1):
            used.update(self.rows[y][x0:x1])
        return {self.palette[i] for i in used}

    def all_black(self):
        return self.colours() <= {(0, 0, 0)}

    def shrunk(self, scale):
        """The logical frame of a screenshot taken at `scale`, after checking
        that every pixel is repeated `scale` times each way."""
        check(self.width % scale == 0 and self.height % scale == 0, "size not a multiple")
        rows = []
        for y in range(0, self.height, scale):
            row = self.rows[y][::scale]
            wide = bytes(b for b in row for _ in range(scale))
            for dy in range(scale):
                check(self.rows[y + dy] == wide, "row %d is not enlarged by %d" % (y + dy, scale))
            rows.append(row)
        return Picture(self.width // scale, self.height // scale, self.palette, rows)


class Capture:
    """A capture of the X server's pixels: its size and its rows of RGB
    triples, top first."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def colour(self, x, y):
        return self.rows[y][x]

    def colours(self):
        used = set()
        for row in self.rows:
            used.update(row)
        return used

    def box_not(self, colour):
        """The smallest box (x0, y0, x1, y1, ends excluded) holding every
        pixel of another colour, or None."""
        ys = [y for y, row in enumerate(self.rows) if any(c != colour for c in row)]
        if not ys:
            return None
        xs = [x for x in range(self.width) if any(self.rows[y][x] != colour for y in ys)]
        return xs[0], ys[0], xs[-1] + 1, ys[-1] + 1


def read_ppm(path):
    """A binary PPM (P6, 8 bits a channel) as tests/e2e/x_capture.c writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    check(len(fields) == 5 and fields[0] == b"P6" and fields[3] == b"255", "%s is no PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[len(data) - 3 * width * height:]
    rows = []
    for y in range(height):
        line = pixels[3 * width * y:3 * width * (y + 1)]
        rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
    return Capture(width, height, rows)


def read_bmp(path):
    """An 8-bit BMP as SDL writes it."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:2] == b"BM", "%s is no BMP" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bpp = struct.unpack_from("<IiiHH", data, 14)
    check(bpp == 8, "%s has %d bits per pixel" % (path, bpp))
    colours = struct.unpack_from("<I", data, 46)[0] or 256
    palette_at = 14 + header_size
    palette = [tuple(data[palette_at + 4 * i + 2 - c] for c in range(3)) for i in range(colours)]
    stride = (width + 3) & ~3
    rows = []
    bottom_up = height > 0
    height = abs(height)
    for y in range(height):
        source = height - 1 - y if bottom_up else y
        start = offset + source * stride
        rows.append(data[start:start + width])
    return Picture(width, height, palette, rows)


def _unfilter(kind, line, previous):
    out = bytearray(line)
    n = len(out)
    if kind == 1:
        for i in range(1, n):
            out[i] = (out[i] + out[i - 1]) & 255
    elif kind == 2:
        for i in range(n):
            out[i] = (out[i] + previous[i]) & 255
    elif kind == 3:
        for i in range(n):
            left = out[i - 1] if i else 0
            out[i] = (out[i] + ((left + previous[i]) >> 1)) & 255
    elif kind == 4:
        for i in range(n):
            a = out[i - 1] if i else 0
            b = previous[i]
            c = previous[i - 1] if i else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out[i] = (out[i] + predictor) & 255
    else:
        check(kind == 0, "PNG filter %d" % kind)
    return bytes(out)


def read_picture(path):
    """One of the game's pictures: an 8-bit palettized PNG (or a BMP, which
    the game's loader reads whatever the name)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"BM":
        return read_bmp(path)
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % path)
    at = 8
    idat = b""
    palette = []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour_type == 3 and interlace == 0,
                  "%s is not an 8-bit palettized PNG" % path)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    rows = []
    previous = bytes(width)
    for y in range(height):
        start = y * (width + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + width], previous)
        rows.append(line)
        previous = line
    return Picture(width, height, palette, rows)


def same_pixels(shot, picture, box):
    """The screenshot's pixels in logical `box` (x, y, w, h) are the
    picture's from the same place, colour for colour."""
    x, y, w, h = box
    for row in range(y, y + h):
        for col in range(x, x + w):
            if shot.colour(col, row) != picture.colour(col, row):
                return False
    return True


def same_piece(shot, at, picture, source, size):
    """The screenshot's pixels at `at` are the picture's at `source`."""
    (x, y), (sx, sy), (w, h) = at, source, size
    for row in range(h):
        for col in range(w):
            if shot.colour(x + col, y + row) != picture.colour(sx + col, sy + row):
                return False
    return True
