#!/usr/bin/env python3
"""Measures how hard each level is for a person and draws it.

Plays every level from --first to --last with the human-like bot
(`freefall --autoplay --bot human --level N`): --runs runs a level, split into
children of five runs with seeds of their own (1, 1001, 2001, ...), a few
children at a time (-j). Prints one line per level, "level N: W wins of R",
and draws the wins per level as a PNG bar chart (--out), the goal bands of
levels 1, 10 and 30 behind the bars.

The picture is written by this script itself (zlib and a 5x7 pixel font), so
nothing beyond Python's standard library is needed.
"""

import argparse
import concurrent.futures
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

SUMMARY = re.compile(r"summary: (\d+) wins of (\d+) runs")


def play(exe, assets, bot, level, seed, runs):
    with tempfile.TemporaryDirectory(prefix="ff_difficulty_") as data:
        cmd = [exe, "--headless", "--offline", "--mute", "--log-level", "error", "--autoplay", "--bot", bot,
               "--level", str(level), "--seed", str(seed), "--runs", str(runs), "--data-dir", data]
        if assets:
            cmd += ["--assets", assets]
        env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        if not env.get("DISPLAY"):
            env.setdefault("SDL_VIDEODRIVER", "offscreen")
        out = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=3600)
        m = SUMMARY.search(out.stdout)
        if out.returncode != 0 or not m:
            raise RuntimeError("%s failed (exit %d): %s" % (" ".join(cmd), out.returncode,
                                                            (out.stderr or out.stdout)[-600:]))
        return int(m.group(1)), int(m.group(2))


def measure(exe, assets, bot, levels, runs, jobs):
    each = 5
    parts = [(level, 1 + 1000 * c, min(each, runs - c * each)) for level in levels
             for c in range((runs + each - 1) // each)]
    wins = {level: [0, 0] for level in levels}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(play, exe, assets, bot, level, seed, n): level for level, seed, n in parts}
        for f in concurrent.futures.as_completed(futures):
            w, r = f.result()
            wins[futures[f]][0] += w
            wins[futures[f]][1] += r
    return wins


# ---- a PNG of our own

FONT = {  # 5x7, rows top to bottom, bit 4 the leftmost column
    "0": [14, 17, 19, 21, 25, 17, 14], "1": [4, 12, 4, 4, 4, 4, 14], "2": [14, 17, 1, 2, 4, 8, 31],
    "3": [31, 2, 4, 2, 1, 17, 14], "4": [2, 6, 10, 18, 31, 2, 2], "5": [31, 16, 30, 1, 1, 17, 14],
    "6": [6, 8, 16, 30, 17, 17, 14], "7": [31, 1, 2, 4, 8, 8, 8], "8": [14, 17, 17, 14, 17, 17, 14],
    "9": [14, 17, 17, 15, 1, 2, 12], " ": [0] * 7, "-": [0, 0, 0, 31, 0, 0, 0], ":": [0, 12, 12, 0, 12, 12, 0],
    "/": [1, 1, 2, 4, 8, 16, 16], ",": [0, 0, 0, 0, 12, 4, 8], ".": [0, 0, 0, 0, 0, 12, 12],
    "(": [2, 4, 8, 8, 8, 4, 2], ")": [8, 4, 2, 2, 2, 4, 8],
    "a": [0, 0, 14, 1, 15, 17, 15], "b": [16, 16, 22, 25, 17, 17, 30], "c": [0, 0, 14, 16, 16, 17, 14],
    "d": [1, 1, 13, 19, 17, 17, 15], "e": [0, 0, 14, 17, 31, 16, 14], "f": [6, 9, 8, 28, 8, 8, 8],
    "g": [0, 15, 17, 17, 15, 1, 14], "h": [16, 16, 22, 25, 17, 17, 17], "i": [4, 0, 12, 4, 4, 4, 14],
    "j": [2, 0, 6, 2, 2, 18, 12], "k": [16, 16, 18, 20, 24, 20, 18], "l": [12, 4, 4, 4, 4, 4, 14],
    "m": [0, 0, 26, 21, 21, 17, 17], "n": [0, 0, 22, 25, 17, 17, 17], "o": [0, 0, 14, 17, 17, 17, 14],
    "p": [0, 30, 17, 17, 30, 16, 16], "q": [0, 15, 17, 17, 15, 1, 1], "r": [0, 0, 22, 25, 16, 16, 16],
    "s": [0, 0, 14, 16, 14, 1, 30], "t": [8, 8, 28, 8, 8, 9, 6], "u": [0, 0, 17, 17, 17, 19, 13],
    "v": [0, 0, 17, 17, 17, 10, 4], "w": [0, 0, 17, 17, 21, 21, 10], "x": [0, 0, 17, 10, 4, 10, 17],
    "y": [0, 0, 17, 17, 15, 1, 14], "z": [0, 0, 31, 2, 4, 8, 31],
}


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [list(bg) * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            row = self.px[y]
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                row[3 * x:3 * x + 3] = c

    def text(self, x, y, s, c, scale=2):
        for ch in s:
            glyph = FONT.get(ch, FONT.get(ch.lower(), FONT[" "]))
            for r, bits in enumerate(glyph):
                for col in range(5):
                    if bits & (16 >> col):
                        self.rect(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, c)
            x += 6 * scale

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(row) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(path, human, runs, title, marks):
    levels = sorted(human)
    w, h = max(560, 80 + 26 * len(levels) + 30), 420
    c = Canvas(w, h, (255, 255, 255))
    x0, y0, y1 = 60, 50, h - 60  # plot left, top, bottom
    scale = (y1 - y0) / runs
    grey, dark, blue = (225, 225, 225), (40, 40, 40), (60, 120, 200)
    for v in range(0, runs + 1, 5):
        y = y1 - v * scale
        c.rect(x0, y, w - 20, y + 1, grey)
        c.text(x0 - 12 - 12 * len(str(v)), y - 7, str(v), dark)
    # The goal bands the levels are tuned to, as light stripes behind the bars.
    for level, lo, hi in marks:
        if level in human:
            i = levels.index(level)
            c.rect(x0 + 8 + 26 * i - 4, y1 - hi * scale, x0 + 8 + 26 * i + 22, y1 - lo * scale + 1, (255, 226, 160))
    for i, level in enumerate(levels):
        wins, n = human[level]
        bar = wins * runs / n if n else 0
        x = x0 + 8 + 26 * i
        c.rect(x, y1 - bar * scale, x + 18, y1, blue)
        if level == 1 or level % 5 == 0:
            c.text(x + 9 - 6 * len(str(level)), y1 + 10, str(level), dark)
    c.rect(x0, y1, w - 20, y1 + 2, dark)
    c.rect(x0, y0, x0 + 2, y1, dark)
    c.text(x0, 16, title, dark)
    c.text((x0 + w) // 2 - 30, h - 28, "level", dark)
    c.png(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--exe", default=os.path.join(root, "build/release/app/freefall"))
    p.add_argument("--assets", default="", help="assets folder (default: the build's own)")
    p.add_argument("--first", type=int, default=1)
    p.add_argument("--last", type=int, default=30)
    p.add_argument("--runs", type=int, default=20, help="runs a level")
    p.add_argument("-j", "--jobs", type=int, default=3, help="children at a time")
    p.add_argument("--out", default=os.path.join(root, "build/difficulty.png"))
    a = p.parse_args()
    if a.first < 1 or a.last < a.first or a.runs < 1 or a.jobs < 1:
        p.error("--first, --last, --runs and -j need 1 <= first <= last, runs >= 1, j >= 1")
    if not os.access(a.exe, os.X_OK):
        p.error("--exe: %s is not built (cmake --build --preset release --target freefall)" % a.exe)
    levels = list(range(a.first, a.last + 1))
    human = measure(a.exe, a.assets, "human", levels, a.runs, a.jobs)
    for level in levels:
        print("level %d: %d wins of %d" % (level, human[level][0], human[level][1]))
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    # Goals: level 1 teaches, level 10 is a fair fight, level 30 is hard.
    marks = [(1, a.runs * 0.9, a.runs), (10, a.runs * 0.5, a.runs * 0.8), (30, a.runs * 0.2, a.runs * 0.6)]
    draw(a.out, human, a.runs, "human-like bot: wins of %d per level" % a.runs, marks)
    print("plot: %s" % a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
