#!/usr/bin/python3
"""Draws the page's app icons: the girl falling through the sky towards the
clouds, with a coin on each side, full bleed so a launcher may cut any shape
out of it (everything that matters is inside the middle circle of 80%).

Usage: make-icons.py OUT_DIR SIZE...   writes OUT_DIR/icon-SIZE.png
"""
import math
import os
import struct
import sys
import zlib

SKY_TOP = (0.27, 0.56, 0.93)
SKY_LOW = (0.70, 0.87, 1.00)
WHITE = (1.0, 1.0, 1.0)
SKIN = (1.0, 0.80, 0.66)
HAIR = (0.42, 0.23, 0.12)
DRESS = (0.95, 0.33, 0.52)
LEGS = (0.20, 0.24, 0.45)
GOLD = (1.0, 0.80, 0.16)
GOLD_DARK = (0.85, 0.56, 0.05)


def circle(cx, cy, r):
    return (cx - r, cy - r, cx + r, cy + r), lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r), d


# Back to front: clouds, coins, then the girl seen from above, arms and legs spread.
SHAPES = [
    (WHITE, circle(0.16, 0.93, 0.15)), (WHITE, circle(0.36, 0.88, 0.17)), (WHITE, circle(0.60, 0.94, 0.16)),
    (WHITE, circle(0.84, 0.88, 0.15)), (WHITE, capsule(0.0, 1.02, 1.0, 1.02, 0.08)),
    (GOLD_DARK, circle(0.21, 0.52, 0.065)), (GOLD, circle(0.21, 0.52, 0.048)),
    (GOLD_DARK, circle(0.79, 0.52, 0.065)), (GOLD, circle(0.79, 0.52, 0.048)),
    (SKIN, capsule(0.50, 0.41, 0.28, 0.30, 0.036)), (SKIN, capsule(0.50, 0.41, 0.72, 0.30, 0.036)),
    (LEGS, capsule(0.50, 0.57, 0.35, 0.74, 0.048)), (LEGS, capsule(0.50, 0.57, 0.65, 0.74, 0.048)),
    (DRESS, capsule(0.50, 0.38, 0.50, 0.58, 0.085)),
    (HAIR, circle(0.50, 0.265, 0.095)), (SKIN, circle(0.50, 0.285, 0.072)),
]


def pixel(x, y, aa):
    t = y
    c = [SKY_TOP[i] * (1 - t) + SKY_LOW[i] * t for i in range(3)]
    for colour, (box, d) in SHAPES:
        if not box[0] - aa <= x <= box[2] + aa or not box[1] - aa <= y <= box[3] + aa:
            continue
        cover = 0.5 - d(x, y) / aa
        if cover <= 0:
            continue
        cover = min(1.0, cover)
        c = [c[i] * (1 - cover) + colour[i] * cover for i in range(3)]
    return bytes(max(0, min(255, int(v * 255 + 0.5))) for v in c)


def png(size):
    aa = 1.0 / size
    rows = bytearray()
    for j in range(size):
        rows.append(0)
        y = (j + 0.5) / size
        for i in range(size):
            rows += pixel((i + 0.5) / size, y, aa)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in sys.argv[2:]:
        if not size.isdigit() or not 16 <= int(size) <= 1024:
            print(f"make-icons: '{size}' is not a size from 16 to 1024", file=sys.stderr)
            return 2
        data = png(int(size))
        tmp = os.path.join(out, f"icon-{size}.png.tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(out, f"icon-{size}.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
