#!/usr/bin/env python3
"""Draws the xv2view icon (48 x 48) and writes xv2view.png beside this
script: compiled into the program and installed for the desktop. Run it
after changing the picture and commit the PNG.

The picture: a keypad phone whose screen shows a candidate list with one
entry highlighted, and a magnifying glass over its keys."""
import os
import struct
import zlib

SIZE = 48
OUTLINE = (0x1B, 0x26, 0x3B, 255)
BODY = (0x3A, 0x50, 0x78, 255)
SCREEN = (0xE8, 0xF2, 0xE0, 255)
LINE = (0x6A, 0x7A, 0x60, 255)
LIT = (0xF5, 0x9A, 0x1C, 255)
KEY = (0xEE, 0xF1, 0xF6, 255)
GLASS = (0xB8, 0xD8, 0xF0, 200)
RIM = (0x20, 0x20, 0x20, 255)


def draw():
    px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    rect(8, 2, 35, 45, OUTLINE)
    rect(9, 3, 34, 44, BODY)
    rect(11, 5, 32, 20, OUTLINE)
    rect(12, 6, 31, 19, SCREEN)
    for i, y in enumerate((8, 11, 14, 17)):
        rect(13, y, 13 + (16 if i != 1 else 17), y + 1, LIT if i == 1 else LINE)
    for row in range(4):
        for col in range(3):
            x = 12 + col * 7
            y = 23 + row * 5
            rect(x, y, x + 5, y + 3, KEY)
    # The magnifying glass: a ring with a handle.
    cx, cy, r = 33, 31, 8
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r - 2:
                base = px[y][x]
                a = GLASS[3] / 255
                px[y][x] = tuple(int(base[i] * (1 - a) + GLASS[i] * a) for i in range(3)) + (255,)
            elif d <= r:
                px[y][x] = RIM
    for t in range(9):
        for w in range(-1, 2):
            x, y = cx + 6 + t, cy + 6 + t + w
            if 0 <= x < SIZE and 0 <= y < SIZE:
                px[y][x] = RIM
    return px


def png(px):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "xv2view.png"), "wb") as f:
        f.write(png(draw()))
