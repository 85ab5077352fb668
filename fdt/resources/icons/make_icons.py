#!/usr/bin/env python3
"""Draws the FDT library's 16 x 16 icons (fdt.rc) as 32-bit icon files: each a coloured shape with the
last two digits of its id in a 3 x 5 pixel figure, so that every icon (and every state of an item or a
command) is told apart at a glance. Run it in this folder to write the files again."""
import struct

# The figures 0-9, three columns by five rows.
DIGITS = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'], '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'], '9': ['###', '#.#', '###', '..#', '###'],
}

# id: (shape, colour) -- shapes: disc, box, tri (triangle), diamond, plus, cross, bar
ICONS = {
    1077: ('disc', (0x20, 0x60, 0xE0)),     # help
    1081: ('diamond', (0x90, 0x30, 0xC0)),  # wizard
    1082: ('box', (0x60, 0x60, 0x60)),      # tool
    1083: ('box', (0xA0, 0xA0, 0xA0)),      # plain item
    10271: ('box', (0x30, 0x70, 0x30)),     # host
    10272: ('bar', (0x30, 0x90, 0x90)),     # channel
    10273: ('plus', (0x20, 0x80, 0xC0)),    # scanning
    10274: ('bar', (0xC0, 0x80, 0x20)),     # rename
    10275: ('cross', (0xC0, 0x20, 0x20)),   # remove
    10276: ('diamond', (0x20, 0x90, 0x40)), # configuration
    10277: ('disc', (0x70, 0x70, 0x70)),    # driver disconnected
    10278: ('disc', (0x20, 0xA0, 0x20)),    # driver connected
    10279: ('disc', (0xD0, 0x20, 0x20)),    # driver error
    10280: ('disc', (0xE0, 0xA0, 0x00)),    # driver warning
    10281: ('disc', (0x20, 0x60, 0xD0)),    # driver information
    10282: ('tri', (0x20, 0xA0, 0x20)),     # start refresh
    10283: ('box', (0x30, 0x30, 0xA0)),     # stop refresh / controller paused
    10284: ('tri', (0x20, 0x60, 0xD0)),     # connect
    10285: ('cross', (0x70, 0x70, 0x70)),   # disconnect
    10286: ('bar', (0x70, 0x70, 0x70)),
    10287: ('diamond', (0x70, 0x70, 0x70)), # controller disconnected
    10288: ('diamond', (0xD0, 0x20, 0x20)), # controller error
    10289: ('diamond', (0x20, 0x60, 0xD0)), # controller information
    10290: ('diamond', (0x20, 0xA0, 0x20)), # controller offline
    10291: ('diamond', (0x00, 0xC0, 0xC0)), # controller online
    10292: ('diamond', (0xE0, 0xA0, 0x00)), # controller warning
    11002: ('box', (0x20, 0x90, 0x40)),     # configuration control
    11003: ('box', (0x20, 0x60, 0xD0)),     # control
}


def inside(shape, x, y):
    cx, cy = x - 7.5, y - 7.5
    if shape == 'disc':
        return cx * cx + cy * cy <= 56
    if shape == 'box':
        return 1 <= x <= 14 and 1 <= y <= 14
    if shape == 'tri':
        return y >= 2 and abs(cx) <= (y - 1) / 2 + 0.5
    if shape == 'diamond':
        return abs(cx) + abs(cy) <= 8
    if shape == 'plus':
        return abs(cx) <= 3 or abs(cy) <= 3
    if shape == 'cross':
        return abs(abs(cx) - abs(cy)) <= 2.5
    if shape == 'bar':
        return 4 <= y <= 11
    raise ValueError(shape)


def draw(number, shape, colour):
    pixels = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if inside(shape, x, y):
                pixels[y][x] = colour + (0xFF,)
    text = '%02d' % (number % 100)
    for i, ch in enumerate(text):
        for row, line in enumerate(DIGITS[ch]):
            for col, mark in enumerate(line):
                x, y = 8 + i * 4 + col, 10 + row
                if x < 16 and y < 16:
                    pixels[y][x] = (0xFF, 0xFF, 0xFF, 0xFF) if mark == '#' else (0, 0, 0, 0xFF)
    return pixels


def icon_file(pixels):
    header = struct.pack('<IiiHHIIiiII', 40, 16, 32, 1, 32, 0, 16 * 16 * 4 + 16 * 4, 0, 0, 0, 0)
    rows = b''
    for y in range(15, -1, -1):
        for r, g, b, a in pixels[y]:
            rows += bytes((b, g, r, a))
    mask = b'\0' * (4 * 16)  # the alpha channel decides; each mask row is padded to 32 bits
    image = header + rows + mask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 16, 16, 0, 0, 1, 32, len(image), 22) + image


if __name__ == '__main__':
    for number, (shape, colour) in sorted(ICONS.items()):
        with open('icon%d.ico' % number, 'wb') as f:
            f.write(icon_file(draw(number, shape, colour)))
