#!/usr/bin/env python3
"""Draws the controls' toolbox picture (16 x 16): a small display with a curve on it. Writes the bitmap
(Toolbox.bmp, 24 bits) and the icon of the same picture (Toolbox.ico, 32 bits with its mask).

Run it from this folder after changing the picture: python3 make_toolbox.py
"""
import struct

SIZE = 16
FRAME, SCREEN, GRID, CURVE, FOOT = (64, 64, 72), (24, 40, 88), (48, 72, 128), (96, 224, 96), (128, 128, 136)
CLEAR = None


def picture():
    rows = [[CLEAR] * SIZE for _ in range(SIZE)]
    for y in range(1, 12):
        for x in range(0, 16):
            rows[y][x] = FRAME
    for y in range(2, 11):
        for x in range(1, 15):
            rows[y][x] = GRID if (x % 4 == 0 or y == 6) else SCREEN
    curve = [8, 7, 5, 4, 4, 5, 7, 8, 9, 9, 8, 6, 4, 3]
    for x, y in enumerate(curve, start=1):
        rows[y][x] = CURVE
    for x in range(5, 11):
        rows[12][x] = FOOT
    for x in range(3, 13):
        rows[13][x] = FOOT
    return rows


def bitmap(rows):
    stride = (SIZE * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((c or (255, 255, 255))[::-1]) for c in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)) + header + pixels


def icon(rows):
    colour = b"".join(
        b"".join(bytes(c[::-1]) + b"\xff" if c else b"\0\0\0\0" for c in row) for row in reversed(rows))
    mask = b""
    for row in reversed(rows):
        bits = 0
        for x, c in enumerate(row):
            if c is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22) + image


if __name__ == "__main__":
    rows = picture()
    with open("Toolbox.bmp", "wb") as f:
        f.write(bitmap(rows))
    with open("Toolbox.ico", "wb") as f:
        f.write(icon(rows))
