#!/usr/bin/env python3
"""Draws the firmware update wizard's pictures beside itself: wizard.bmp, the picture on the left of every page
(a chip with a download arrow above it); update.ico, the window and function icon (the arrow onto a chip);
failed.ico and passed.ico, the history's marks of a failed and a passed step. Icons 16 x 16 and 32 x 32, 32-bit."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "views"))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
from make_icons import canvas, ico  # noqa: E402
from make_pictures import bmp, disc, fill  # noqa: E402


def arrow(pixels, cx, top, bottom, half, colour):
    fill(pixels, cx - half / 2, top, cx + half / 2, bottom - half, colour)
    for i in range(int(half) + 1):
        fill(pixels, cx - half + i, bottom - half + i, cx + half - i, bottom - half + i + 1, colour)


CHIP, LEG, ARROW = (40, 60, 90, 255), (170, 170, 170, 255), (30, 140, 60, 255)


def chip(pixels, x0, y0, x1, y1, s):
    fill(pixels, x0, y0, x1, y1, CHIP)
    step = max(2, int(3 * s))
    for x in range(int(x0 + s), int(x1 - s), step):
        fill(pixels, x, y0 - s, x + max(1, s * 0.6), y0, LEG)
        fill(pixels, x, y1, x + max(1, s * 0.6), y1 + s, LEG)


def wizard_picture():
    width, height = 110, 280
    pixels = [[(255, 255, 255, 255) for _ in range(width)] for _ in range(height)]
    for y in range(height):
        shade = int(200 + 55 * y / height)
        fill(pixels, 0, y, width, y + 1, (shade - 40, shade - 20, 255, 255))
    chip(pixels, 25, 150, 85, 200, 4)
    arrow(pixels, 55, 50, 140, 18, ARROW)
    return pixels


def update_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    chip(pixels, 3 * s, 10 * s, 13 * s, 14 * s, s)
    arrow(pixels, 8 * s, 1 * s, 9 * s, 3 * s, ARROW)
    return pixels



def failed_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    disc(pixels, 8 * s, 8 * s, 7 * s, (200, 30, 30, 255))
    for i in range(int(8 * s)):
        for d in range(-int(s), int(s) + 1):
            for x, y in ((4 * s + i, 4 * s + i + d), (12 * s - i - 1, 4 * s + i + d)):
                if 0 <= int(y) < size and 0 <= int(x) < size:
                    pixels[int(y)][int(x)] = (255, 255, 255, 255)
    return pixels


def passed_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    disc(pixels, 8 * s, 8 * s, 7 * s, (30, 150, 60, 255))
    for i in range(int(3 * s)):
        fill(pixels, 4 * s + i, 8 * s + i, 4 * s + i + 1.5 * s, 8 * s + i + 1.5 * s, (255, 255, 255, 255))
    for i in range(int(6 * s)):
        fill(pixels, 7 * s + i, 11 * s - i, 7 * s + i + 1.5 * s, 11 * s - i + 1.5 * s, (255, 255, 255, 255))
    return pixels


if __name__ == "__main__":
    with open(os.path.join(HERE, "wizard.bmp"), "wb") as f:
        f.write(bmp(wizard_picture()))
    for name, draw in (("update", update_icon), ("failed", failed_icon), ("passed", passed_icon)):
        with open(os.path.join(HERE, name + ".ico"), "wb") as f:
            f.write(ico([(16, draw(16)), (32, draw(32))]))
