#!/usr/bin/env python3
"""Draws the frame's pictures: the program icon (128, 32 and 16 px), the controller icons (188 real, 404
virtual, 309 none), the 16 x 16 command icons and the splash picture (187, 756 x 567, with a plain band
at y 524-546 for the status line). Run it in this folder to write the files of images/ again."""
import math
import struct
import zlib

BLUE = (0x1E, 0x5A, 0xB4)
DARK = (0x30, 0x30, 0x38)
GREY = (0x90, 0x98, 0xA0)
LIGHT = (0xE8, 0xEC, 0xF0)
WHITE = (0xFF, 0xFF, 0xFF)
GREEN = (0x2E, 0x9E, 0x4A)
RED = (0xC8, 0x32, 0x32)
ORANGE = (0xE8, 0x8A, 0x1E)


class Canvas:
    """A square picture drawn in 16 x 16 units, sampled at each pixel's centre."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def fill(self, inside, colour):
        s = self.size / 16.0
        for y in range(self.size):
            for x in range(self.size):
                if inside((x + 0.5) / s, (y + 0.5) / s):
                    self.pixels[y][x] = colour + (0xFF,)

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda u, v: x0 <= u <= x1 and y0 <= v <= y1, colour)

    def frame(self, x0, y0, x1, y1, colour, width=1.0):
        self.fill(lambda u, v: x0 <= u <= x1 and y0 <= v <= y1 and
                  (u < x0 + width or u > x1 - width or v < y0 + width or v > y1 - width), colour)

    def disc(self, cx, cy, r, colour):
        self.fill(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r, colour)

    def ring(self, cx, cy, r, width, colour):
        self.fill(lambda u, v: (r - width) ** 2 <= (u - cx) ** 2 + (v - cy) ** 2 <= r * r, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def inside(u, v):
            t = max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / length2))
            return (u - x0 - t * dx) ** 2 + (v - y0 - t * dy) ** 2 <= (width / 2) ** 2

        self.fill(inside, colour)

    def triangle(self, a, b, c, colour):
        def side(p, q, u, v):
            return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0])

        def inside(u, v):
            d1, d2, d3 = side(a, b, u, v), side(b, c, u, v), side(c, a, u, v)
            return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

        self.fill(inside, colour)


def controller(c, led):
    c.rect(2, 3, 14, 13, DARK)
    c.rect(3, 4, 13, 9, GREY)
    c.disc(11.5, 11, 1.2, led)
    c.rect(4, 10.5, 8, 11.5, LIGHT)


def virtual_controller(c):
    for x in range(2, 14, 3):
        c.rect(x, 3, x + 1.6, 4, BLUE)
        c.rect(x, 12, x + 1.6, 13, BLUE)
    for y in range(3, 13, 3):
        c.rect(2, y, 3, y + 1.6, BLUE)
        c.rect(13, y, 14, y + 1.6, BLUE)
    c.disc(8, 8, 2, BLUE)


def no_controller(c):
    c.rect(2, 3, 14, 13, GREY)
    c.line(4, 5, 12, 11, 1.6, RED)
    c.line(12, 5, 4, 11, 1.6, RED)


def program(c):
    c.fill(lambda u, v: 1 <= u <= 15 and 1 <= v <= 15, BLUE)
    c.ring(8, 8, 5.2, 1.6, WHITE)
    for k in range(8):
        a = k * math.pi / 4
        c.line(8 + 4.6 * math.cos(a), 8 + 4.6 * math.sin(a), 8 + 6.4 * math.cos(a), 8 + 6.4 * math.sin(a), 1.4, WHITE)
    c.disc(8, 8, 1.6, ORANGE)


def arrow(c, up, colour):
    c.rect(2, 12, 14, 14, DARK)
    if up:
        c.triangle((8, 1.5), (3, 7), (13, 7), colour)
        c.rect(6.5, 6.5, 9.5, 11, colour)
    else:
        c.rect(6.5, 1.5, 9.5, 6, colour)
        c.triangle((8, 11), (3, 5.5), (13, 5.5), colour)


def disk(c):
    c.rect(2, 2, 14, 14, BLUE)
    c.rect(4.5, 2, 11.5, 6.5, LIGHT)
    c.rect(4, 9, 12, 14, WHITE)


def restore(c):
    c.fill(lambda u, v: 4.4 ** 2 <= (u - 8) ** 2 + (v - 8.5) ** 2 <= 5.8 ** 2 and not (u > 8 and v < 8.5), GREEN)
    c.triangle((8, 0.8), (8, 6.2), (12, 3.5), GREEN)


def wiring(c):
    c.rect(1, 2, 5, 6, DARK)
    c.rect(11, 10, 15, 14, DARK)
    c.line(5, 4, 9, 4, 1.2, ORANGE)
    c.line(9, 4, 9, 12, 1.2, ORANGE)
    c.line(9, 12, 11, 12, 1.2, ORANGE)


def magnifier(c):
    c.ring(6.5, 6.5, 4.8, 1.6, DARK)
    c.disc(6.5, 6.5, 3.2, LIGHT)
    c.line(10, 10, 14.5, 14.5, 2.4, DARK)


def options(c):
    c.ring(8, 8, 5, 2, GREY)
    for k in range(6):
        a = k * math.pi / 3
        c.disc(8 + 5.6 * math.cos(a), 8 + 5.6 * math.sin(a), 1.3, GREY)
    c.disc(8, 8, 1.5, DARK)


def window(c, accent):
    c.frame(1.5, 2.5, 14.5, 13.5, DARK)
    c.rect(1.5, 2.5, 14.5, 5, accent)


def screen_full(c):
    c.frame(1.5, 2.5, 14.5, 13.5, DARK)
    for (x, y, dx, dy) in ((4, 5, 1, 1), (12, 5, -1, 1), (4, 11, 1, -1), (12, 11, -1, -1)):
        c.line(x, y, x + 2 * dx, y + 2 * dy, 1.2, BLUE)


def star(c):
    pts = []
    for k in range(10):
        r = 6.5 if k % 2 == 0 else 2.8
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((8 + r * math.cos(a), 8.5 + r * math.sin(a)))
    for k in range(10):
        c.triangle((8, 8.5), pts[k], pts[(k + 1) % 10], ORANGE)


def sine(c):
    c.frame(1, 2, 15, 14, DARK)
    prev = None
    for i in range(25):
        x = 2 + i * 0.5
        y = 8 - 4 * math.sin((x - 2) * math.pi / 6)
        if prev:
            c.line(prev[0], prev[1], x, y, 1.2, GREEN)
        prev = (x, y)


def chip(c):
    c.rect(4, 4, 12, 12, DARK)
    for p in (5, 7.5, 10):
        c.rect(p, 1.5, p + 1, 4, GREY)
        c.rect(p, 12, p + 1, 14.5, GREY)
        c.rect(1.5, p, 4, p + 1, GREY)
        c.rect(12, p, 14.5, p + 1, GREY)
    c.disc(6, 6, 0.8, ORANGE)


def diagnostics(c):
    c.disc(8, 8, 6.5, RED)
    c.rect(6.8, 3.5, 9.2, 12.5, WHITE)
    c.rect(3.5, 6.8, 12.5, 9.2, WHITE)


def monitor(c):
    c.rect(1.5, 2, 14.5, 11.5, DARK)
    c.rect(2.5, 3, 13.5, 10.5, LIGHT)
    c.line(3.5, 9, 7, 5, 1, GREEN)
    c.line(7, 5, 12.5, 7, 1, GREEN)
    c.rect(6, 12, 10, 14, DARK)


def parameters(c):
    c.rect(2.5, 1.5, 13.5, 14.5, WHITE)
    c.frame(2.5, 1.5, 13.5, 14.5, DARK)
    for y in (4, 7, 10):
        c.rect(4.5, y, 6, y + 1.3, BLUE)
        c.rect(7, y, 11.5, y + 1.3, GREY)


def recorder(c):
    c.rect(1, 2, 15, 14, WHITE)
    c.frame(1, 2, 15, 14, DARK)
    pts = [(2, 11), (5, 6), (8, 9), (11, 4), (14, 7)]
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], 1.2, RED)


def plug(c, colour, gap):
    c.rect(1, 7, 5, 9, DARK)
    c.rect(5, 4.5, 7.5 - gap / 2, 11.5, colour)
    c.rect(8.5 + gap / 2, 4.5, 11, 11.5, colour)
    c.rect(11, 7, 15, 9, DARK)


def play(c):
    c.triangle((4, 2.5), (4, 13.5), (13, 8), GREEN)


def pause(c):
    c.rect(4, 3, 7, 13, ORANGE)
    c.rect(9, 3, 12, 13, ORANGE)


def book(c):
    c.rect(2, 2, 14, 14, BLUE)
    c.rect(3.5, 2, 14, 12.5, WHITE)
    c.rect(5.5, 4.5, 12, 5.5, GREY)
    c.rect(5.5, 7, 12, 8, GREY)


def info(c, colour):
    c.disc(8, 8, 6.5, colour)
    c.rect(7, 7, 9, 12.5, WHITE)
    c.disc(8, 4.5, 1.2, WHITE)


def support(c):
    c.ring(8, 8, 6.5, 2.2, RED)
    c.disc(8, 8, 4.3, WHITE)
    c.ring(8, 8, 4.3, 0.8, GREY)


def globe(c):
    c.disc(8, 8, 6.5, BLUE)
    c.ring(8, 8, 6.5, 0.9, DARK)
    c.rect(1.5, 7.5, 14.5, 8.5, WHITE)
    c.fill(lambda u, v: abs(((u - 8) / 3.2) ** 2 + ((v - 8) / 6.5) ** 2 - 1) < 0.18, WHITE)


def gear(c):
    for k in range(8):
        a = k * math.pi / 4
        c.line(8, 8, 8 + 6.5 * math.cos(a), 8 + 6.5 * math.sin(a), 2.4, GREY)
    c.disc(8, 8, 4.8, GREY)
    c.disc(8, 8, 2, WHITE)


def package(c):
    c.rect(2.5, 4, 13.5, 14, ORANGE)
    c.frame(2.5, 4, 13.5, 14, DARK, 0.8)
    c.rect(7, 4, 9, 14, LIGHT)
    c.triangle((2.5, 4), (8, 1.5), (13.5, 4), ORANGE)


def lightning(c):
    c.triangle((9.5, 1), (3.5, 9), (8, 9), GREEN)
    c.triangle((8, 7), (12.5, 7), (6.5, 15), GREEN)


def start(c):
    c.disc(8, 8, 6.5, GREEN)
    c.triangle((6, 4.5), (6, 11.5), (11.5, 8), WHITE)
def error_mark(c):
    c.disc(8, 8, 7, RED)
    c.line(5, 5, 11, 11, 2.0, WHITE)
    c.line(11, 5, 5, 11, 2.0, WHITE)


def warning_mark(c):
    c.triangle((8, 1), (15, 14.5), (1, 14.5), ORANGE)
    c.rect(7.2, 5, 8.8, 10.5, DARK)
    c.rect(7.2, 11.8, 8.8, 13.2, DARK)


ICONS = {
    128: program, 188: lambda c: controller(c, GREEN), 404: virtual_controller, 309: no_controller,
    328: magnifier, 361: lambda c: arrow(c, True, GREEN), 360: lambda c: arrow(c, False, BLUE), 359: disk,
    402: restore, 403: wiring, 327: options, 235: lambda c: window(c, ORANGE), 372: lambda c: window(c, GREEN),
    364: screen_full, 356: star, 357: sine, 366: diagnostics, 353: chip, 350: monitor, 352: parameters,
    351: recorder, 249: lambda c: plug(c, GREEN, 0), 322: lambda c: plug(c, RED, 3), 326: play, 325: pause,
    370: book, 319: lambda c: info(c, BLUE), 367: support, 332: lambda c: window(c, BLUE),
    355: lambda c: arrow(c, True, ORANGE),
    384: gear, 385: globe, 386: package, 387: lightning, 388: start, 330: error_mark, 331: warning_mark,
}


def icon_image(pixels):
    size = len(pixels)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, size * size * 4 + mask_row * size, 0, 0, 0, 0)
    rows = b''.join(bytes((b, g, r, a)) for y in range(size - 1, -1, -1) for r, g, b, a in pixels[y])
    return header + rows + b'\0' * (mask_row * size)


def icon_file(images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, image in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return out + data


def png(width, height, row):
    """An 8-bit palette picture of the rows' colours (at most 256): a third of the pixel bytes of the same
    picture in RGB to inflate when it is read, and no colour conversion per pixel in the reader."""
    rows = [bytes(row(y)) for y in range(height)]
    colours = sorted({r[i:i + 3] for r in rows for i in range(0, len(r), 3)})
    assert len(colours) <= 256, len(colours)
    index = {c: i for i, c in enumerate(colours)}
    raw = b''.join(b'\0' + bytes(index[r[i:i + 3]] for i in range(0, len(r), 3)) for r in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 3, 0, 0, 0)) +
            chunk(b'PLTE', b''.join(colours)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def splash_row(y):
    w = 756
    if 524 <= y <= 546:  # the status line's plain band
        return bytes((0xF0, 0xF2, 0xF5)) * w
    out = bytearray()
    for x in range(w):
        t = y / 567.0
        r, g, b = int(0x14 + 0x20 * t), int(0x3C + 0x40 * t), int(0x78 + 0x50 * t)
        # Concentric arcs around a point off the right edge, a quiet pattern behind the start.
        d = math.hypot(x - 820, y - 260)
        if int(d) % 46 < 3:
            r, g, b = min(255, r + 40), min(255, g + 50), min(255, b + 60)
        if 500 <= y < 524 or y > 546:
            r, g, b = 0x10, 0x30, 0x60
        out += bytes((r, g, b))
    return out


if __name__ == '__main__':
    for number, draw in ICONS.items():
        sizes = (32, 16) if number == 128 else (16,)
        images = []
        for size in sizes:
            c = Canvas(size)
            draw(c)
            images.append((size, icon_image(c.pixels)))
        with open('images/icon_%d.ico' % number, 'wb') as f:
            f.write(icon_file(images))
    with open('images/Splash.png', 'wb') as f:
        f.write(png(756, 567, splash_row))
