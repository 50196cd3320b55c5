#!/usr/bin/env python3
"""Draws the program's icon: a white arrow pointing down onto a white bar, on
a blue square with rounded corners (the white on that blue has a contrast of
about 6.6 to 1). Writes, with Python's standard library only,

    OUT/vintaro-downloader.ico                        16, 24, 32, 48 and 256 pixels
    OUT/hicolor/NxN/apps/vintaro-downloader.png       N = 16, 24, 32, 48, 64, 128, 256

the .ico for the Windows program's resources and its setup, the PNGs in the
layout of the freedesktop icon theme for the Linux menu entry.

usage: make_icon.py OUT"""
import os
import struct
import sys
import zlib

NAME = "vintaro-downloader"
BLUE = (0x1f, 0x5f, 0xa8)
WHITE = (0xff, 0xff, 0xff)
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4  # per pixel and axis: the edges are smoothed by coverage


def in_rounded_square(x, y):
    # The square from 0.03 to 0.97, its corners rounded with radius 0.18.
    lo, hi, r = 0.03, 0.97, 0.18
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_sign(x, y):
    # The arrow's shaft, its head (a triangle pointing down) and the bar below.
    if 0.42 <= x <= 0.58 and 0.17 <= y <= 0.50:
        return True
    if 0.44 <= y <= 0.68:
        half = 0.25 * (0.68 - y) / 0.24
        if abs(x - 0.5) <= half:
            return True
    return 0.22 <= x <= 0.78 and 0.75 <= y <= 0.84


def draw(size):
    """Rows of RGBA pixels, top row first."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = bytearray()
        for px in range(size):
            square = sign = 0
            for sy in range(SAMPLES):
                y = (py + (sy + 0.5) / SAMPLES) / size
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    if in_rounded_square(x, y):
                        square += 1
                        if in_sign(x, y):
                            sign += 1
            if square == 0:
                row += b"\0\0\0\0"
                continue
            w = sign / square
            rgb = bytes(round(b * (1 - w) + f * w) for b, f in zip(BLUE, WHITE))
            row += rgb + bytes([round(255 * square / n)])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(size, rows):
    """An icon image as Windows keeps it below 256 pixels: a BITMAPINFOHEADER
    of twice the height, BGRA rows from the bottom up, then the AND mask
    (one bit a pixel, rows padded to 32 bits; set where transparent)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def main(out):
    drawn = {size: draw(size) for size in PNG_SIZES}
    for size in PNG_SIZES:
        write(os.path.join(out, "hicolor", f"{size}x{size}", "apps", NAME + ".png"), png(size, drawn[size]))
    # Windows reads the large one as PNG (Vista and later), the others as
    # bitmaps, which every version and every reader of .ico files knows.
    images = [(s, png(s, drawn[s]) if s >= 256 else dib(s, drawn[s])) for s in ICO_SIZES]
    write(os.path.join(out, NAME + ".ico"), ico(images))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
