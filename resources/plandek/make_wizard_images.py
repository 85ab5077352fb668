#!/usr/bin/env python3
"""Draws the pictures of the first-start wizard: the banner at the left edge of every page (390, 84 x 314),
the search for controllers on a cable (392) and for virtual controllers (393), both 120 x 120 on white, and
the picture of the safety page's document. Run it in this folder to write the files again."""
import math

from make_images import BLUE, DARK, GREY, LIGHT, ORANGE, WHITE, Canvas, controller, png, virtual_controller


def banner_row(y):
    w, h = 84, 314
    out = bytearray()
    for x in range(w):
        t = y / float(h)
        r, g, b = int(0x14 + 0x20 * t), int(0x3C + 0x40 * t), int(0x78 + 0x50 * t)
        # Arcs around a point below the left edge, the splash picture's pattern.
        d = math.hypot(x + 120, y - 360)
        if int(d) % 40 < 3:
            r, g, b = min(255, r + 40), min(255, g + 50), min(255, b + 60)
        if x >= w - 3:
            r, g, b = 0xE8, 0x8A, 0x1E
        out += bytes((r, g, b))
    return out


def on_white(canvas):
    def row(y):
        out = bytearray()
        for r, g, b, a in canvas.pixels[y]:
            out += bytes((r, g, b)) if a else bytes(WHITE)
        return out
    return row


def cable_search(c):
    controller(c, ORANGE)
    c.line(8, 13, 8, 15.5, 1.0, DARK)
    c.ring(12.5, 3.5, 2.2, 0.6, BLUE)
    c.line(14, 5, 15.5, 6.5, 0.8, BLUE)


def virtual_search(c):
    c.rect(1, 2, 15, 12, DARK)
    c.rect(2, 3, 14, 11, LIGHT)
    c.rect(6, 12, 10, 14, GREY)
    c.rect(4, 14, 12, 15, GREY)
    inner = Canvas(c.size)
    virtual_controller(inner)
    # The virtual controller drawn smaller on the screen.
    for y in range(c.size):
        for x in range(c.size):
            u, v = x * 16.0 / c.size, y * 16.0 / c.size
            sx, sy = int((u - 4) * 2 * c.size / 16.0), int((v - 3) * 2 * c.size / 16.0)
            if 0 <= sx < c.size and 0 <= sy < c.size and inner.pixels[sy][sx][3]:
                c.pixels[y][x] = inner.pixels[sy][sx]


if __name__ == '__main__':
    with open('images/Wizard_390.png', 'wb') as f:
        f.write(png(84, 314, banner_row))
    for number, draw in ((392, cable_search), (393, virtual_search)):
        c = Canvas(120)
        draw(c)
        with open('images/Wizard_%d.png' % number, 'wb') as f:
            f.write(png(120, 120, on_white(c)))
    c = Canvas(64)
    c.triangle((8, 2), (15, 14), (1, 14), ORANGE)
    c.rect(7.3, 6, 8.7, 10.5, DARK)
    c.disc(8, 12.2, 0.8, DARK)
    with open('safety/Warning.png', 'wb') as f:
        f.write(png(64, 64, on_white(c)))
