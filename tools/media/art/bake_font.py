#!/usr/bin/python3
"""Bakes the font `font0` into glyph atlases with their metrics, at 2x and 3x.

    bake_font.py OUT_DIR

Writes OUT_DIR/font0@2x.png, font0@3x.png (white glyphs on transparent, so the renderer can tint
them) and font0@2x.txt, font0@3x.txt (metrics in that atlas's pixels; the format is described
in docs/media-art.md), and copies the face's licence. The face is DejaVu Sans Bold at an em of
EM room units: a digit advances about 9.6 units, a line is about 16.4 units high.
"""

import os
import shutil
import sys

from PIL import Image, ImageDraw, ImageFont

FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"
EM = 14  # room units
SCALES = (2, 3)
PAD = 1  # transparent pixels kept around every glyph so filtering never bleeds neighbours
ATLAS_WIDTH = {2: 512, 3: 768}

# ASCII 32..126, and the dash and ellipsis that notices may use.
CODEPOINTS = list(range(32, 127)) + [0x2013, 0x2026]


def bake(scale, out_dir):
    size = EM * scale
    font = ImageFont.truetype(FACE, size, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    glyphs = []  # (codepoint, mask image, offset_x, offset_y, advance)
    for cp in CODEPOINTS:
        ch = chr(cp)
        advance = font.getlength(ch)
        left, top, right, bottom = font.getbbox(ch, anchor="ls")
        if right <= left or bottom <= top:  # the space: an advance and no pixels
            glyphs.append((cp, None, 0, 0, advance))
            continue
        w, h = right - left + 2 * PAD, bottom - top + 2 * PAD
        mask = Image.new("L", (w, h), 0)
        ImageDraw.Draw(mask).text((PAD - left, PAD - top), ch, font=font, fill=255, anchor="ls")
        glyphs.append((cp, mask, left - PAD, top - PAD, advance))

    # shelf packing in codepoint order
    width = ATLAS_WIDTH[scale]
    x = y = shelf = 0
    places = []
    for cp, mask, *_ in glyphs:
        if mask is None:
            places.append((0, 0))
            continue
        if x + mask.width > width:
            x, y, shelf = 0, y + shelf, 0
        places.append((x, y))
        x += mask.width
        shelf = max(shelf, mask.height)
    height = 1
    while height < y + shelf:
        height *= 2

    alpha = Image.new("L", (width, height), 0)
    for (cp, mask, *_), (px, py) in zip(glyphs, places):
        if mask is not None:
            alpha.paste(mask, (px, py))
    atlas = Image.new("RGBA", (width, height), (255, 255, 255, 0))
    atlas.putalpha(alpha)
    png = f"font0@{scale}x.png"
    atlas.save(os.path.join(out_dir, png), optimize=True)

    lines = [
        f"# font0 at {scale}x: DejaVu Sans Bold, em {EM} room units = {size} pixels of {png}.",
        "# Written by tools/media/build-art; do not edit. All numbers are atlas pixels.",
        "# font SCALE EM ASCENT DESCENT LINE_HEIGHT ATLAS_WIDTH ATLAS_HEIGHT",
        "# glyph CODEPOINT X Y W H OFFSET_X OFFSET_Y ADVANCE",
        "#   (X, Y, W, H) is the glyph's rectangle in the atlas; drawn at pen position (px, baseline),",
        "#   its top-left goes to (px + OFFSET_X, baseline + OFFSET_Y); the pen then moves ADVANCE.",
        f"font {scale} {size} {ascent} {descent} {ascent + descent} {width} {height}",
    ]
    for (cp, mask, ox, oy, advance), (px, py) in zip(glyphs, places):
        w, h = (mask.width, mask.height) if mask is not None else (0, 0)
        lines.append(f"glyph {cp} {px} {py} {w} {h} {ox} {oy} {advance:.3f}")
    with open(os.path.join(out_dir, f"font0@{scale}x.txt"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bake_font.py OUT_DIR")
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for scale in SCALES:
        bake(scale, out_dir)
    shutil.copyfile(LICENCE, os.path.join(out_dir, "LICENSE-DejaVu.txt"))


if __name__ == "__main__":
    main()
