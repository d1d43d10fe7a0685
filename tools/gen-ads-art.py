#!/usr/bin/env python3
"""Draws the pictures of the promoted apps (icons, full-screen splashes, banner
splashes) into assets/textures/ads/. Only the standard library: the shapes are
computed per pixel and written as PNG. Run again after changing a picture."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures", "ads")


def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            r, g, b = pixel(x / (w - 1), y / (h - 1), w, h)
            rows += bytes((max(0, min(255, int(r * 255))), max(0, min(255, int(g * 255))),
                           max(0, min(255, int(b * 255)))))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def disc(u, v, cx, cy, r, aspect=1.0):
    return ((u - cx) * aspect) ** 2 + (v - cy) ** 2 < r * r


# Sky Sprint: a paper plane over a morning sky with clouds.
def sky(u, v, w, h):
    a = w / h
    c = mix((0.35, 0.65, 0.98), (0.85, 0.93, 1.0), v)
    for cx, cy, r in ((0.2, 0.7, 0.12), (0.32, 0.72, 0.1), (0.75, 0.35, 0.1), (0.85, 0.37, 0.08)):
        if disc(u, v, cx, cy, r, a):
            c = (1, 1, 1)
    # The plane: a triangle pointing right.
    px, py = (u - 0.38) * a, v - 0.45
    if 0 < px < 0.3 * a ** 0.2 and abs(py) < 0.12 * (1 - px / (0.3 * a ** 0.2)):
        c = (0.95, 0.35, 0.3) if py < 0 else (0.8, 0.25, 0.22)
    return c


# Pocket Garden: a flower in a pot on warm soil.
def garden(u, v, w, h):
    a = w / h
    c = mix((0.75, 0.93, 0.7), (0.45, 0.75, 0.4), v)
    if v > 0.78:
        c = (0.45, 0.3, 0.2)
    if abs((u - 0.5) * a) < 0.012 * a + 0.01 and 0.35 < v < 0.78:
        c = (0.2, 0.55, 0.2)
    for k in range(6):
        ang = k * math.pi / 3
        if disc(u, v, 0.5 + 0.09 * math.cos(ang) / a, 0.3 + 0.09 * math.sin(ang), 0.065, a):
            c = (0.98, 0.5, 0.65)
    if disc(u, v, 0.5, 0.3, 0.06, a):
        c = (1.0, 0.85, 0.25)
    if 0.62 < v < 0.82 and abs((u - 0.5) * a) < 0.12 - (v - 0.62) * 0.3:
        c = (0.8, 0.42, 0.25)
    return c


# Tiny Tanks: a little tank on a desert dune under a dusk sky.
def tanks(u, v, w, h):
    a = w / h
    c = mix((0.98, 0.72, 0.45), (0.55, 0.35, 0.6), 1 - v)
    dune = 0.7 + 0.06 * math.sin(u * 7.0)
    if v > dune:
        c = (0.9, 0.75, 0.45)
    x = (u - 0.5) * a
    if abs(x) < 0.2 and 0.52 < v < 0.64:
        c = (0.3, 0.45, 0.25)
    if abs(x) < 0.1 and 0.44 < v < 0.53:
        c = (0.35, 0.52, 0.3)
    if 0.05 < x < 0.32 and 0.465 < v < 0.49:
        c = (0.25, 0.35, 0.2)
    for wx in (-0.14, -0.05, 0.04, 0.13):
        if disc(u, v, 0.5 + wx / a, 0.655, 0.035, a):
            c = (0.15, 0.15, 0.15)
    return c


# Freefall itself: a falling figure and a finish ring.
def freefall(u, v, w, h):
    a = w / h
    c = mix((0.25, 0.55, 0.9), (0.75, 0.88, 1.0), v)
    if abs(math.hypot((u - 0.5) * a, v - 0.8) - 0.12) < 0.02:
        c = (0.95, 0.85, 0.2)
    if disc(u, v, 0.5, 0.3, 0.05, a):
        c = (1.0, 0.8, 0.65)
    if abs((u - 0.5) * a) < 0.035 and 0.34 < v < 0.5:
        c = (0.9, 0.3, 0.45)
    return c


APPS = {"skysprint": sky, "pocketgarden": garden, "tinytanks": tanks, "freefall": freefall}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, fn in APPS.items():
        write_png(os.path.join(OUT, f"promo_{name}_icon.png"), 128, 128, fn)
        write_png(os.path.join(OUT, f"promo_{name}_splash.png"), 480, 320, fn)
        write_png(os.path.join(OUT, f"promo_{name}_banner.png"), 480, 75, fn)
