#!/usr/bin/env python3
"""Draws the regulation tuning's pictures into this folder: the status bars of the auto tuning view (136 x 9
GIFs: solid red, grey and green, and a red and a green sweep that loops), the legend's red and green bitmaps
and the icon of the tuning function (a step and the answer that settles on it, 32 x 32). Run it again after
changing a colour; the files it writes are kept beside it."""
import os
import struct

WIDTH, HEIGHT = 136, 9
HERE = os.path.dirname(os.path.abspath(__file__))

RED, DARK_RED = (0xD0, 0x20, 0x20), (0x80, 0x10, 0x10)
GREEN, DARK_GREEN = (0x20, 0xB0, 0x30), (0x10, 0x60, 0x18)
GREY, DARK_GREY = (0xA0, 0xA0, 0xA0), (0x60, 0x60, 0x60)
WHITE = (0xFF, 0xFF, 0xFF)


def lzw(pixels):
    """The pixels (colour indices 0-3) as GIF LZW data of minimum code size 2: a clear code before every
    two pixels keeps every code 3 bits wide."""
    codes = []
    for n in range(0, len(pixels), 2):
        codes.append(4)
        codes.extend(pixels[n:n + 2])
    codes.append(5)
    out, bits, count = bytearray(), 0, 0
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([2])
    for n in range(0, len(out), 255):
        chunk = out[n:n + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def gif(path, palette, frames, delay_cs=8):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x81, 0, 0)  # global table of 4 colours
    for colour in (palette + [WHITE] * 4)[:4]:
        data += bytes(colour)
    if len(frames) > 1:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        data += b"\x21\xF9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        data += lzw(frame)
    data += b"\x3B"
    with open(os.path.join(HERE, path), "wb") as out:
        out.write(data)


def bar(inner=None):
    """A bar of colour 1 framed in colour 2; `inner` marks the columns drawn in colour 3 (the sweep)."""
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            edge = y in (0, HEIGHT - 1) or x in (0, WIDTH - 1)
            pixels.append(2 if edge else (3 if inner and inner(x) else 1))
    return pixels


def sweep(steps=12, width=24):
    span = WIDTH + width
    return [bar(lambda x, s=s: 0 <= x - (s * span // steps - width) < width) for s in range(steps)]


def bitmap(path, colour, border, size=12):
    rows = bytearray()
    stride = (size * 3 + 3) & ~3
    for y in range(size):
        row = bytearray()
        for x in range(size):
            edge = y in (0, size - 1) or x in (0, size - 1)
            row += bytes(reversed(border if edge else colour))
        rows += row + b"\x00" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, path), "wb") as out:
        out.write(header + info + rows)


def icon(path, size=32):
    """A 32-bit icon: a white field in a grey frame, the demand step in blue and the answer in red."""
    import math
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(2, size - 2):
        for x in range(2, size - 2):
            edge = y in (2, size - 3) or x in (2, size - 3)
            pixels[y][x] = (0x60, 0x60, 0x60, 255) if edge else (255, 255, 255, 255)
    low, high, rise = size - 8, 8, 8
    for x in range(4, size - 4):
        demand = low if x < rise else high
        pixels[demand][x] = (0x20, 0x40, 0xD0, 255)
        if x == rise:
            for y in range(high, low + 1):
                pixels[y][x] = (0x20, 0x40, 0xD0, 255)
        answer = low if x < rise else round(low - (low - high) * (1 - math.exp(-(x - rise) / 4.0)))
        pixels[answer][x] = (0xD0, 0x20, 0x20, 255)
    xor = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = pixels[y][x]
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    with open(os.path.join(HERE, path), "wb") as out:
        out.write(directory + image)


if __name__ == "__main__":
    gif("red.gif", [WHITE, RED, DARK_RED], [bar()])
    gif("grey.gif", [WHITE, GREY, DARK_GREY], [bar()])
    gif("green.gif", [WHITE, GREEN, DARK_GREEN], [bar()])
    gif("red_sweep.gif", [WHITE, DARK_RED, DARK_RED, RED], sweep())
    gif("green_sweep.gif", [WHITE, DARK_GREEN, DARK_GREEN, GREEN], sweep())
    bitmap("legend_red.bmp", RED, DARK_RED)
    bitmap("legend_green.bmp", GREEN, DARK_GREEN)
    icon("tuning.ico")
