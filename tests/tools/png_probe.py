#!/usr/bin/env python3
"""Reads a PNG page back for the session tests (8-bit grey, RGB or RGBA, not interlaced).

  png_probe.py FILE X Y [X Y ...]   the colour of each pixel (0-based, from the top left)
  png_probe.py FILE colours         every colour on the page with its pixel count

Colours are named after the PNG page's table (white, black, red, green, blue, yellow,
cyan, magenta, orange, orange-red, green-cyan, blue-cyan), else written as r,g,b.
"""
import collections
import struct
import sys
import zlib

NAMES = {(255, 255, 255): "white", (0, 0, 0): "black", (255, 0, 0): "red", (0, 255, 0): "green",
         (0, 0, 255): "blue", (255, 255, 0): "yellow", (102, 255, 255): "cyan", (238, 130, 238): "magenta",
         (255, 165, 0): "orange", (255, 51, 0): "orange-red", (102, 200, 153): "green-cyan",
         (0, 165, 255): "blue-cyan"}


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG file")
    pos, idat, head, palette = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, ctype, _, _, interlace = head
    if depth != 8 or interlace != 0 or ctype not in (0, 2, 3, 6):
        sys.exit("unsupported PNG layout")
    bpp = {0: 1, 2: 3, 3: 1, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride if kind != 0 else 0):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line

    def colour(x, y):
        px = rows[y][x * bpp:(x + 1) * bpp]
        if ctype == 0:
            return (px[0],) * 3
        if ctype == 3:
            return palette[px[0]]
        return tuple(px[:3])

    def counts():
        tally = collections.Counter()
        for line in rows:
            if ctype in (2, 6):
                tally.update(zip(line[0::bpp], line[1::bpp], line[2::bpp]))
            else:
                for x in range(width):
                    tally[tuple(palette[line[x]]) if ctype == 3 else (line[x],) * 3] += 1
        return tally

    return width, height, colour, counts


def name(rgb):
    return NAMES.get(rgb, "%d,%d,%d" % rgb)


def main():
    width, height, colour, counts = read_png(sys.argv[1])
    if sys.argv[2:] == ["colours"]:
        for rgb, n in sorted(counts().items(), key=lambda kv: name(kv[0])):
            print(name(rgb), n)
        return
    args = [int(v) for v in sys.argv[2:]]
    print(" ".join(name(colour(x, y)) for x, y in zip(args[0::2], args[1::2])))


main()
