#!/usr/bin/env python3
"""Draws the parameter dictionary's row markers (dictionary.rc) as 32-bit icon files, 16 x 16: the marker of
the row being read (102, a green arrow pointing at the row) and the second marker (103, a grey dot). Run it
from anywhere; it writes reading.ico and marker.ico beside itself, in the icon layout of the device views'
icons (resources/dtmvantra/views/make_icons.py)."""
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


if __name__ == "__main__":
    with open(os.path.join(HERE, "reading.ico"), "wb") as f:
        f.write(ico([(16, reading_icon(16))]))
    with open(os.path.join(HERE, "marker.ico"), "wb") as f:
        f.write(ico([(16, marker_icon(16))]))
