#!/usr/bin/env python3
"""Draws the startup wizard's pictures (startup.rc) with the standard library only, and writes them beside
itself: side.bmp, the picture on the left of every page; motor_ec.bmp and motor_dc.bmp, the two motor kinds
above the motor type's buttons; controller.bmp, the built-in picture of the controller on the introduction;
wiring.ico, the summary's wiring overview button (24 x 24); wizard.ico, the startup wizard's icon (16 x 16 and
32 x 32). Run it from anywhere. The icon file layout is the one the device views' icons use
(views/make_icons.py)."""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "views"))
from make_icons import canvas, ico  # noqa: E402


def bmp(pixels):
    """A 24-bit bitmap file of rows of (r, g, b, a) from the top (the pictures are opaque)."""
    height, width = len(pixels), len(pixels[0])
    pad = b"\0" * ((4 - (width * 3) % 4) % 4)
    rows = b"".join(bytes(c for (r, g, b, _) in row for c in (b, g, r)) + pad for row in reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info)) + info + rows


def image(width, height, colour=(255, 255, 255, 255)):
    return [[colour for _ in range(width)] for _ in range(height)]


def fill(pixels, x0, y0, x1, y1, colour):
    for y in range(max(0, int(y0)), min(len(pixels), int(y1))):
        for x in range(max(0, int(x0)), min(len(pixels[0]), int(x1))):
            pixels[y][x] = colour


def disc(pixels, cx, cy, r, colour):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            if 0 <= y < len(pixels) and 0 <= x < len(pixels[0]) and math.hypot(x - cx, y - cy) <= r:
                pixels[y][x] = colour


def line(pixels, x0, y0, x1, y1, colour, width=1.0):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        disc(pixels, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)


def side_picture():
    """A tall band: a blue gradient with a shaft and three turning rings, the wizard's steps as dots."""
    w, h = 68, 246
    pixels = image(w, h)
    for y in range(h):
        t = y / (h - 1)
        colour = (int(20 + 20 * t), int(60 + 90 * t), int(130 + 70 * t), 255)
        fill(pixels, 0, y, w, y + 1, colour)
    fill(pixels, 31, 30, 37, 200, (225, 230, 240, 255))  # the shaft
    for cy in (60, 110, 160):
        disc(pixels, 34, cy, 15, (240, 245, 250, 255))
        disc(pixels, 34, cy, 10, (40, 90, 160, 255))
        disc(pixels, 34, cy, 4, (225, 230, 240, 255))
    for i, cy in enumerate(range(214, 240, 8)):
        disc(pixels, 20 + 14 * i, cy - 2 * i, 3, (255, 255, 255, 255))
    return pixels


def motor(kind):
    """A motor seen from the side on white: body, flange and shaft; the EC motor with its three phase leads,
    the DC motor with the two leads marked + and -."""
    w, h = 120, 90
    pixels = image(w, h)
    body, dark, shaft = (120, 130, 145, 255), (70, 78, 90, 255), (200, 200, 205, 255)
    fill(pixels, 22, 28, 86, 72, body)
    fill(pixels, 22, 28, 86, 32, dark)
    fill(pixels, 22, 68, 86, 72, dark)
    for x in range(30, 84, 8):
        fill(pixels, x, 34, x + 3, 66, dark)  # cooling ribs
    fill(pixels, 86, 24, 92, 76, dark)  # the flange
    fill(pixels, 92, 46, 112, 54, shaft)
    fill(pixels, 14, 34, 22, 66, dark)  # the rear cap
    if kind == "ec":
        for i, colour in enumerate([(200, 40, 40, 255), (40, 40, 40, 255), (40, 90, 200, 255)]):
            line(pixels, 16, 40 + 10 * i, 4, 20 + 10 * i, colour, 2.5)
    else:
        line(pixels, 16, 42, 4, 24, (200, 40, 40, 255), 2.5)
        line(pixels, 16, 58, 4, 76, (40, 40, 40, 255), 2.5)
        fill(pixels, 2, 10, 10, 12, (200, 40, 40, 255))  # +
        fill(pixels, 5, 7, 7, 15, (200, 40, 40, 255))
        fill(pixels, 2, 82, 10, 84, (40, 40, 40, 255))  # -
    return pixels


def controller():
    """A controller housing on white: a dark box with a heat sink, a status light and two terminal rows."""
    w, h = 96, 120
    pixels = image(w, h)
    fill(pixels, 18, 10, 78, 110, (55, 60, 70, 255))
    for y in range(16, 104, 6):
        fill(pixels, 12, y, 18, y + 3, (150, 155, 165, 255))  # the heat sink's fins
    fill(pixels, 26, 18, 70, 40, (230, 235, 240, 255))  # the label field
    fill(pixels, 30, 24, 60, 26, (55, 60, 70, 255))
    fill(pixels, 30, 30, 52, 32, (55, 60, 70, 255))
    disc(pixels, 64, 50, 4, (60, 200, 90, 255))  # the status light
    for row in (70, 90):
        fill(pixels, 26, row, 70, row + 12, (30, 150, 70, 255))
        for x in range(29, 68, 7):
            disc(pixels, x + 2, row + 6, 2, (200, 200, 205, 255))
    return pixels


def wiring_icon(size=24):
    """A plug with three wires running to the right."""
    pixels = canvas(size)
    s = size / 24.0
    grey, colours = (70, 78, 90, 255), [(200, 40, 40, 255), (40, 40, 40, 255), (40, 90, 200, 255)]
    fill(pixels, 2 * s, 6 * s, 10 * s, 18 * s, grey)
    fill(pixels, 10 * s, 8 * s, 12 * s, 16 * s, grey)
    for i, colour in enumerate(colours):
        y = (8 + 4 * i) * s
        line(pixels, 12 * s, y, 17 * s, y, colour, 1.6 * s)
        line(pixels, 17 * s, y, 22 * s, (4 + 8 * i) * s, colour, 1.6 * s)
    return pixels


def wizard_icon(size):
    """A rising path of three steps toward a star."""
    pixels = canvas(size)
    s = size / 16.0
    blue, gold = (40, 90, 180, 255), (240, 180, 30, 255)
    for i in range(3):
        fill(pixels, (1 + 4 * i) * s, (13 - 3 * i) * s, (5 + 4 * i) * s, 15 * s, blue)
    cx, cy, r = 12.5 * s, 4 * s, 3.6 * s
    for y in range(size):
        for x in range(size):
            a = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r * (0.55 + 0.45 * abs(math.cos(2.5 * a))):
                pixels[y][x] = gold
    return pixels


if __name__ == "__main__":
    outputs = {
        "side.bmp": bmp(side_picture()),
        "motor_ec.bmp": bmp(motor("ec")),
        "motor_dc.bmp": bmp(motor("dc")),
        "controller.bmp": bmp(controller()),
        "wiring.ico": ico([(24, wiring_icon(24))]),
        "wizard.ico": ico([(16, wizard_icon(16)), (32, wizard_icon(32))]),
    }
    for name, data in outputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
