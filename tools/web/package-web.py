#!/usr/bin/python3
"""Packs the browser build's page around the files the compiler wrote.

In OUT (where freefall.js, .wasm, .data and .worker.js are) it writes:
  index.html            the page, told each file's versioned address and size
  sw.js                 the service worker, with the list of files it keeps
  manifest.webmanifest  what an installed game is called and looks like
  icons/icon-N.png      the icons (drawn by make-icons.py)
and a gzip copy beside every file a browser downloads (tools/serve-web.sh
sends it to browsers that accept it).

A file's version is the start of its content's SHA-256, so a new build
changes the address of what changed and nothing else, and a browser may keep
a versioned file for ever. The textures in the assets folder are checked
against a size budget first: the page downloads all of them.

Usage: package-web.py --out DIR --page index.html --sw sw.js --assets DIR
"""
import argparse
import gzip
import hashlib
import json
import os
import struct
import subprocess
import sys

FILES = {"js": "freefall.js", "wasm": "freefall.wasm", "data": "freefall.data", "worker": "freefall.worker.js"}
ICON_SIZES = (192, 512)
# The background and theme of an installed game: the sky at the top of the page.
THEME = "#4f9be8"
BACKGROUND = "#6fb7ff"
# A texture is drawn on a phone screen a little over 1000 pixels wide: a
# bigger one is only downloaded, never seen.
TEXTURE_MAX_SIDE = 1024
TEXTURE_MAX_BYTES = 512 * 1024


class PackError(Exception):
    pass


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise PackError(f"the texture '{path}' is not a PNG file")
    return struct.unpack(">II", head[16:24])


def check_textures(assets):
    for root, _, names in os.walk(assets):
        for name in sorted(names):
            if not name.lower().endswith(".png"):
                continue
            path = os.path.join(root, name)
            w, h = png_size(path)
            size = os.path.getsize(path)
            if max(w, h) > TEXTURE_MAX_SIDE or size > TEXTURE_MAX_BYTES:
                raise PackError(f"the texture '{os.path.relpath(path, assets)}' is {w} x {h} pixels and "
                                f"{size // 1024} KiB; the page's budget is {TEXTURE_MAX_SIDE} pixels a side "
                                f"and {TEXTURE_MAX_BYTES // 1024} KiB")


def titles(assets):
    # The game's name in each language, as its menu shows it.
    out = {}
    folder = os.path.join(assets, "localization")
    if not os.path.isdir(folder):
        return out
    for name in sorted(os.listdir(folder)):
        if not name.endswith("LocalizationFile.csv"):
            continue
        lang = name[: -len("LocalizationFile.csv")].lower()
        with open(os.path.join(folder, name), encoding="utf-8-sig", errors="replace") as f:
            for line in f:
                key, sep, value = line.rstrip("\r\n").partition(";")
                if sep and key == "GameTitle" and value.strip():
                    out[lang] = value.strip()
                    break
    return out


def fill(template, marker, value):
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if marker not in text:
        raise PackError(f"'{template}' has no {marker} to fill in")
    return text.replace(marker, json.dumps(value, ensure_ascii=False, separators=(",", ":")), 1)


def write(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return  # unchanged: its validators stay the same too
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def compress(path):
    gz = path + ".gz"
    if os.path.isfile(gz) and os.path.getmtime(gz) >= os.path.getmtime(path):
        return
    with open(path, "rb") as f:
        data = f.read()
    tmp = gz + ".tmp"
    with open(tmp, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb", compresslevel=9, mtime=0) as z:
        z.write(data)
    os.replace(tmp, gz)


def icons(out):
    folder = os.path.join(out, "icons")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-icons.py")
    paths = [os.path.join(folder, f"icon-{s}.png") for s in ICON_SIZES]
    if not all(os.path.isfile(p) and os.path.getmtime(p) >= os.path.getmtime(script) for p in paths):
        subprocess.run([sys.executable, script, folder] + [str(s) for s in ICON_SIZES], check=True)
    return paths


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", required=True)
    p.add_argument("--page", required=True)
    p.add_argument("--sw", required=True)
    p.add_argument("--assets", required=True)
    a = p.parse_args()
    try:
        check_textures(a.assets)
        files = {}
        for kind, name in FILES.items():
            path = os.path.join(a.out, name)
            if not os.path.isfile(path):
                raise PackError(f"'{path}' is missing: the compiler did not write it")
            files[kind] = {"url": f"{name}?v={digest(path)[:16]}", "size": os.path.getsize(path)}
        icon_urls = []
        for path in icons(a.out):
            rel = os.path.relpath(path, a.out)
            icon_urls.append(f"{rel}?v={digest(path)[:16]}")
        names = titles(a.assets)
        name = names.get("en", "Freefall")
        manifest = {
            "name": name, "short_name": name, "lang": "en", "start_url": "./", "scope": "./", "id": "./",
            "display": "standalone", "orientation": "portrait", "theme_color": THEME,
            "background_color": BACKGROUND,
            "icons": [{"src": u, "sizes": f"{s}x{s}", "type": "image/png", "purpose": "any maskable"}
                      for u, s in zip(icon_urls, ICON_SIZES)],
        }
        write(os.path.join(a.out, "manifest.webmanifest"), json.dumps(manifest, ensure_ascii=False, indent=1) + "\n")
        page = fill(a.page, "/*@FF_BUILD@*/null", {"files": files, "titles": names})
        page = page.replace('<link rel="icon" href="data:,">',
                            f'<link rel="icon" href="{icon_urls[0]}">\n'
                            f'<link rel="apple-touch-icon" href="{icon_urls[0]}">', 1)
        write(os.path.join(a.out, "index.html"), page)
        kept = [f["url"] for f in files.values()] + ["manifest.webmanifest"] + icon_urls
        build = hashlib.sha256(json.dumps([kept, page]).encode()).hexdigest()[:16]
        write(os.path.join(a.out, "sw.js"), fill(a.sw, "/*@FF_SW@*/{ build: 'unpacked', files: [] }",
                                                 {"build": build, "files": kept}))
        for name in list(FILES.values()) + ["index.html", "sw.js", "manifest.webmanifest"]:
            compress(os.path.join(a.out, name))
    except (PackError, OSError, subprocess.CalledProcessError) as e:
        print(f"package-web: {e}", file=sys.stderr)
        return 1
    print(f"package-web: build {build}: " + ", ".join(f"{FILES[k]} {v['size'] // 1024} KiB" for k, v in files.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
