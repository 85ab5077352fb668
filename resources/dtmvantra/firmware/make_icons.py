#!/usr/bin/env python3
"""Draws the firmware file browse dialog's small icon (firmware_ui.rc) as a 32-bit icon file, 16 x 16 and
32 x 32: an open folder with a chip in front of it. Run it from anywhere; it writes browse.ico beside itself.
The icon file layout is the one the device views' icons use (views/make_icons.py)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "views"))
from make_icons import canvas, ico  # noqa: E402


def browse_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    folder, flap, chip, leg = (222, 170, 60, 255), (245, 205, 95, 255), (40, 60, 90, 255), (170, 170, 170, 255)

    def fill(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), int(y1 * s)):
            for x in range(int(x0 * s), int(x1 * s)):
                pixels[y][x] = colour

    fill(1, 3, 6, 5, folder)  # the tab
    fill(1, 4, 15, 13, folder)  # the back
    fill(2, 7, 15, 13, flap)  # the open front
    fill(8, 8, 14, 14, chip)  # the chip
    for x in (9, 11, 13):
        fill(x, 14, x + 0.6, 15, leg)
        fill(x, 7, x + 0.6, 8, leg)
    return pixels


if __name__ == "__main__":
    with open(os.path.join(HERE, "browse.ico"), "wb") as f:
        f.write(ico([(16, browse_icon(16)), (32, browse_icon(32))]))
