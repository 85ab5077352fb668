#!/usr/bin/env python3
"""Draws the icons of the device views (views.rc) as 32-bit icon files, with the standard library only:
help.ico, the help command of the parameter lists' menu (16 x 16), and filters.ico, the parameter filter
dialog's icon (16 x 16 and 32 x 32): a funnel over a list, and properties.ico, the configuration function's
dialog (16 x 16 and 32 x 32): a chip with its legs and an "i". Run it from anywhere; it writes beside itself."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def ico(images):
    """An icon file of (size, pixels) images; pixels are rows of (r, g, b, a) from the top."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for size, pixels in images:
        xor = b"".join(struct.pack("<BBBB", b, g, r, a) for row in reversed(pixels) for (r, g, b, a) in row)
        mask_row = ((size + 31) // 32) * 4
        mask = b"\0" * (mask_row * size)
        bitmap = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blob = bitmap + xor + mask
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


def canvas(size):
    return [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]


def help_icon(size=16):
    """A blue disc with a white question mark."""
    pixels = canvas(size)
    c = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d <= size / 2 - 0.5:
                pixels[y][x] = (30, 90, 200, 255)
            elif d <= size / 2:
                pixels[y][x] = (30, 90, 200, 128)
    mark = ["..####..", ".##..##.", ".....##.", "....##..", "...##...", "...##...", "........", "...##..."]
    top = (size - len(mark)) // 2
    left = (size - len(mark[0])) // 2
    for dy, line in enumerate(mark):
        for dx, ch in enumerate(line):
            if ch == "#":
                pixels[top + dy][left + dx] = (255, 255, 255, 255)
    return pixels


def filter_icon(size):
    """A dark funnel above three list lines."""
    pixels = canvas(size)
    s = size / 16
    for y in range(size):
        for x in range(size):
            u, v = x / s, y / s
            # The funnel: a trapezoid from the top down to its spout.
            half = 7 - (v - 1) * 0.75
            if 1 <= v < 7 and abs(u - 7.5) <= half:
                pixels[y][x] = (60, 60, 70, 255)
            elif 7 <= v < 11 and abs(u - 7.5) <= 1.2:
                pixels[y][x] = (60, 60, 70, 255)
            # The list below it.
            elif v >= 12 and int(v) % 2 == 0 and 2 <= u < 14:
                pixels[y][x] = (200, 40, 40, 255)
    return pixels


def properties_icon(size):
    """A grey chip with legs on two sides and a white "i" on a blue badge."""
    pixels = canvas(size)
    s = size / 16
    for y in range(size):
        for x in range(size):
            u, v = x / s, y / s
            if 3 <= u < 13 and 3 <= v < 13:
                pixels[y][x] = (70, 75, 85, 255)
            elif (1 <= u < 3 or 13 <= u < 15) and 4 <= v < 12 and int(v) % 2 == 0:
                pixels[y][x] = (170, 170, 175, 255)
            if math.hypot(u - 8, v - 8) <= 3.2:
                pixels[y][x] = (30, 90, 200, 255)
                if 7.3 <= u < 8.7 and (5.6 <= v < 6.6 or 7.2 <= v < 10.6):
                    pixels[y][x] = (255, 255, 255, 255)
    return pixels


def main():
    with open(os.path.join(HERE, "help.ico"), "wb") as handle:
        handle.write(ico([(16, help_icon())]))
    with open(os.path.join(HERE, "filters.ico"), "wb") as handle:
        handle.write(ico([(16, filter_icon(16)), (32, filter_icon(32))]))
    with open(os.path.join(HERE, "properties.ico"), "wb") as handle:
        handle.write(ico([(16, properties_icon(16)), (32, properties_icon(32))]))


if __name__ == "__main__":
    main()
