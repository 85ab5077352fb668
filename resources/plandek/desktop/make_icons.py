#!/usr/bin/env python3
"""Renders the program icon (resource 128, drawn by ../make_images.py) at the sizes a desktop's icon theme
asks for, as PNG files hicolor/<size>x<size>/apps/VantraPlandek.png. Run it in this folder to write them
again."""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from make_images import Canvas, program  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256)


def png_rgba(pixels):
    size = len(pixels)
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    for size in SIZES:
        c = Canvas(size)
        program(c)
        folder = 'hicolor/%dx%d/apps' % (size, size)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 'VantraPlandek.png'), 'wb') as f:
            f.write(png_rgba(c.pixels))
