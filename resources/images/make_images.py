#!/usr/bin/env python3
"""Draws the program's built-in artwork and writes it as PNG files.

Every image is 8-bit RGB without an alpha channel, so it looks the same on any
background. The output is deterministic: running this again without changing
it rewrites byte-identical files. Only the standard library is used.

    python3 make_images.py [OUTPUT_DIR]    (default: the folder of this file)
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling factor: shapes are drawn at 4x and box-filtered down

WHITE = (255, 255, 255)
BLUE = (31, 95, 191)
LIGHT_BLUE = (96, 150, 230)
GREY = (150, 150, 150)
LIGHT_GREY = (200, 200, 200)
DARK_GREY = (96, 96, 96)
FACE_GREY = (176, 178, 182)
SCREEN_OFF = (236, 238, 240)
TEAL = (0, 128, 128)
DARK_TEAL = (0, 92, 92)
RED = (210, 30, 30)
TEXT = (40, 40, 40)

# 5x7 glyphs of the few letters the artwork spells.
GLYPHS = {
    "U": ["X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "S": [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
    "B": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "P": ["XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "V": ["X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
    "Z": ["XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"],
    "2": [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    "3": ["XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."],
}


class Canvas:
    """An RGB picture drawn at SS times its size; coordinates are in output pixels."""

    def __init__(self, width, height, background=WHITE):
        self.width = width
        self.height = height
        self.w = width * SS
        self.h = height * SS
        self.px = [list(background) for _ in range(self.w * self.h)]

    def _set(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(colour)

    def rect(self, x0, y0, x1, y1, colour):
        """Fills [x0, x1) x [y0, y1)."""
        for y in range(round(y0 * SS), round(y1 * SS)):
            for x in range(round(x0 * SS), round(x1 * SS)):
                self._set(x, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(math.floor((cy - r) * SS), math.ceil((cy + r) * SS)):
            for x in range(math.floor((cx - r) * SS), math.ceil((cx + r) * SS)):
                dx = (x + 0.5) / SS - cx
                dy = (y + 0.5) / SS - cy
                if dx * dx + dy * dy <= r * r:
                    self._set(x, y, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        """A straight stroke with square ends, width in output pixels."""
        length = math.hypot(x1 - x0, y1 - y0)
        ux, uy = (x1 - x0) / length, (y1 - y0) / length
        half = width / 2
        lo_x, hi_x = min(x0, x1) - width, max(x0, x1) + width
        lo_y, hi_y = min(y0, y1) - width, max(y0, y1) + width
        for y in range(math.floor(lo_y * SS), math.ceil(hi_y * SS)):
            for x in range(math.floor(lo_x * SS), math.ceil(hi_x * SS)):
                px = (x + 0.5) / SS - x0
                py = (y + 0.5) / SS - y0
                along = px * ux + py * uy
                across = -px * uy + py * ux
                if -half <= along <= length + half and abs(across) <= half:
                    self._set(x, y, colour)

    def text(self, word, cx, top, scale, colour):
        """Writes word centred on cx; one glyph cell is scale output pixels."""
        advance = 6 * scale
        width = len(word) * advance - scale
        left = cx - width / 2
        for i, ch in enumerate(word):
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "X":
                        x = left + i * advance + col * scale
                        y = top + row * scale
                        self.rect(x, y, x + scale, y + scale, colour)

    def rows(self):
        """Box-filters the supersampled picture down to output pixels."""
        n = SS * SS
        for oy in range(self.height):
            row = bytearray()
            for ox in range(self.width):
                acc = [0, 0, 0]
                for sy in range(SS):
                    base = (oy * SS + sy) * self.w + ox * SS
                    for sx in range(SS):
                        p = self.px[base + sx]
                        acc[0] += p[0]
                        acc[1] += p[1]
                        acc[2] += p[2]
                row += bytes((a + n // 2) // n for a in acc)
            yield bytes(row)


def write_png(path, canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in canvas.rows())
    # bit depth 8, colour type 2 (RGB), deflate, adaptive filtering, no interlace
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def emblem(c, cx, cy, r, colour):
    """The maker's emblem: a disc with a touch ring and a centre point."""
    c.disc(cx, cy, r, colour)
    c.disc(cx, cy, r * 0.70, WHITE)
    c.disc(cx, cy, r * 0.56, colour)
    c.disc(cx, cy, r * 0.22, WHITE)
    # a small highlight on the rim so the disc does not read as flat
    c.disc(cx - r * 0.55, cy - r * 0.55, r * 0.12, LIGHT_BLUE if colour == BLUE else LIGHT_GREY)


def logo():
    c = Canvas(72, 72)
    emblem(c, 36, 27, 21, BLUE)
    c.text("VORLENZ", 36, 55, 1.5, BLUE)
    return c


# Parts of the screen face, as fractions of the face: (left, top, right, bottom).
DISPLAY_AREAS = {
    "dis01": (0.0, 0.0, 1.0, 1.0),  # full screen
    "dis02": (0.5, 0.0, 1.0, 0.5),  # quarter 1: top right
    "dis03": (0.0, 0.0, 0.5, 0.5),  # quarter 2: top left
    "dis04": (0.0, 0.5, 0.5, 1.0),  # quarter 3: bottom left
    "dis05": (0.5, 0.5, 1.0, 1.0),  # quarter 4: bottom right
    "dis06": (0.0, 0.0, 1.0, 0.5),  # upper half
    "dis07": (0.0, 0.5, 1.0, 1.0),  # lower half
    "dis08": (0.5, 0.0, 1.0, 1.0),  # right half
    "dis09": (0.0, 0.0, 0.5, 1.0),  # left half
    "dis10": (0.25, 0.25, 0.75, 0.75),  # customised area
}


def display_icon(area):
    c = Canvas(32, 32)
    # teal stand: neck and foot
    c.rect(13, 23, 19, 27, DARK_TEAL)
    c.rect(7, 27, 25, 30, TEAL)
    # bevelled grey frame: light top-left edge, dark bottom-right edge
    c.rect(1, 2, 31, 24, DARK_GREY)
    c.rect(1, 2, 30, 23, WHITE)
    c.rect(2, 3, 30, 23, FACE_GREY)
    # the face, then the mapped part of it
    sx0, sy0, sx1, sy1 = 4, 5, 28, 21
    c.rect(sx0 - 0.5, sy0 - 0.5, sx1 + 0.5, sy1 + 0.5, DARK_GREY)
    c.rect(sx0, sy0, sx1, sy1, SCREEN_OFF)
    fx0, fy0, fx1, fy1 = area
    w, h = sx1 - sx0, sy1 - sy0
    c.rect(sx0 + fx0 * w, sy0 + fy0 * h, sx0 + fx1 * w, sy0 + fy1 * h, BLUE)
    return c


def device_icon(word, crossed):
    c = Canvas(50, 50)
    emblem(c, 25, 18, 14, BLUE)
    c.text(word, 25, 37, 1.5, TEXT)
    if crossed:
        c.line(6, 6, 44, 44, 4, RED)
        c.line(44, 6, 6, 44, 4, RED)
    return c


def unknown_icon():
    c = Canvas(50, 50)
    emblem(c, 25, 18, 14, GREY)
    for x in range(9, 42, 5):
        c.rect(x, 40, x + 2.5, 42.5, GREY)
    return c


def images():
    yield "Orbelin_72p", logo()
    for name, area in DISPLAY_AREAS.items():
        yield name, display_icon(area)
    for word, stem in (("USB", "usb"), ("PS2", "ps2"), ("RS232", "rs232")):
        yield f"{stem}_50p", device_icon(word, False)
        yield f"{stem}X50p", device_icon(word, True)
    yield "unknown_50p", unknown_icon()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    for name, canvas in images():
        write_png(os.path.join(out, name + ".png"), canvas)


if __name__ == "__main__":
    main()
