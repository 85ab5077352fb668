#!/usr/bin/env python3
"""Draws Saldrow's device icon (group icon 107 of Saldrow.rc) as a 32-bit icon file with a 16 x 16 and a
32 x 32 image: a green disc with a white pipe running across it and a dark joint in its middle. Run it in
this folder to write Saldrow.ico again."""
import struct

DISC = (0x2E, 0x8B, 0x57)
PIPE = (0xFF, 0xFF, 0xFF)
JOINT = (0x20, 0x30, 0x40)


def draw(size):
    s = size / 16.0
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / s - 8, (y + 0.5) / s - 8  # position around the centre in 16 x 16 units
            if u * u + v * v > 7.2 * 7.2:
                continue
            colour = DISC
            if abs(v) <= 1.8:
                colour = PIPE
                if abs(u) <= 1.2:
                    colour = JOINT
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
    with open('Saldrow.ico', 'wb') as f:
        f.write(data + b''.join(images))
