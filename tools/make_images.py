#!/usr/bin/env python3
"""Draws the program's pictures, at build time, in the files a build needs:

  TAVROUpdate.ico       icon 128 (32x32 and 16x16, 32 bpp), for the resource script
  discs.bmp             bitmap 129 (163x278, 24 bpp), for the resource script
  logo.bmp              bitmap 139 (164x297, 24 bpp), for the resource script
  images_embedded.cpp   for the window systems that do not read Windows resource
                        files: icon 128 (32x32) and bitmap 139 as PNG bytes in a
                        C++ table. Bitmap 129 is left out: no dialog shows it.

Standard library only; the same bytes on every run. Usage:

  tools/make_images.py DIRECTORY FILE...   writes each FILE named above into DIRECTORY
"""
import math
import os
import struct
import sys
import zlib


# ---- shapes as signed distances (pixels; negative inside) ------------------

def sd_rounded_rect(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def sd_polygon(px, py, points):
    """Convex or not; points in order."""
    d = float("inf")
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = px - ax, py - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > py) != (by > py) and px < ax + (py - ay) * ex / ey:
            inside = not inside
    return -d if inside else d


def coverage(distance, softness=1.0):
    """Anti-aliased coverage of a pixel centre at `distance` from an edge."""
    return max(0.0, min(1.0, 0.5 - distance / softness))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) / 255 for i in (1, 3, 5))


class Canvas:
    """RGBA floats 0..1, row 0 at the top."""

    def __init__(self, width, height, colour=(0, 0, 0), alpha=1.0):
        self.width, self.height = width, height
        self.rgb = [[colour] * width for _ in range(height)]
        self.alpha = [[alpha] * width for _ in range(height)]

    def fill(self, shade):
        """shade(x, y) -> colour for every pixel centre."""
        for y in range(self.height):
            for x in range(self.width):
                self.rgb[y][x] = shade(x + 0.5, y + 0.5)

    def paint(self, distance, colour, opacity=1.0, softness=1.0, box=None):
        """Paints where distance(x, y) < 0; colour may be a function of (x, y)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                px, py = x + 0.5, y + 0.5
                a = coverage(distance(px, py), softness) * opacity
                if a <= 0:
                    continue
                c = colour(px, py) if callable(colour) else colour
                old_a = self.alpha[y][x]
                new_a = a + old_a * (1 - a)
                if new_a > 0:
                    self.rgb[y][x] = mix(self.rgb[y][x], c, a / new_a) if old_a > 0 else c
                self.alpha[y][x] = new_a

    def bytes_rgb(self, y):
        return bytes(round(max(0.0, min(1.0, v)) * 255) for c in self.rgb[y] for v in c)

    def bytes_rgba(self, y):
        out = bytearray()
        for c, a in zip(self.rgb[y], self.alpha[y]):
            out += bytes(round(max(0.0, min(1.0, v)) * 255) for v in c)
            out.append(round(max(0.0, min(1.0, a)) * 255))
        return bytes(out)


# ---- the pictures -------------------------------------------------------------

def draw_icon(size):
    """A blue rounded square with a white arrow down onto a tray."""
    c = Canvas(size, size, alpha=0.0)
    s = size / 32
    top, bottom = hex_colour("#4FA8FF"), hex_colour("#1552B8")
    square = lambda x, y: sd_rounded_rect(x, y, 1 * s, 1 * s, 31 * s, 31 * s, 6.5 * s)
    c.paint(square, lambda x, y: mix(top, bottom, y / size))
    # A lighter upper half, as a soft gloss.
    gloss = lambda x, y: max(square(x, y) + 1.2 * s, y - 14 * s)
    c.paint(gloss, (1, 1, 1), opacity=0.12)
    white = (1, 1, 1)
    if size >= 24:
        arrow = [(13 * s, 6 * s), (19 * s, 6 * s), (19 * s, 14 * s), (24 * s, 14 * s), (16 * s, 22.5 * s),
                 (8 * s, 14 * s), (13 * s, 14 * s)]
        c.paint(lambda x, y: sd_polygon(x, y, arrow), white)
        c.paint(lambda x, y: sd_rounded_rect(x, y, 8 * s, 24.5 * s, 24 * s, 27 * s, 1.2 * s), white)
    else:  # fewer, bolder strokes at 16 pixels
        arrow = [(6, 2.5), (10, 2.5), (10, 7), (13, 7), (8, 12), (3, 7), (6, 7)]
        c.paint(lambda x, y: sd_polygon(x, y, arrow), white)
        c.paint(lambda x, y: sd_rounded_rect(x, y, 3, 12.8, 13, 14.2, 0.4), white)
    return c


def draw_discs():
    """Three discs, one in front of the other, on a deep blue to violet gradient."""
    w, h = 163, 278
    c = Canvas(w, h)
    top, bottom = hex_colour("#17234A"), hex_colour("#4A2466")
    c.fill(lambda x, y: mix(top, bottom, (y / h) ** 0.9))
    # A soft light behind the discs.
    c.paint(lambda x, y: sd_circle(x, y, 82, 150, 10), (0.55, 0.65, 1.0), opacity=0.18, softness=140)

    def disc(cx, cy, r):
        c.paint(lambda x, y: sd_circle(x, y, cx + 3, cy + 5, r), (0, 0, 0), opacity=0.45, softness=8)

        def surface(x, y):
            angle = math.atan2(y - cy, x - cx)
            radius = math.hypot(x - cx, y - cy) / r
            # Silver with a faint rainbow that turns with the angle, and
            # fine grooves.
            hue = (math.sin(2 * angle) + 1) / 2
            tint = mix(hex_colour("#BFD4FF"), hex_colour("#FFD6F0"), hue)
            shine = 0.80 + 0.20 * math.cos(2 * angle - 0.8)
            groove = 0.975 + 0.025 * math.sin(radius * 55)
            base = tuple(v * shine * groove for v in mix((0.86, 0.88, 0.92), tint, 0.45))
            return base

        c.paint(lambda x, y: sd_circle(x, y, cx, cy, r), surface)
        c.paint(lambda x, y: abs(sd_circle(x, y, cx, cy, r - 1.0)) - 0.6, (1, 1, 1), opacity=0.5)
        c.paint(lambda x, y: sd_circle(x, y, cx, cy, r * 0.34), (0.93, 0.95, 0.98), opacity=0.75)
        c.paint(lambda x, y: abs(sd_circle(x, y, cx, cy, r * 0.34)) - 0.5, (0.55, 0.6, 0.7), opacity=0.6)
        c.paint(lambda x, y: sd_circle(x, y, cx, cy, r * 0.12), lambda x, y: mix(top, bottom, y / h))

    disc(58, 72, 44)
    disc(112, 128, 38)
    disc(76, 196, 58)
    return c


FONT = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    " ": ["00000"] * 7,
}


def draw_text(canvas, text, centre_x, top, cell, colour, opacity=1.0):
    """The 5x7 pixel font, each of its pixels a square of `cell` pixels."""
    width = len(text) * 6 * cell - cell
    left = centre_x - width / 2
    pixels = []
    for i, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    # Neighbouring cells overlap a little, so a stroke shows no seams.
                    x0 = left + (i * 6 + col) * cell - 0.6
                    y0 = top + row * cell - 0.6
                    x1, y1 = x0 + cell + 1.2, y0 + cell + 1.2
                    pixels.append((x0, y0, x1, y1))

    def distance(x, y):
        near = [sd_rounded_rect(x, y, x0, y0, x1, y1, 0.0) for x0, y0, x1, y1 in pixels
                if x0 - 2 < x < x1 + 2 and y0 - 2 < y < y1 + 2]
        return min(near, default=9.0)

    box = (left - 2, top - 2, left + width + 2, top + 7 * cell + 2)
    canvas.paint(distance, colour, opacity=opacity, box=box)


def draw_logo():
    """TAVRO: a play mark in a ring over the name, on a night-blue gradient."""
    w, h = 164, 297
    c = Canvas(w, h)
    top, middle, bottom = hex_colour("#0B1633"), hex_colour("#163D7A"), hex_colour("#2A78C8")

    def background(x, y):
        t = y / h
        return mix(top, middle, t / 0.55) if t < 0.55 else mix(middle, bottom, (t - 0.55) / 0.45)

    c.fill(background)
    cx, cy = 82, 104
    c.paint(lambda x, y: sd_circle(x, y, cx, cy, 30), (0.45, 0.75, 1.0), opacity=0.35, softness=60)
    c.paint(lambda x, y: abs(sd_circle(x, y, cx, cy, 46)) - 3.2, (1, 1, 1), opacity=0.95)
    orange_top, orange_bottom = hex_colour("#FFC04D"), hex_colour("#FF7A1A")
    triangle = [(cx - 15, cy - 24), (cx + 27, cy), (cx - 15, cy + 24)]
    c.paint(lambda x, y: sd_polygon(x, y, triangle) - 2.5,
            lambda x, y: mix(orange_top, orange_bottom, (y - cy + 26) / 52))
    draw_text(c, "TAVRO", w / 2, 182, 4.6, (1, 1, 1))
    c.paint(lambda x, y: sd_rounded_rect(x, y, 30, 226, 134, 227.4, 0.7), (1, 1, 1), opacity=0.45)
    draw_text(c, "UPDATE", w / 2, 238, 2.4, hex_colour("#CFE6FF"))
    return c


# ---- file formats ---------------------------------------------------------------

def png(canvas, alpha):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + (canvas.bytes_rgba(y) if alpha else canvas.bytes_rgb(y)) for y in range(canvas.height))
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def bmp_rows_bgr(canvas):
    out = bytearray()
    stride = (canvas.width * 3 + 3) & ~3
    for y in reversed(range(canvas.height)):
        rgb = canvas.bytes_rgb(y)
        row = bytearray()
        for i in range(0, len(rgb), 3):
            row += bytes((rgb[i + 2], rgb[i + 1], rgb[i]))
        out += row + b"\0" * (stride - len(row))
    return bytes(out)


def bmp(canvas):
    pixels = bmp_rows_bgr(canvas)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def ico(canvases):
    images = []
    for canvas in canvases:
        w, h = canvas.width, canvas.height
        xor = bytearray()
        for y in reversed(range(h)):
            rgba = canvas.bytes_rgba(y)
            for i in range(0, len(rgba), 4):
                xor += bytes((rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]))
        mask_stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for y in reversed(range(h)):
            row = bytearray(mask_stride)
            for x in range(w):
                if canvas.alpha[y][x] < 0.5 / 255:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((w, h, info + bytes(xor) + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def embedded_cpp(entries):
    lines = [
        "// Drawn by tools/make_images.py at build time: the PNG pictures of the resources.",
        '#include "ImageResources.h"',
        "",
        '#include "resource.h"',
        "",
        "namespace {",
        "",
    ]
    table = []
    for symbol, macro, data in entries:
        lines.append(f"const unsigned char {symbol}[] = {{")
        for i in range(0, len(data), 16):
            lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
        lines.append("};")
        lines.append("")
        table.append(f"    {{{macro}, {symbol}, sizeof {symbol}}},")
    lines += ["}  // namespace", "", "const EmbeddedImage kEmbeddedImages[] = {"] + table + [
        "};",
        "const size_t kEmbeddedImageCount = sizeof kEmbeddedImages / sizeof kEmbeddedImages[0];",
        "",
    ]
    return "\n".join(lines).encode("ascii")


# Each file from what it shows; each picture is drawn only when a file needs it.
FILES = {
    "TAVROUpdate.ico": lambda: ico([draw_icon(32), draw_icon(16)]),
    "discs.bmp": lambda: bmp(draw_discs()),
    "logo.bmp": lambda: bmp(draw_logo()),
    "images_embedded.cpp": lambda: embedded_cpp([
        ("mainIcon", "IDR_MAINFRAME", png(draw_icon(32), True)),
        ("logo", "IDB_LOGO", png(draw_logo(), False)),
    ]),
}


def main(arguments):
    if len(arguments) < 2 or any(name not in FILES for name in arguments[1:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    directory = arguments[0]
    for name in arguments[1:]:
        # Written whole or not at all, so that a failed run leaves no file
        # that looks up to date.
        path = os.path.join(directory, name)
        with open(path + ".tmp", "wb") as out:
            out.write(FILES[name]())
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
