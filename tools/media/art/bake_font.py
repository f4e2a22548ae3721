#!/usr/bin/python3
"""Bakes the font `font0` into glyph atlases with their metrics, at 2x and 3x.

    bake_font.py OUT_DIR

Writes OUT_DIR/font0@Nx.png for N = 2, 3, 4, 6 (white glyphs on transparent, so the renderer can
tint them) and font0@Nx.txt (metrics in that atlas's pixels; the format is described
in docs/media-art.md), and copies the face's licence. The face is Liberation Sans Narrow Bold,
chosen for the player's time labels: its tall, narrow digits make "00:00" about 37 units wide
and 11.5 units high in a line of 19 units, so the elapsed label ends left of the knob standing
at the bar's start. Each glyph advances TRACKING units more than the face says, which keeps the
narrow digits apart.
"""

import os
import shutil
import sys

from PIL import Image, ImageDraw, ImageFont

FACE = "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf"
LICENCE = "/usr/share/doc/fonts-liberation/copyright"
LICENCE_NAME = "LICENSE-Liberation.txt"
# The em in atlas pixels at each scale: 16.5 and 16.33 room units at 2x and 3x, the largest at
# which a line (ascent + descent) is at most 19 units at both. The 4x and 6x atlases serve text
# drawn larger than the room's (the ads facility's labels, in display pixels), so that it is
# drawn from glyphs at least as fine as the display.
EM_PIXELS = {2: 33, 3: 49, 4: 66, 6: 99}
TRACKING = 0.5  # room units added to every advance
SCALES = (2, 3, 4, 6)
PAD = 1  # transparent pixels kept around every glyph so filtering never bleeds neighbours
ATLAS_WIDTH = {2: 512, 3: 768, 4: 1024, 6: 1536}

# ASCII 32..126, and the dash and ellipsis that notices may use.
CODEPOINTS = list(range(32, 127)) + [0x2013, 0x2026]


def bake(scale, out_dir):
    size = EM_PIXELS[scale]
    font = ImageFont.truetype(FACE, size, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    glyphs = []  # (codepoint, mask image, offset_x, offset_y, advance)
    for cp in CODEPOINTS:
        ch = chr(cp)
        advance = font.getlength(ch) + TRACKING * scale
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
        f"# font0 at {scale}x: Liberation Sans Narrow Bold, em {size / scale:g} room units = "
        f"{size} pixels of {png}, advances {TRACKING:g} units wider than the face's.",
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
    shutil.copyfile(LICENCE, os.path.join(out_dir, LICENCE_NAME))


if __name__ == "__main__":
    main()
