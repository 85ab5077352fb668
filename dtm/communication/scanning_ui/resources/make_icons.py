#!/usr/bin/env python3
"""Draws the 16 x 16 icons of the scanning dialogs as 32-bit icon files: a scanning method switched off (a grey
circle), switched on (a green circle with a white tick) and the help entry of the shortcut menus (a blue disc
with a white question mark). Run it in this folder to write the three .ico files again."""
import struct

GREY = (0x9A, 0x9A, 0x9A)
GREEN = (0x2E, 0x9E, 0x3C)
BLUE = (0x1E, 0x5A, 0xB4)
WHITE = (0xFF, 0xFF, 0xFF)

# The question mark, one text row per pixel row (x marks white).
QUESTION = [
    "................",
    "................",
    "................",
    "......xxxx......",
    ".....xx..xx.....",
    "..........xx....",
    ".........xx.....",
    "........xx......",
    ".......xx.......",
    ".......xx.......",
    "................",
    ".......xx.......",
    ".......xx.......",
    "................",
    "................",
    "................",
]


def disc(colour, mark=None):
    pixels = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            if dx * dx + dy * dy <= 7.2 * 7.2:
                pixels[y][x] = colour + (0xFF,)
            if mark and mark(x, y):
                pixels[y][x] = WHITE + (0xFF,)
    return pixels


def tick(x, y):
    return (x in (4, 5) and y in (8, 9) and x + 4 == y) or (5 <= x <= 11 and y == 14 - x) or \
        (4 <= x <= 6 and y == x + 4) or (5 <= x <= 11 and y == 15 - x)


def question(x, y):
    return QUESTION[y][x] == 'x'


def icon(pixels):
    size = len(pixels)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, size * size * 4 + mask_row * size, 0, 0, 0, 0)
    rows = b''.join(bytes((b, g, r, a)) for y in range(size - 1, -1, -1) for r, g, b, a in pixels[y])
    body = header + rows + b'\0' * (mask_row * size)
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(body), 22) + body


if __name__ == '__main__':
    for name, pixels in (('method_disabled.ico', disc(GREY)), ('method_enabled.ico', disc(GREEN, tick)),
                         ('help.ico', disc(BLUE, question))):
        with open(name, 'wb') as f:
            f.write(icon(pixels))
