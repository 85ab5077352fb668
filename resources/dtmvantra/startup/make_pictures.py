#!/usr/bin/env python3
"""Draws the startup wizard's pictures (startup.rc) with the standard library only, and writes them beside
itself: side.bmp, the picture on the left of every page; motor_ec.bmp and motor_dc.bmp, the two motor kinds
above the motor type's buttons; controller.bmp, the built-in picture of the controller on the introduction;
the sensor pages' signal drawings (hall*, back_emf, encoder*, tacho*) and the operation mode's control loops
(loop_*), 280 x 100 each; the enable page's wiring of each enable type (enable_*), 200 x 80;
warning.ico, the enable page's warning (16 x 16); wiring.ico, the summary's wiring overview button (24 x 24); wizard.ico, the startup wizard's icon (16 x 16 and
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


# A 5 x 7 font for the few labels of the technical drawings.
GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 11110 10001 10001 10001 11110",
    "C": "01111 10000 10000 10000 10000 10000 01111", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 11110 10000 10000 10000 11111", "F": "11111 10000 11110 10000 10000 10000 10000",
    "G": "01111 10000 10000 10111 10001 10001 01111", "K": "10001 10010 10100 11000 10100 10010 10001",
    "H": "10001 10001 11111 10001 10001 10001 10001", "I": "01110 00100 00100 00100 00100 00100 01110",
    "L": "10000 10000 10000 10000 10000 10000 11111", "M": "10001 11011 10101 10001 10001 10001 10001",
    "N": "10001 11001 10101 10011 10001 10001 10001", "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 11110 10000 10000 10000 10000", "R": "11110 10001 11110 10100 10010 10001 10001",
    "S": "01111 10000 01110 00001 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 01010 01010 00100",
    "W": "10001 10001 10001 10101 10101 11011 10001", "X": "10001 01010 00100 00100 00100 01010 10001",
    "0": "01110 10011 10101 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00010 00100 01000 10000 11111", "3": "11110 00001 00110 00001 00001 00001 11110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "+": "00000 00100 00100 11111 00100 00100 00000", "-": "00000 00000 00000 11111 00000 00000 00000",
    "/": "00001 00010 00010 00100 01000 01000 10000", "*": "00000 10101 01110 11111 01110 10101 00000",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}
INK = (30, 30, 30, 255)


def text(pixels, x, y, label, colour=INK):
    """`label` with its top left at (x, y), one pixel between the letters."""
    for n, char in enumerate(label.upper()):
        for row, bits in enumerate(GLYPHS[char].split()):
            for col, bit in enumerate(bits):
                if bit == "1":
                    fill(pixels, x + 6 * n + col, y + row, x + 6 * n + col + 1, y + row + 1, colour)


def frame(pixels, x0, y0, x1, y1, colour=INK):
    fill(pixels, x0, y0, x1, y0 + 1, colour)
    fill(pixels, x0, y1 - 1, x1, y1, colour)
    fill(pixels, x0, y0, x0 + 1, y1, colour)
    fill(pixels, x1 - 1, y0, x1, y1, colour)


def arrow(pixels, x0, y0, x1, y1, colour=INK):
    """A line from (x0, y0) to (x1, y1), axis-parallel, with its head at the end."""
    line(pixels, x0, y0, x1, y1, colour, 1.0)
    dx, dy = (x1 > x0) - (x1 < x0), (y1 > y0) - (y1 < y0)
    for k in range(1, 4):
        if dx:
            fill(pixels, x1 - dx * k, y1 - k, x1 - dx * k + 1, y1 + k + 1, colour)
        else:
            fill(pixels, x1 - k, y1 - dy * k, x1 + k + 1, y1 - dy * k + 1, colour)


def axes(pixels, x0, y0, x1, y1):
    """A horizontal axis at y1 from x0 to x1 and a vertical one at x0 from y1 up to y0."""
    arrow(pixels, x0, y1, x1, y1)
    arrow(pixels, x0, y1, x0, y0)


SIGNAL_COLOURS = [(200, 40, 40, 255), (30, 140, 60, 255), (40, 90, 200, 255)]


def hall_signals(inverted):
    """The three Hall signals over one electrical turn (0 to 360 degrees), 120 degrees apart; inverted, each
    signal is low where it was high."""
    w, h = 280, 100
    pixels = image(w, h)
    x0, x1 = 40, 270
    for n in range(3):
        base = 30 + 25 * n
        text(pixels, 4, base - 10, "H%d" % (n + 1), SIGNAL_COLOURS[n])
        previous = None
        for x in range(x0, x1):
            angle = (x - x0) * 360.0 / (x1 - x0)
            high = ((angle - 120 * n) % 360) < 180
            if inverted:
                high = not high
            y = base - 14 if high else base
            if previous is not None and previous != y:
                fill(pixels, x, min(previous, y), x + 1, max(previous, y) + 1, SIGNAL_COLOURS[n])
            fill(pixels, x, y, x + 1, y + 2, SIGNAL_COLOURS[n])
            previous = y
    axes(pixels, x0 - 4, 4, x1 + 6, 92)
    for degrees in (0, 120, 360):
        x = x0 + (x1 - x0) * degrees // 360
        fill(pixels, x, 90, x + 1, 95, INK)
    text(pixels, 120, 2, "INV" if inverted else "HALL")
    return pixels


def back_emf():
    """Three phase voltages of a turning motor without sensor, their zero crossings marked."""
    w, h = 280, 100
    pixels = image(w, h)
    x0, x1, mid = 30, 270, 52
    axes(pixels, x0 - 4, 4, x1 + 6, 96)
    fill(pixels, x0, mid, x1, mid + 1, (160, 160, 160, 255))
    for n in range(3):
        for x in range(x0, x1):
            angle = math.radians((x - x0) * 720.0 / (x1 - x0) - 120 * n)
            y = mid - 32 * math.sin(angle)
            disc(pixels, x, y, 0.9, SIGNAL_COLOURS[n])
    for k in range(12):
        disc(pixels, x0 + (x1 - x0) * (k / 12.0), mid, 2.2, INK)
    text(pixels, 4, 10, "EMF")
    return pixels


def encoder(inverted):
    """Channels A and B of an incremental encoder, B a quarter period after A; for the other turning
    direction (on the right) B leads. Inverted, channel B is drawn upside down."""
    w, h = 280, 100
    pixels = image(w, h)
    for start, label, lead in ((30, "CW", 1), (160, "CCW", -1)):
        text(pixels, start + 40, 2, label)
        for n, colour in enumerate(SIGNAL_COLOURS[:2]):
            base = 40 + 32 * n
            previous = None
            for x in range(start, start + 110):
                shift = 0 if n == 0 else 10 * lead
                high = ((x - start - shift) % 40) < 20
                if n == 1 and inverted:
                    high = not high
                y = base - 16 if high else base
                if previous is not None and previous != y:
                    fill(pixels, x, min(previous, y), x + 1, max(previous, y) + 1, colour)
                fill(pixels, x, y, x + 1, y + 2, colour)
                previous = y
    text(pixels, 4, 28, "A", SIGNAL_COLOURS[0])
    text(pixels, 4, 60, "B", SIGNAL_COLOURS[1])
    return pixels


def tacho(rising):
    """The tacho voltage over the speed from CCW (left) to CW (right): a straight line through zero, falling
    or rising."""
    w, h = 280, 100
    pixels = image(w, h)
    cx, cy = 140, 50
    arrow(pixels, 20, cy, 262, cy)
    arrow(pixels, cx, 94, cx, 6)
    text(pixels, 230, cy + 6, "N")
    text(pixels, cx + 6, 4, "U")
    text(pixels, 24, cy + 6, "CCW")
    text(pixels, 222, cy - 12, "CW")
    sign = -1 if rising else 1
    line(pixels, 40, cy - sign * 38, 240, cy + sign * 38, SIGNAL_COLOURS[2], 2.0)
    return pixels


def control_loop(kind, motor_kind, sensor):
    """A block diagram: the set value into a summing point, the regulator, the motor, and (closed loops) the
    feedback from the sensor back into the summing point; `kind` "I" current, "N" speed, "OPEN" open loop."""
    w, h = 280, 100
    pixels = image(w, h)
    text(pixels, 4, 30, "SET")
    arrow(pixels, 4, 44, 40, 44)
    if kind != "OPEN":
        disc(pixels, 48, 44, 8, INK)
        disc(pixels, 48, 44, 7, (255, 255, 255, 255))
        fill(pixels, 44, 44, 53, 45, INK)
        fill(pixels, 48, 40, 49, 49, INK)
    arrow(pixels, 56, 44, 84, 44)
    frame(pixels, 84, 30, 144, 58)
    text(pixels, 96, 36, "REG " + ("I" if kind == "I" else "N"))
    text(pixels, 90, 47, "OPEN" if kind == "OPEN" else "LOOP")
    arrow(pixels, 144, 44, 176, 44)
    disc(pixels, 198, 44, 20, INK)
    disc(pixels, 198, 44, 18, (235, 240, 248, 255))
    text(pixels, 193, 34, "M")
    text(pixels, 190, 46, motor_kind)
    fill(pixels, 218, 43, 240, 46, INK)  # the shaft
    if sensor:
        frame(pixels, 184, 74, 276, 96)
        text(pixels, 190, 81, sensor)
        line(pixels, 230, 46, 230, 74, INK)
        if kind != "OPEN":
            line(pixels, 184, 85, 48, 85, INK)
            arrow(pixels, 48, 85, 48, 53)
            text(pixels, 56, 70, "-")
    return pixels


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


def enable_wiring(inputs):
    """The controller's digital inputs on the right, each wired through a switch to the supply on the left;
    the switches labelled with the inputs' functions."""
    w, h = 200, 80
    pixels = image(w, h)
    fill(pixels, 20, 8, 22, 74, (200, 40, 40, 255))  # the supply
    text(pixels, 4, 4, "+")
    frame(pixels, 150, 6, 196, 76)
    text(pixels, 156, 10, "CTRL")
    for n, label in enumerate(inputs):
        y = 32 + 28 * n
        line(pixels, 22, y, 70, y, INK)
        line(pixels, 70, y, 96, y - 10, INK, 1.5)  # the open switch
        disc(pixels, 70, y, 2.2, INK)
        disc(pixels, 100, y, 2.2, INK)
        line(pixels, 100, y, 150, y, INK)
        disc(pixels, 150, y, 3, INK)
        text(pixels, 104, y - 12, label)
        text(pixels, 156, y - 3, "DI" + str(n + 1))
    return pixels


def warning_icon(size=16):
    """A yellow triangle with an exclamation mark."""
    pixels = canvas(size)
    s = size / 16.0
    yellow, ink = (250, 200, 30, 255), (30, 30, 30, 255)
    for y in range(size):
        half = (y + 1) * 0.5 * s
        fill(pixels, 8 * s - half, y, 8 * s + half, y + 1, yellow)
    fill(pixels, 7 * s, 5 * s, 9 * s, 11 * s, ink)
    fill(pixels, 7 * s, 12 * s, 9 * s, 14 * s, ink)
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
        "hall.bmp": bmp(hall_signals(False)),
        "hall_inverted.bmp": bmp(hall_signals(True)),
        "back_emf.bmp": bmp(back_emf()),
        "encoder.bmp": bmp(encoder(False)),
        "encoder_inverted.bmp": bmp(encoder(True)),
        "tacho_falling.bmp": bmp(tacho(False)),
        "tacho_rising.bmp": bmp(tacho(True)),
        "loop_current_dc.bmp": bmp(control_loop("I", "DC", "I")),
        "loop_current_ec.bmp": bmp(control_loop("I", "EC", "HALL")),
        "loop_speed_dc_encoder.bmp": bmp(control_loop("N", "DC", "ENC")),
        "loop_speed_dc_tacho.bmp": bmp(control_loop("N", "DC", "TACHO")),
        "loop_speed_ec_encoder.bmp": bmp(control_loop("N", "EC", "HALL+ENC")),
        "loop_speed_ec_hall.bmp": bmp(control_loop("N", "EC", "HALL")),
        "loop_speed_ec_emf.bmp": bmp(control_loop("N", "EC", "EMF")),
        "loop_open_dc.bmp": bmp(control_loop("OPEN", "DC", "U")),
        "loop_open_ec_hall.bmp": bmp(control_loop("OPEN", "EC", "HALL")),
        "loop_open_ec.bmp": bmp(control_loop("OPEN", "EC", "")),
        "enable.bmp": bmp(enable_wiring(["ENABLE"])),
        "enable_direction.bmp": bmp(enable_wiring(["ENABLE", "DIR"])),
        "enable_ccw.bmp": bmp(enable_wiring(["CCW"])),
        "enable_cw.bmp": bmp(enable_wiring(["CW"])),
        "enable_cw_ccw.bmp": bmp(enable_wiring(["CW", "CCW"])),
        "warning.ico": ico([(16, warning_icon(16))]),
    }
    for name, data in outputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
