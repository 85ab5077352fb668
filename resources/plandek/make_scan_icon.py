#!/usr/bin/env python3
"""Draws the frame's scan command icon (resource 328) as a 16 x 16, 32-bit icon file: a magnifying glass
over a bus line. Run it in this folder to write ScanDevices.ico again."""
import struct

SIZE = 16


def pixel(x, y):
    """The BGRA colour at (x, y), y counted from the top; None for transparent."""
    cx, cy, radius = 6.5, 6.5, 4.6
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if radius - 1.3 <= d <= radius + 0.2:
        return (0x80, 0x40, 0x20, 0xFF)  # the rim, dark blue
    if d < radius - 1.3:
        return (0xF0, 0xD8, 0xB0, 0xFF)  # the glass, light blue
    if x >= 9 and y >= 9 and abs((x - 9) - (y - 9)) <= 1 and x <= 14:
        return (0x20, 0x20, 0x20, 0xFF)  # the handle
    if y == 14 and x <= 7:
        return (0x20, 0x90, 0x30, 0xFF)  # the bus line
    if y in (12, 13) and x in (1, 4, 7):
        return (0x20, 0x90, 0x30, 0xFF)  # its devices
    return None


def icon_bytes():
    rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # bottom-up rows
        row = b''
        mask = 0
        for x in range(SIZE):
            colour = pixel(x, y)
            if colour is None:
                row += b'\0\0\0\0'
                mask |= 1 << (SIZE - 1 - x)
            else:
                row += bytes(colour)
        rows.append(row)
        mask_rows.append(struct.pack('>H', mask) + b'\0\0')  # rows padded to 32 bits
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + b''.join(rows) + b''.join(mask_rows)
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


if __name__ == '__main__':
    with open('ScanDevices.ico', 'wb') as out:
        out.write(icon_bytes())
