#!/usr/bin/env python3
"""Draws the parameter dictionary's icons (dictionary.rc) as 32-bit icon files, 16 x 16: the marker of the row
being read (102, a green arrow pointing at the row), the second marker (103, a grey dot), and the context
menu's icons: edit (112, a pencil), help (113, a blue circle with a question mark), restore (114, a curved
arrow), store (115, a disk), filter (117, a funnel), read (118, an arrow out of a box), read all (120, two
such arrows), write (121, an arrow into a box). Run it from anywhere; it writes the .ico files beside itself,
in the icon layout of the device views' icons (resources/dtmvantra/views/make_icons.py)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "dtmvantra", "views"))
from make_icons import canvas, ico  # noqa: E402


def reading_icon(size):
    pixels = canvas(size)
    green, edge = (40, 170, 70, 255), (20, 100, 40, 255)
    for y in range(size):
        half = size // 2
        reach = half - abs(y - half + 0.5)
        for x in range(3, int(3 + reach * 1.4)):
            if x < size:
                pixels[y][x] = green if x < int(3 + reach * 1.4) - 1 else edge
    return pixels


def marker_icon(size):
    pixels = canvas(size)
    grey = (130, 130, 130, 255)
    centre = size / 2.0 - 0.5
    for y in range(size):
        for x in range(size):
            if (x - centre) ** 2 + (y - centre) ** 2 <= (size / 4.0) ** 2:
                pixels[y][x] = grey
    return pixels


def fill(pixels, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(pixels), y1)):
        for x in range(max(0, x0), min(len(pixels), x1)):
            pixels[y][x] = colour


def frame(pixels, x0, y0, x1, y1, colour):
    fill(pixels, x0, y0, x1, y0 + 1, colour)
    fill(pixels, x0, y1 - 1, x1, y1, colour)
    fill(pixels, x0, y0, x0 + 1, y1, colour)
    fill(pixels, x1 - 1, y0, x1, y1, colour)


def arrow_down(pixels, x, y0, y1, colour):
    fill(pixels, x - 1, y0, x + 1, y1 - 2, colour)
    for step in range(4):
        fill(pixels, x - 1 - step, y1 - 3 - step, x + 1 + step, y1 - 2 - step, colour)


def arrow_up(pixels, x, y0, y1, colour):
    fill(pixels, x - 1, y0 + 2, x + 1, y1, colour)
    for step in range(4):
        fill(pixels, x - 1 - step, y0 + 2 + step, x + 1 + step, y0 + 3 + step, colour)


BOX = (90, 90, 90, 255)
BLUE = (40, 90, 190, 255)
GREEN = (40, 150, 60, 255)


def read_icon(size):
    pixels = canvas(size)
    frame(pixels, 2, 9, 14, 15, BOX)
    arrow_up(pixels, 8, 1, 12, GREEN)
    return pixels


def read_all_icon(size):
    pixels = canvas(size)
    frame(pixels, 1, 9, 15, 15, BOX)
    arrow_up(pixels, 5, 1, 12, GREEN)
    arrow_up(pixels, 11, 1, 12, GREEN)
    return pixels


def write_icon(size):
    pixels = canvas(size)
    frame(pixels, 2, 9, 14, 15, BOX)
    arrow_down(pixels, 8, 1, 13, BLUE)
    return pixels


def edit_icon(size):
    pixels = canvas(size)
    yellow, tip = (230, 180, 40, 255), (60, 60, 60, 255)
    for i in range(10):
        fill(pixels, 3 + i, 12 - i, 5 + i, 14 - i, yellow)
    fill(pixels, 1, 14, 3, 16, tip)
    return pixels


def help_icon(size):
    pixels = canvas(size)
    white = (255, 255, 255, 255)
    centre = size / 2.0 - 0.5
    for y in range(size):
        for x in range(size):
            if (x - centre) ** 2 + (y - centre) ** 2 <= (size / 2.0 - 0.5) ** 2:
                pixels[y][x] = BLUE
    fill(pixels, 5, 3, 11, 5, white)
    fill(pixels, 9, 5, 11, 8, white)
    fill(pixels, 7, 7, 9, 10, white)
    fill(pixels, 7, 11, 9, 13, white)
    return pixels


def restore_icon(size):
    pixels = canvas(size)
    red = (190, 60, 40, 255)
    fill(pixels, 8, 4, 13, 5, red)
    fill(pixels, 12, 4, 13, 13, red)
    fill(pixels, 4, 12, 13, 13, red)
    for step in range(4):
        fill(pixels, 4 + step, 9 + step, 5 + step, 16 - step, red)
    return pixels


def store_icon(size):
    pixels = canvas(size)
    fill(pixels, 2, 2, 14, 14, BLUE)
    fill(pixels, 4, 2, 12, 7, (235, 235, 235, 255))
    fill(pixels, 5, 10, 11, 14, (200, 200, 200, 255))
    return pixels


def filter_icon(size):
    pixels = canvas(size)
    for y in range(2, 8):
        fill(pixels, 1 + (y - 2), y, 15 - (y - 2), y + 1, BOX)
    fill(pixels, 7, 8, 9, 15, BOX)
    return pixels


if __name__ == "__main__":
    with open(os.path.join(HERE, "reading.ico"), "wb") as f:
        f.write(ico([(16, reading_icon(16))]))
    with open(os.path.join(HERE, "marker.ico"), "wb") as f:
        f.write(ico([(16, marker_icon(16))]))
    for name, draw in [("edit", edit_icon), ("help", help_icon), ("restore", restore_icon), ("store", store_icon),
                       ("filter", filter_icon), ("read", read_icon), ("read_all", read_all_icon),
                       ("write", write_icon)]:
        with open(os.path.join(HERE, name + ".ico"), "wb") as f:
            f.write(ico([(16, draw(16))]))
