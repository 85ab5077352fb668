#!/usr/bin/env python3
"""Draws the diagnostics window's pictures beside itself, with the standard library only:
diagnostics.ico, the window and function icon (a motor with a magnifying glass before it); information.ico,
the mark of the test execution page's first note (a blue "i"); not_run.ico and running.ico, the tree's marks
of a unit or test not run yet and running (a grey ring, an orange disc with a turning arrow); icons 16 x 16
and 32 x 32, 32-bit. And the system configuration's pictures, 220 x 120: a motor alone, with a sensor at its
back, with a gearhead at its front, and with both (motor.bmp, motor_sensor.bmp, motor_gearhead.bmp,
motor_gearhead_sensor.bmp). Run it from anywhere."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "views"))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
from make_icons import canvas, ico  # noqa: E402
from make_pictures import bmp, disc, fill, image, line  # noqa: E402

WHITE = (255, 255, 255, 255)
BODY, BODY_DARK, SHAFT = (90, 110, 140, 255), (55, 70, 95, 255), (170, 170, 170, 255)
GEAR, GEAR_DARK, SENSOR = (200, 150, 60, 255), (150, 105, 30, 255), (60, 150, 80, 255)


def motor(pixels, x0, y0, x1, y1, s):
    """A motor body seen from the side, ribbed, with its flange on the right."""
    fill(pixels, x0, y0, x1, y1, BODY)
    for x in range(int(x0 + 2 * s), int(x1 - 3 * s), max(2, int(3 * s))):
        fill(pixels, x, y0 + s, x + max(1, s * 0.7), y1 - s, BODY_DARK)
    fill(pixels, x1 - 2 * s, y0 - s, x1, y1 + s, BODY_DARK)


def diagnostics_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    motor(pixels, 1 * s, 3 * s, 10 * s, 9 * s, s * 0.6)
    fill(pixels, 10 * s, 5.5 * s, 13 * s, 6.5 * s, SHAFT)
    # The magnifying glass: a ring with a light lens and a handle down to the right.
    cx, cy, r = 8 * s, 10 * s, 3.6 * s
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r - 1.2 * s:
                pixels[y][x] = (200, 225, 250, 255)
            elif d <= r:
                pixels[y][x] = (40, 40, 50, 255)
    line(pixels, cx + 2.6 * s, cy + 2.6 * s, 15 * s, 15 * s, (40, 40, 50, 255), 1.8 * s)
    return pixels


def information_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    disc(pixels, 7.5 * s, 7.5 * s, 7.2 * s, (30, 90, 200, 255))
    fill(pixels, 6.5 * s, 3 * s, 8.5 * s, 5 * s, WHITE)
    fill(pixels, 6.5 * s, 6.5 * s, 8.5 * s, 12.5 * s, WHITE)
    fill(pixels, 5.5 * s, 11.5 * s, 9.5 * s, 12.5 * s, WHITE)
    return pixels


def not_run_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    disc(pixels, 7.5 * s, 7.5 * s, 6.5 * s, (150, 150, 150, 255))
    disc(pixels, 7.5 * s, 7.5 * s, 4.8 * s, (235, 235, 235, 255))
    return pixels


def running_icon(size):
    pixels = canvas(size)
    s = size / 16.0
    disc(pixels, 7.5 * s, 7.5 * s, 7.2 * s, (255, 150, 0, 255))
    # Three quarters of a ring, turning clockwise, with its arrow head at the top.
    for i in range(72):
        a = math.radians(i * 270 / 72 - 90 + 90)
        disc(pixels, 7.5 * s + 4 * s * math.cos(a), 7.5 * s + 4 * s * math.sin(a), 0.8 * s, WHITE)
    for i in range(int(3 * s) + 1):
        fill(pixels, 7.5 * s - i * 0.2, 1.5 * s + i, 7.5 * s + 1 + i, 1.5 * s + i + 1, WHITE)
    return pixels


def configuration_picture(gearhead, sensor):
    """The drive as the system configuration page describes it: the motor, and what is mounted on it."""
    width, height = 220, 120
    pixels = image(width, height)
    for y in range(height):
        shade = int(235 + 20 * y / height)
        fill(pixels, 0, y, width, y + 1, (shade - 10, shade - 5, 255, 255))
    left = 30 if sensor else 50
    motor(pixels, left + 20, 35, left + 100, 85, 3)
    if sensor:
        # The sensor at the motor's back with its cable.
        fill(pixels, left, 42, left + 20, 78, SENSOR)
        fill(pixels, left + 3, 45, left + 17, 47, WHITE)
        line(pixels, left + 10, 78, left - 10, 105, (40, 40, 40, 255), 2.5)
    shaft_from = left + 100
    if gearhead:
        fill(pixels, left + 100, 38, left + 150, 82, GEAR)
        for x in range(left + 106, left + 146, 8):
            fill(pixels, x, 38, x + 3, 82, GEAR_DARK)
        shaft_from = left + 150
    fill(pixels, shaft_from, 56, shaft_from + 25, 64, SHAFT)
    return pixels


if __name__ == "__main__":
    for name, draw in (("diagnostics", diagnostics_icon), ("information", information_icon),
                       ("not_run", not_run_icon), ("running", running_icon)):
        with open(os.path.join(HERE, name + ".ico"), "wb") as f:
            f.write(ico([(16, draw(16)), (32, draw(32))]))
    for name, gearhead, sensor in (("motor", False, False), ("motor_sensor", False, True),
                                   ("motor_gearhead", True, False), ("motor_gearhead_sensor", True, True)):
        with open(os.path.join(HERE, name + ".bmp"), "wb") as f:
            f.write(bmp(configuration_picture(gearhead, sensor)))
