#!/usr/bin/env python3
"""Writes the seed corpus of the image loader's fuzz target: a tiny valid BMP,
PCX and memory dump, each with a full palette."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', 'fuzz', 'corpus', 'fuzz_image')
os.makedirs(out, exist_ok=True)

w, h = 8, 4
pixels = [(x * 3 + y * 17) % 256 for y in range(h) for x in range(w)]
colours = [(i * 5) % 64 for i in range(768)]  # components 0..63

# BMP: 54-byte header, 256 entries B, G, R, 0, rows bottom-up.
bmp = bytearray(b'BM')
bmp += struct.pack('<IIIIiiHHIIiiII', 54 + 1024 + w * h, 0, 54 + 1024, 40, w, h, 1, 8, 0,
                   w * h, 2835, 2835, 256, 256)
for i in range(256):
    r, g, b = (c << 2 | c >> 4 for c in colours[3 * i:3 * i + 3])
    bmp += bytes([b, g, r, 0])
for y in reversed(range(h)):
    bmp += bytes(pixels[y * w:(y + 1) * w])

# PCX: version 5, run-length encoded, 8 bits, one plane, palette after marker 12.
pcx = bytearray(128)
pcx[0:4] = bytes([10, 5, 1, 8])
pcx[8:12] = struct.pack('<HH', w - 1, h - 1)
pcx[65] = 1
pcx[66:68] = struct.pack('<H', w)
for y in range(h):
    row = pixels[y * w:(y + 1) * w]
    x = 0
    while x < w:
        run = 1
        while x + run < w and run < 63 and row[x + run] == row[x]:
            run += 1
        if run > 1 or row[x] >= 0xC0:
            pcx.append(0xC0 | run)
        pcx.append(row[x])
        x += run
pcx.append(12)
pcx += bytes(c << 2 for c in colours)

# Memory dump: two screen rows at the top of the screen, then the palette.
data = bytes((i * 7) % 256 for i in range(640))
dump = bytes([253]) + struct.pack('<HHH', 0xA000, 0, len(data)) + data + bytes(colours)

for name, content in (('tiny.bmp', bmp), ('tiny.pcx', pcx), ('rows.dump', dump)):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(content)
