#!/usr/bin/env python3
"""Draws the program's icon, a receipt coming out of a printer, and writes it as a Windows icon
with the sizes Explorer, the taskbar and Settings > Apps ask for:

    print-bridge/windows/draw_icon.py print-bridge/windows/print-bridge.ico [preview.png]

print-bridge.ico is committed; run this again only to change the drawing. Plain Python: each
pixel is the average of 4x4 samples of the shapes below, in a 0..1 square."""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
TEAL, TEAL_DARK = (13, 148, 136), (15, 118, 110)
SLATE, SLOT = (30, 41, 59), (2, 6, 23)
PAPER, INK, LIGHT = (255, 255, 255), (100, 116, 139), (74, 222, 128)


def rounded(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def receipt(x, y):
    # The torn bottom edge: a zigzag of five teeth.
    tooth = 0.44 / 5
    phase = ((x - 0.28) % tooth) / tooth
    edge = 0.88 - 0.035 * (1 - abs(2 * phase - 1))
    return 0.28 <= x <= 0.72 and 0.36 <= y <= edge


def colour(x, y):
    """The colour (r, g, b) at a point, or None outside the icon."""
    for top, length in ((0.52, 0.32), (0.61, 0.26), (0.70, 0.32)):
        if receipt(x, y) and 0.34 <= x <= 0.34 + length and top <= y <= top + 0.035:
            return INK
    if receipt(x, y) and y >= 0.40:
        return PAPER
    if 0.22 <= x <= 0.78 and 0.385 <= y <= 0.41:
        return SLOT
    if (x - 0.76) ** 2 + (y - 0.28) ** 2 <= 0.035 ** 2:
        return LIGHT
    if rounded(x, y, 0.12, 0.16, 0.88, 0.44, 0.06):
        return SLATE
    if rounded(x, y, 0.03, 0.03, 0.97, 0.97, 0.2):
        return TEAL if y < 0.5 else TEAL_DARK
    return None


def render(size, samples=4):
    """Rows of RGBA pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(rows):
    """The icon form of a bitmap: the header gives twice the height, for the colour rows (bottom
    row first, BGRA) and then the 1-bit mask, which is all zero since alpha decides."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask = bytes(((size + 31) // 32) * 4 * size)
    return header + pixels + mask


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + data


def main():
    rendered = {size: render(size) for size in SIZES}
    # The 256-pixel image as PNG, as Windows expects it; the small ones as bitmaps.
    images = [(size, png(rows) if size == 256 else bmp(rows)) for size, rows in rendered.items()]
    with open(sys.argv[1], "wb") as f:
        f.write(ico(images))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(png(rendered[256]))


if __name__ == "__main__":
    main()
