#!/usr/bin/env python3
"""Draws the Tabulo icon (32 x 32, 16 colours) and writes it twice:
tabulo.xpm, compiled into the program, and tabulo.png, installed for the
desktop. Run it from any folder after changing the picture; commit both files.

The picture: a phone whose screen shows a small table, with the key "2"
lit, the way a headword is typed on the keypad."""
import os
import struct
import zlib

SIZE = 32
PALETTE = [  # (XPM key, RGB or None for transparent)
    (" ", None),        # background
    ("#", (0x1B, 0x26, 0x3B)),  # outline
    ("b", (0x3A, 0x50, 0x78)),  # body
    ("h", (0x6F, 0x8C, 0xC0)),  # body highlight
    ("s", (0xC8, 0xE6, 0xB4)),  # screen
    ("g", (0x4E, 0x7A, 0x3E)),  # table lines on the screen
    ("k", (0xEE, 0xF1, 0xF6)),  # key
    ("d", (0x9A, 0xA6, 0xBA)),  # key shadow
    ("o", (0xF5, 0x9A, 0x1C)),  # lit key
    ("r", (0xA8, 0x5A, 0x00)),  # lit key shadow
]


def draw():
    px = [[" "] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    # Body with rounded corners and a highlight along the left edge.
    rect(7, 1, 24, 30, "#")
    for x, y in ((7, 1), (24, 1), (7, 30), (24, 30)):
        px[y][x] = " "
    rect(8, 2, 23, 29, "b")
    rect(8, 3, 8, 28, "h")
    # Screen with a three-row table: a column line and row lines.
    rect(10, 4, 22, 12, "g")
    rect(11, 5, 21, 11, "s")
    for y in (7, 9):
        rect(11, y, 21, y, "g")
    rect(14, 5, 14, 11, "g")
    # Keypad: 3 columns x 4 rows, each key 3 x 2 with a shadow row below.
    for row in range(4):
        for col in range(3):
            x = 11 + col * 4
            y = 15 + row * 4
            lit = (row, col) == (0, 1)
            rect(x, y, x + 2, y + 1, "o" if lit else "k")
            rect(x, y + 2, x + 2, y + 2, "r" if lit else "d")
    return px


def write_xpm(px, path):
    lines = ["/* XPM */", "static const char* const tabulo_xpm[] = {",
             f'"{SIZE} {SIZE} {len(PALETTE)} 1",']
    for key, rgb in PALETTE:
        colour = "None" if rgb is None else "#%02X%02X%02X" % rgb
        lines.append(f'"{key} c {colour}",')
    rows = ['"' + "".join(r) + '"' for r in px]
    lines += [r + "," for r in rows[:-1]] + [rows[-1], "};"]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def write_png(px, path):
    index = {key: i for i, (key, _) in enumerate(PALETTE)}
    raw = b""
    for r in px:
        row = [index[c] for c in r]
        raw += b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    plte = b"".join(bytes(rgb or (0, 0, 0)) for _, rgb in PALETTE)
    trns = bytes(0 if rgb is None else 255 for _, rgb in PALETTE)
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
           + chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    picture = draw()
    write_xpm(picture, os.path.join(here, "tabulo.xpm"))
    write_png(picture, os.path.join(here, "tabulo.png"))
