#!/usr/bin/python3
"""Cuts the shipped fonts down to the characters the game can draw.

The characters are gathered from the shipped texts (every text file under the
asset folders: scenes, templates, data, localization files) and from the
program's own sources (text composed in code, written literally or as
\\u / \\U / \\x escapes), plus printable ASCII, Latin-1 and the replacement
character drawn for broken text. Each font keeps the glyphs it has of that
set, with its kerning; hinting is dropped (the glyph rasteriser does not use it).

Usage: subset-fonts.py --out DIR --stamp FILE --texts DIR... --sources DIR...
                       --font SOURCE=NAME...
       subset-fonts.py --list --texts DIR... --sources DIR...   (prints the set)

A font is rewritten only when its source or the character set changed, so a
build that changed no text leaves the fonts (and what packs them) alone.
"""
import argparse
import hashlib
import io
import json
import os
import re
import sys

TEXT_SUFFIXES = (".json", ".csv", ".txt")
# The page's own texts (app/web) are drawn by the browser with its fonts, not by the game.
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".inc")
# Bump when the subsetting options change, so existing outputs are redone.
VERSION = "1"

ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})|((?:\\x[0-9a-fA-F]{2})+)")


def base_set():
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    chars.add(0xFFFD)
    return chars


def files_under(dirs, suffixes):
    for d in dirs:
        for root, subdirs, names in os.walk(d):
            subdirs.sort()
            for name in sorted(names):
                if name.endswith(suffixes):
                    yield os.path.join(root, name)


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    # A broken byte must not hide the rest of the file's characters.
    return data.decode("utf-8", errors="replace")


def drawable(cp):
    # Control characters, surrogates and the byte-order mark are never drawn.
    return cp >= 0x20 and not 0x7F <= cp < 0xA0 and not 0xD800 <= cp < 0xE000 and cp != 0xFEFF


def escaped(text):
    for m in ESCAPE.finditer(text):
        if m.group(1) or m.group(2):
            yield int(m.group(1) or m.group(2), 16)
        else:
            raw = bytes(int(h, 16) for h in re.findall(r"[0-9a-fA-F]{2}", m.group(3)))
            # Only runs of \x escapes that spell UTF-8 are characters.
            try:
                for c in raw.decode("utf-8"):
                    yield ord(c)
            except UnicodeDecodeError:
                pass


def gather(texts, sources):
    chars = base_set()
    for path in files_under(texts, TEXT_SUFFIXES):
        chars.update(ord(c) for c in read_text(path))
    for path in files_under(sources, SOURCE_SUFFIXES):
        text = read_text(path)
        chars.update(ord(c) for c in text if ord(c) > 0x7F)
        chars.update(escaped(text))
    return sorted(c for c in chars if drawable(c))


def subset(source, chars):
    import logging

    from fontTools import subset as fs
    from fontTools.ttLib import TTCollection, TTFont

    # Tables it cannot cut (a font editor's time stamp) are dropped, which is right; no need to say so.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    options = fs.Options()
    options.hinting = False
    options.desubroutinize = True
    options.name_IDs = ["*"]  # the names (and the licence notice) stay
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    collection = open(source, "rb").read(4) == b"ttcf"
    font = TTFont(source, fontNumber=0 if collection else -1, lazy=False)
    sub = fs.Subsetter(options)
    sub.populate(unicodes=chars)
    sub.subset(font)
    out = io.BytesIO()
    if collection:
        # A collection stays one (of its first face), so its file name still says what it is.
        ttc = TTCollection()
        ttc.fonts = [font]
        ttc.save(out)
    else:
        font.save(out)
    return out.getvalue()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out")
    p.add_argument("--stamp")
    p.add_argument("--texts", nargs="+", default=[])
    p.add_argument("--sources", nargs="+", default=[])
    p.add_argument("--font", nargs="+", default=[], metavar="SOURCE=NAME")
    p.add_argument("--list", action="store_true", help="print the character set and stop")
    a = p.parse_args()
    chars = gather(a.texts, a.sources)
    if a.list:
        sys.stdout.write("".join(chr(c) for c in chars) + "\n")
        return 0
    if not a.out or not a.stamp or not a.font:
        p.error("--out, --stamp and --font are needed")
    os.makedirs(a.out, exist_ok=True)
    os.makedirs(os.path.dirname(os.path.abspath(a.stamp)), exist_ok=True)
    for spec in a.font:
        source, sep, name = spec.partition("=")
        if not sep or not name or os.sep in name:
            p.error(f"--font wants SOURCE=NAME, not '{spec}'")
        if not os.path.isfile(source):
            print(f"subset-fonts: the font '{source}' is not there (tools/setup.sh installs the fonts)",
                  file=sys.stderr)
            return 1
        target = os.path.join(a.out, name)
        key = hashlib.sha256()
        key.update(VERSION.encode())
        with open(source, "rb") as f:
            key.update(f.read())
        key.update(json.dumps(chars).encode())
        digest = key.hexdigest()
        # The record of what each output was cut from sits beside the stamp, not among the assets.
        marker = f"{a.stamp}.{name}"
        if os.path.isfile(target) and os.path.isfile(marker) and open(marker).read() == digest:
            # Unchanged; newer than its inputs all the same, so the build does not ask again.
            os.utime(target)
            continue
        try:
            data = subset(source, chars)
        except Exception as e:  # fontTools raises many kinds; the font is what matters
            print(f"subset-fonts: cannot subset '{source}': {e}", file=sys.stderr)
            return 1
        tmp = target + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, target)
        with open(marker, "w") as f:
            f.write(digest)
        print(f"subset-fonts: {name}: {os.path.getsize(source) // 1024} KiB -> {len(data) // 1024} KiB, "
              f"{len(chars)} characters asked for")
    with open(a.stamp, "w") as f:
        f.write(f"{len(chars)} characters\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
