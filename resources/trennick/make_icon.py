#!/usr/bin/env python3
"""Draws Trennick's device icon (group icon 106 of Trennick.rc) as a 32-bit icon file with a 16 x 16 and a
32 x 32 image: a blue rounded plate with a white connector plug and its two contacts. Run it in this folder
to write Trennick.ico again."""
import struct

PLATE = (0x1E, 0x5A, 0xB4)
PLUG = (0xFF, 0xFF, 0xFF)
CONTACT = (0x1E, 0x5A, 0xB4)


def draw(size):
    s = size / 16.0
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / s, (y + 0.5) / s  # position in 16 x 16 units
            cu, cv = min(u - 1.5, 14.5 - u), min(v - 1.5, 14.5 - v)
            inside_plate = 1 <= u <= 15 and 1 <= v <= 15 and not (cu < 0 and cv < 0 and cu * cu + cv * cv > 0.5)
            if not inside_plate:
                continue
            colour = PLATE
            if 4 <= u <= 12 and 5 <= v <= 11:  # the plug's body
                colour = PLUG
                if 9 <= v <= 10 and (5.5 <= u <= 7 or 9 <= u <= 10.5):  # its two contacts
                    colour = CONTACT
            if 7 <= u <= 9 and 2.5 <= v <= 5:  # the cable
                colour = PLUG
            pixels[y][x] = colour + (0xFF,)
    return pixels


def image(pixels):
    size = len(pixels)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, size * size * 4 + mask_row * size, 0, 0, 0, 0)
    rows = b''.join(bytes((b, g, r, a)) for y in range(size - 1, -1, -1) for r, g, b, a in pixels[y])
    return header + rows + b'\0' * (mask_row * size)  # the alpha channel decides


if __name__ == '__main__':
    images = [image(draw(16)), image(draw(32))]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in zip((16, 32), images):
        data += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    with open('Trennick.ico', 'wb') as f:
        f.write(data + b''.join(images))
