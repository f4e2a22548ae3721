#!/usr/bin/python3
"""Writes the SVG source of every image of the app into a folder, one file per image.

    make_art.py svg SOURCE_DIR OUT_DIR       the SVG sources, from media/src/prayers.txt, songs.txt,
                                             and the backdrops' continuations in OUT_DIR/margin
    make_art.py manifest SVG_DIR             images.txt on standard output
    make_art.py margins SVG_DIR              margins.txt on standard output
    make_art.py features SOURCE_DIR OUT_DIR  each image's features alone (no backdrop)
    make_art.py coverage SOURCE_DIR PNG_DIR  drawn.txt, from the features rendered at 1x
    make_art.py icons OUT_DIR                the web app's icon: app.svg (rounded, for browsers
                                             and Android), app-full.svg (full bleed, for iOS and
                                             as Android's maskable icon)

SOURCE_DIR is the repository root. Each SVG's root
carries the image's manifest entry: its width and height are one frame's size times the frame
count by the height in room units, and the attributes art:origin and art:frames hold the origin
and the frame count. tools/media/build-art renders the SVGs and writes media/images.txt from
those attributes, so sizes and origins live in one place: the IMAGES table at the bottom.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svg import *  # noqa: E402,F401,F403  (the drawing vocabulary of this file)
import svg  # noqa: E402
import gate_art  # noqa: E402  (the parental gate's images)


# ---- media sources -----------------------------------------------------------------------

def read_prayers(root):
    prayers, current = [], None
    with open(os.path.join(root, "media/src/prayers.txt"), encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = {"n": int(line[1:-1])}
                prayers.append(current)
                continue
            key, _, value = line.partition(":")
            current[key.strip()] = value.strip()
    assert [p["n"] for p in prayers] == list(range(1, 13)), "prayers.txt must hold prayers 1..12"
    return prayers


def read_songs(root):
    songs = []
    with open(os.path.join(root, "media/src/songs.txt"), encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            n, _, title = line.partition(" ")
            songs.append((int(n), title.strip()))
    assert [n for n, _ in songs] == list(range(1, 20)), "songs.txt must hold songs 1..19"
    return songs


# ---- shared looks ------------------------------------------------------------------------

def shadowed_box(x, y, w, h, colour, rx, depth=5, border=WHITE, border_width=3):
    """A rounded box with a darker lower edge so it reads as something to press."""
    face, shade = PALETTE[colour]
    return (rect(x, y + depth, w, h - depth, shade, rx=rx) +
            rect(x, y, w, h - depth, face, rx=rx, stroke=border, stroke_width=border_width) +
            rect(x + rx * 0.6, y + 4, w - rx * 1.2, (h - depth) * 0.22, WHITE, rx=rx * 0.4,
                 extra=' opacity="0.25"'))


def bottom_button(w, h, colour, text_, icon):
    """The bottom-row buttons: icon on the left half, label underneath or beside."""
    face, shade = PALETTE[colour]
    body = shadowed_box(2, 2, w - 4, h - 4, colour, rx=18)
    body += icon(w / 2, h * 0.36, h * 0.17, WHITE, shade)
    body += label(w / 2, h * 0.72, text_, w - 16, 17, stroke=shade, stroke_width=3)
    return body


def round_button(size, colour, icon, text_=None):
    face, shade = PALETTE[colour]
    r = size / 2 - 3
    c = size / 2
    body = circle(c, c + 3, r, shade) + circle(c, c, r, face, WHITE, 3)
    body += path(f"M{c - r * 0.6:g},{c - r * 0.45:g} Q{c:g},{c - r * 0.95:g} {c + r * 0.6:g},{c - r * 0.45:g}",
                 stroke=WHITE, stroke_width=r * 0.1, extra=' opacity="0.35"')
    if text_:
        body += icon(c, c - r * 0.2, r * 0.36, WHITE, shade)
        body += label(c, c + r * 0.5, text_, r * 1.5, 15, stroke=shade, stroke_width=3)
    else:
        body += icon(c, c, r * 0.5, WHITE, shade)
    return body


def icon_house(cx, cy, s, fg, bg):
    return house(cx, cy, s, fg, bg)


def icon_exit(cx, cy, s, fg, bg):
    """A door with an arrow leaving it."""
    return (rect(cx - s * 0.9, cy - s, s * 1.1, s * 2, fg, rx=s * 0.12) +
            rect(cx - s * 0.7, cy - s * 0.8, s * 0.7, s * 1.6, bg, rx=s * 0.08) +
            path(f"M{cx - s * 0.1:g},{cy:g} H{cx + s * 1.0:g}", stroke=fg, stroke_width=s * 0.3) +
            poly([(cx + s * 0.7, cy - s * 0.45), (cx + s * 1.25, cy), (cx + s * 0.7, cy + s * 0.45)], fg))


def icon_replay(cx, cy, s, fg, bg):
    return replay_arrow(cx, cy, s * 0.8, fg, s * 0.3)


def icon_list(cx, cy, s, fg, bg):
    return "".join(circle(cx - s * 0.8, cy + dy * s, s * 0.17, fg) +
                   rect(cx - s * 0.45, cy + dy * s - s * 0.14, s * 1.4, s * 0.28, fg, rx=s * 0.12)
                   for dy in (-0.7, 0, 0.7))


def icon_share(cx, cy, s, fg, bg):
    return share_icon(cx, cy, s * 0.95, fg)


def icon_heart(cx, cy, s, fg, bg):
    return heart(cx, cy, s * 0.85, fg, bg, s * 0.1)


def icon_star(cx, cy, s, fg, bg):
    return star(cx, cy, s, fg, bg, s * 0.08)


def icon_note(cx, cy, s, fg, bg):
    return note(cx, cy, s * 0.9, fg)


def icon_smile(cx, cy, s, fg, bg):
    return circle(cx, cy, s, fg) + smile(cx, cy, s, bg)


def icon_back(cx, cy, s, fg, bg):
    return triangle_left(cx, cy, s, fg)


def icon_next(cx, cy, s, fg, bg):
    return triangle_right(cx, cy, s, fg)


# ---- the images --------------------------------------------------------------------------

def cover():
    """(backdrop, features): the sky and the hills, then what stands on them."""
    backdrop = rect(0, 0, 540, 640, COVER_SKY)
    backdrop += path("M0,560 Q150,470 300,540 T540,500 V640 H0Z", "#8fdc9f")
    backdrop += path("M0,600 Q200,540 380,590 T540,580 V640 H0Z", COVER_GROUND)
    out = sun(470, 70, 40)
    out += cloud(360, 300, 55) + cloud(480, 345, 35)
    out += mosque(440, 592, 28)  # right of the exit button, below the share button
    # the app's name in the right upper area, clear of the two big buttons on the left
    out += text(405, 185, "Brisamo", fit("Brisamo", 66, 250), fill="#ff8a3d", stroke=WHITE,
                stroke_width=8)
    sub_size = fit("Sholawat", 22, 240)
    out += text_lines(405, 205, ["Doa Harian", "& Lagu Anak"], sub_size, gap=1.25, fill="#1d6fb8",
                      stroke=WHITE, stroke_width=5)
    out += star(300, 90, 12) + star(520, 150, 9) + star(320, 250, 8)
    out += heart(505, 250, 12)
    return backdrop, out


COVER_SKY, COVER_GROUND = "#bfe9ff", "#4cc38a"


def big_menu_button(colour, title, subtitle, art):
    """The two big buttons of the home screen, 250 x 225."""
    face, shade = PALETTE[colour]
    out = shadowed_box(3, 3, 244, 219, colour, rx=34, depth=8, border_width=4)
    out += art
    out += label(125, 165, title, 220, 34, stroke=shade, stroke_width=5)
    if subtitle:
        out += label(125, 196, subtitle, 210, 17, fill=WHITE, stroke=shade, stroke_width=3)
    return out


def prayers_button():
    art = book(125, 80, 62, WHITE, PALETTE["green"][1]) + star(205, 40, 14) + star(48, 48, 10)
    return big_menu_button("green", "Doa Harian", "12 doa sehari-hari", art)


def songs_button():
    art = note(100, 78, 44, WHITE) + note(185, 60, 26, "#fff3b0") + heart(50, 45, 12)
    return big_menu_button("purple", "Lagu", "Sholawat & Lagu", art)


def exit_room():
    out = rect(0, 0, 540, 640, "#ffe9f1")
    for i in range(12):
        out += circle(30 + i * 45, 20 + (i % 3) * 12, 8 + (i % 2) * 4, PALETTE[list(PALETTE)[i % 8]][0],
                      extra=' opacity="0.5"')
    # the heart `love` stands at 380..480 x 60..150: the greeting keeps to its left
    out += text(40, 118, "Terima kasih!", fit("Terima kasih!", 48, 330), fill="#ff8a3d",
                stroke=WHITE, stroke_width=7, anchor="start")
    out += text(40, 170, "Sampai jumpa lagi", fit("Sampai jumpa lagi", 30, 330), fill="#6a3fb0",
                stroke=WHITE, stroke_width=5, anchor="start")
    # the frame in which the four store buttons stand (40..500 x 250..470)
    out += rect(22, 200, 496, 288, WHITE, rx=24, stroke="#9b6bdf", stroke_width=4)
    out += rect(22, 200, 496, 42, "#9b6bdf", rx=20)
    out += rect(22, 222, 496, 20, "#9b6bdf")
    out += label(270, 221, "Aplikasi lain dari kami", 440, 22)
    out += path("M0,640 V600 Q135,570 270,600 T540,600 V640Z", "#ffc2d6")
    return out


def store_button(title, subtitle, motif, colours):
    """Store links: square-cornered white cards with a coloured side and an ad tag, unlike
    the round, bright buttons of the app's own content."""
    w, h = 210, 100
    side, ink = colours
    out = rect(1.5, 1.5, w - 3, h - 3, WHITE, rx=6, stroke="#555b6e", stroke_width=3)
    out += rect(1.5, 1.5, 62, h - 3, side, rx=6)
    out += rect(40, 1.5, 23.5, h - 3, side)
    out += motif(32, 52)
    out += text(76, 44, title, fit(title, 19, 126), fill=ink, anchor="start")
    out += text(76, 66, subtitle, fit(subtitle, 13, 126, "normal"), fill="#555b6e", weight="normal",
                anchor="start")
    # tag along the bottom right: this button leaves the app
    tag = "Iklan aplikasi"
    tw = measure(tag, 11) + 14
    out += rect(w - tw - 6, h - 26, tw, 18, "#ffd23f", rx=3, stroke="#555b6e", stroke_width=1.5)
    out += text(w - 6 - tw / 2, h - 13, tag, 11, fill=INK)
    # a small arrow out of the box in the top right corner
    out += path(f"M{w - 28},{12} H{w - 12} V{28} M{w - 12},{12} L{w - 28},{28}", stroke="#555b6e",
                stroke_width=3)
    return out


def motif_abc(cx, cy):
    return (rect(cx - 22, cy - 22, 44, 44, WHITE, rx=8) +
            text(cx, cy + 10, "Abc", 19, fill="#1d6fb8"))


def motif_book(cx, cy):
    return book(cx, cy, 22, WHITE, "#1d6fb8")


def motif_notes(cx, cy):
    return circle(cx, cy, 24, WHITE) + note(cx, cy, 15, "#c95a12")


def motif_notes2(cx, cy):
    return circle(cx, cy, 24, WHITE) + note(cx - 2, cy, 12, "#c94775") + heart(cx + 14, cy - 14, 5)


def prayer_list_backdrop():
    out = rect(0, 0, 540, 640, "#e8f8ee")
    for y in range(0, 640, 40):
        for x in range(0 if (y // 40) % 2 else 20, 540, 40):
            out += circle(x, y, 2.5, "#bfe8cc")
    out += path("M0,640 V610 Q135,585 270,610 T540,610 V640Z", "#bfe8cc")
    return out


# The picture of each prayer's moment, drawn in the tile's window (86 x 62 units centred on
# (56, 43)), and the window's colour: a child who cannot read chooses by these.
NIGHT_WINDOW, DAY_WINDOW, HOME_WINDOW = "#283a73", "#dff4ff", "#fff6dc"


def picture_sleep():
    return (bed(56, 68, 27, "#9b6bdf") + moon(82, 24, 10, "#fff3b0", NIGHT_WINDOW) +
            star(30, 22, 4, "#fff3b0", "#fff3b0", 0.5) + star(48, 16, 3, "#fff3b0", "#fff3b0", 0.5) +
            text(60, 38, "z", 12, fill="#fff3b0") + text(68, 30, "z", 9, fill="#fff3b0"))


def picture_wake():
    return (sun(84, 40, 12, face=True) + bed(50, 70, 25, "#3fa9f5") +
            path("M18,70 H96", stroke="#8fdc9f", stroke_width=2))


def picture_eat():
    rice = (f'<ellipse cx="50" cy="52" rx="18" ry="10" fill="#ffffff" stroke="#d5dbe1" stroke-width="1"/>' +
            circle(42, 50, 3, "#4cc38a") + circle(57, 49, 3, "#f25f5c"))
    return plate(50, 58, 26, rice) + spoon(86, 62, 20) + fork(18, 62, 20)


def picture_ate():
    cup = (rect(78, 34, 16, 26, "#dff4ff", rx=3, stroke="#9aa5b1", stroke_width=1.5) +
           rect(80, 44, 12, 14, "#3fa9f5", rx=2))
    return (plate(46, 58, 26) + spoon(46, 60, 16) + cup + star(26, 26, 6, "#ffd23f", "#e09b00", 1) +
            star(64, 22, 4, "#ffd23f", "#e09b00", 1))


def picture_bathroom(leaving):
    sign = drop(46, 34, 7)
    out = door(32, 16, 28, 54, "#3fa9f5", "#1d6fb8", sign)
    if leaving:
        out += arrow(62, 52, 96, 52, "#23855a", 5)
        out += circle(82, 28, 5, "#ffffff", "#9aa5b1", 1) + circle(92, 36, 3.5, "#ffffff", "#9aa5b1", 1)
    else:
        out += arrow(96, 52, 66, 52, "#c95a12", 5)
    return out


def picture_parents():
    return (child(38, 74, 30, "#3fa9f5") + child(74, 74, 30, "#ff7aa8", veil="#9b6bdf") +
            heart(56, 22, 9, "#ff5c8a", "#c93a66", 1.5))


def picture_study():
    return book(50, 46, 30, WHITE, "#23855a") + pencil(70, 70, 98, 28, 7)


def picture_home(leaving):
    out = house(40, 42, 26, "#ffffff", "#b5651d") + path("M10,70 H102", stroke="#8fdc9f", stroke_width=3)
    if leaving:
        out += arrow(52, 60, 96, 60, "#23855a", 5)
    else:
        out += arrow(98, 60, 56, 60, "#c95a12", 5)
    return out


def picture_mirror():
    return mirror(56, 36, 26)


def picture_vehicle():
    return car(56, 64, 24) + path("M8,66 H104", stroke="#6b7280", stroke_width=3) + cloud(24, 22, 10)


PRAYER_PICTURES = {
    1: (NIGHT_WINDOW, picture_sleep),
    2: (DAY_WINDOW, picture_wake),
    3: (HOME_WINDOW, picture_eat),
    4: (HOME_WINDOW, picture_ate),
    5: (DAY_WINDOW, lambda: picture_bathroom(False)),
    6: (DAY_WINDOW, lambda: picture_bathroom(True)),
    7: ("#ffe3ee", picture_parents),
    8: (HOME_WINDOW, picture_study),
    9: (DAY_WINDOW, lambda: picture_home(True)),
    10: (DAY_WINDOW, lambda: picture_home(False)),
    11: ("#fff0f6", picture_mirror),
    12: (DAY_WINDOW, picture_vehicle),
}


def prayer_title_button(p):
    """A prayer's tile: the picture of its moment in a window, the title under it, the number
    small in the window's corner (the list's order is not reading order)."""
    n, title = p["n"], p["title"]
    colour = ["green", "blue", "orange", "purple", "teal", "pink"][(n - 1) % 6]
    face, shade = PALETTE[colour]
    w, h = 112, 132
    window, picture = PRAYER_PICTURES[n]
    out = shadowed_box(2, 2, w - 4, h - 4, colour, rx=18, depth=6)
    out += ('<clipPath id="window"><rect x="13" y="12" width="86" height="62" rx="10"/></clipPath>' +
            rect(13, 12, 86, 62, window, rx=10, stroke=WHITE, stroke_width=3) +
            f'<g clip-path="url(#window)">{picture()}</g>')
    out += circle(17, 16, 8, WHITE, shade, 1.5) + text(17, 19.8, str(n), 10 if n < 10 else 8.5, fill=shade)
    words = title.split()
    if words[0] == "Doa":
        words = words[1:]
    words[0] = words[0][0].upper() + words[0][1:]
    size = 14
    while True:
        lines = wrap(words, size, w - 14, measure)
        if len(lines) <= 3 and all(measure(line, size) <= w - 14 for line in lines):
            break
        size -= 0.5
    top = 80 + (3 - len(lines)) * size * 0.6
    out += text_lines(w / 2, top, lines, size, gap=1.15, fill=WHITE, stroke=shade, stroke_width=3)
    return out


PAGE_CREAM, PAGE_FRAME = "#fffaf0", "#ffd9a0"


def prayer_backdrop():
    """(backdrop, features): the cream page, then its frame and four stars. The lower stars
    stand above the bottom row (y 507 on tall displays), so no button ever covers one."""
    backdrop = rect(0, 0, 540, 640, PAGE_CREAM)
    # tight corners, so that the frame's lower corners pass outside the bottom-row buttons
    out = rect(10, 10, 520, 624, "none", rx=10, stroke=PAGE_FRAME, stroke_width=6)
    for x, y in ((30, 30), (510, 30), (30, 488), (510, 488)):
        out += star(x, y, 10, "#ffd23f", "#f0b400", 1.5)
    return backdrop, out


# Where a prayer page's text may go. The flower stands at 40..100 x 350..410 and the bottom
# row starts at y 507 on tall displays: the Arabic and the transliteration, centred across the
# page, end above the flower (y 340); the meaning stands right of it and ends by y 492.
PAGE_TOP, CENTRED_BOTTOM, PAGE_BOTTOM = 92, 340, 492
MEANING_LEFT, MEANING_RIGHT = 118, 512


def balanced_wrap(words, size, max_width, measure_fn):
    """The fewest lines that fit `max_width`, with the breaks chosen to make them even."""
    lines = wrap(words, size, max_width, measure_fn)
    count, width = len(lines), max_width
    while width > 40:
        tighter = wrap(words, size, width - 4, measure_fn)
        if len(tighter) > count:
            break
        lines, width = tighter, width - 4
    return lines


def prayer_text(p):
    """Where a prayer page's Arabic and transliteration stand: (arabic, latin, y), each part a
    dict of its size and its lines as (baseline, words), centred on x 270; y is where the
    transliteration ends. The page art draws these lines and the read-along boxes are measured
    on them, so both come from this one layout."""
    def italic(s_, z):
        return measure(s_, z, "bold", "italic")

    # the largest Arabic (at most three lines) that leaves room for the transliteration
    lat_size = 19
    lat_lines = balanced_wrap(p["latin"].split(), lat_size, 480, italic)
    lat_height = len(lat_lines) * lat_size * 1.3
    for size in range(52, 24, -1):
        ar_lines = balanced_wrap(p["arabic"].split(), size, 480, measure_arabic)
        ar_height = len(ar_lines) * size * 1.6
        if len(ar_lines) <= 3 and PAGE_TOP + ar_height + 10 + lat_height <= CENTRED_BOTTOM:
            break
    slack = CENTRED_BOTTOM - (PAGE_TOP + ar_height + 10 + lat_height)
    y = PAGE_TOP + slack / 3
    arabic = {"size": size, "lines": []}
    for line in ar_lines:
        arabic["lines"].append((y + size * 1.08, line))
        y += size * 1.6
    y += 10 + slack / 3
    latin = {"size": lat_size, "lines": []}
    for line in lat_lines:
        latin["lines"].append((y + lat_size, line))
        y += lat_size * 1.3
    return arabic, latin, y


# A read-along box reaches this far around a word's line (fractions of the font size from the
# baseline: up over the tallest letters and marks, down under the descenders) and PAD units
# beyond the word's ends, half a space, so neighbouring boxes never touch.
WORD_BAND = {"arabic": (1.02, 0.5), "latin": (0.98, 0.32)}
WORD_PAD = 0.25


def prayer_words(p):
    """The read-along boxes of a prayer page: {"arabic": [...], "latin": [...]}, each word's
    (left, top, right, bottom) in room units, in the order the words are said. A line is
    measured as the art draws it (centred on x 270, the Arabic right to left), word by word
    with the spaces between them; word_boxes_check compares the result with the rendering."""
    arabic, latin, _ = prayer_text(p)
    out = {}
    for part, layout, measure_fn, rtl in (
            ("arabic", arabic, measure_arabic, True),
            ("latin", latin, lambda s_, z: measure(s_, z, "bold", "italic"), False)):
        size, (up, down) = layout["size"], WORD_BAND[part]
        boxes = []
        for baseline, line in layout["lines"]:
            words = line.split(" ")
            width = measure_fn(line, size)
            space = (width - sum(measure_fn(w, size) for w in words)) / max(len(words) - 1, 1)
            pad = WORD_PAD * space
            at = 270 + width / 2 if rtl else 270 - width / 2
            for w in words:
                w_width = measure_fn(w, size)
                left, right = (at - w_width, at) if rtl else (at, at + w_width)
                boxes.append((left - pad, baseline - up * size, right + pad, baseline + down * size))
                at = left - space if rtl else right + space
        out[part] = boxes
    return out


def prayer_page(p):
    out = ""
    title_size = fit(p["title"], 30, 440)
    out += rect(40, 24, 460, 54, "#4cc38a", rx=27, stroke=WHITE, stroke_width=4)
    out += text(270, 51 + 0.36 * title_size, p["title"], title_size, fill=WHITE, stroke="#23855a",
                stroke_width=4)

    arabic, latin, y = prayer_text(p)
    for baseline, line in arabic["lines"]:
        out += text(270, baseline, line, arabic["size"], fill="#1b4332", family=ARABIC,
                    extra=' direction="rtl"')
    for baseline, line in latin["lines"]:
        out += text(270, baseline, line, latin["size"], fill="#1d6fb8", style="italic")

    # the meaning in a box right of the flower, as large as fits
    width = MEANING_RIGHT - MEANING_LEFT
    top = max(y + 14, 300)
    for art_size in [x / 2 for x in range(42, 27, -1)]:
        art_lines = wrap(("Artinya: " + p["arti"]).split(), art_size, width, measure)
        box_h = len(art_lines) * art_size * 1.3 + 20
        if top + box_h <= PAGE_BOTTOM:
            break
    top = max(top, min(350, PAGE_BOTTOM - box_h))  # level with the flower when there is room
    out += rect(MEANING_LEFT - 10, top, width + 20, box_h, "#fff1c9", rx=14, stroke="#ffd9a0",
                stroke_width=2)
    y = top + 10
    for i, line in enumerate(art_lines):
        y += art_size * 1.3
        baseline = y - art_size * 0.3
        if i == 0:
            rest = line[len("Artinya:"):]
            out += (f'<text x="{MEANING_LEFT:g}" y="{baseline:g}" font-family="{LATIN}" '
                    f'font-size="{art_size:g}" font-weight="bold" fill="{INK}">'
                    f'<tspan fill="#c95a12">Artinya:</tspan>{esc(rest)}</text>')
        else:
            out += text(MEANING_LEFT, baseline, line, art_size, fill=INK, anchor="start")
    return out


def flower_image():
    return flower(30, 30, 27)


def leaf_image():
    return leaf(35, 30, 32)


def cat_image():
    """A cat peeking in from the left edge: its body is cut by the room's edge (x = 60). Its
    lower right stays round and clear of the loop button, whose centre lies 105 right of and
    130 below the cat's origin on both layout classes."""
    body, dark = "#ffb36b", "#c9772a"
    out = f'<ellipse cx="46" cy="85" rx="46" ry="25" fill="{body}" stroke="{dark}" stroke-width="2.5"/>'
    out += path("M88,78 Q122,60 114,33", stroke=dark, stroke_width=8)
    out += path("M88,78 Q122,60 114,33", stroke=body, stroke_width=5)
    cx, cy = 80, 52
    out += poly([(cx - 30, cy - 12), (cx - 26, cy - 44), (cx - 6, cy - 26)], body, dark, 2.5)
    out += poly([(cx + 30, cy - 12), (cx + 26, cy - 44), (cx + 6, cy - 26)], body, dark, 2.5)
    out += f'<ellipse cx="{cx}" cy="{cy}" rx="33" ry="28" fill="{body}" stroke="{dark}" stroke-width="2.5"/>'
    out += poly([(cx - 25, cy - 16), (cx - 23, cy - 36), (cx - 11, cy - 25)], "#ffd5e0")
    out += poly([(cx + 25, cy - 16), (cx + 23, cy - 36), (cx + 11, cy - 25)], "#ffd5e0")
    out += circle(cx - 12, cy - 3, 4.5, INK) + circle(cx + 12, cy - 3, 4.5, INK)
    out += circle(cx - 10.5, cy - 4.5, 1.5, WHITE) + circle(cx + 13.5, cy - 4.5, 1.5, WHITE)
    out += poly([(cx - 4, cy + 5), (cx + 4, cy + 5), (cx, cy + 9)], "#ff7aa8")
    out += path(f"M{cx - 6},{cy + 12} Q{cx - 3},{cy + 16} {cx},{cy + 11} Q{cx + 3},{cy + 16} {cx + 6},{cy + 12}",
                stroke=INK, stroke_width=1.8)
    for dy in (-2, 4):
        out += path(f"M{cx - 16},{cy + 6 + dy * 0.5} L{cx - 38},{cy + 2 + dy}", stroke=INK, stroke_width=1.2)
        out += path(f"M{cx + 16},{cy + 6 + dy * 0.5} L{cx + 36},{cy + 2 + dy}", stroke=INK, stroke_width=1.2)
    for x in (36, 60):
        out += f'<ellipse cx="{x}" cy="105" rx="11" ry="5" fill="{body}" stroke="{dark}" stroke-width="2"/>'
    return out


def star_image():
    """A smiling star, drawn in the upper part of its box: on short displays the box reaches
    down to y 540, past the top of the play button (538)."""
    return star(22, 20, 18, "#ffd23f", "#e09b00", 2.5) + smile(22, 22, 7)


def heart_image():
    return heart(50, 47, 44) + path("M22,30 Q28,18 40,18", stroke=WHITE, stroke_width=5,
                                    extra=' opacity="0.6"')


def song_badge():
    """The songs-room badge: a tall pill with a note and LAGU written downwards."""
    out = shadowed_box(3, 3, 82, 194, "orange", rx=36, depth=6)
    out += circle(44, 40, 26, WHITE) + note(44, 40, 15, "#c95a12")
    for i, ch in enumerate("LAGU"):
        out += text(44, 96 + i * 28, ch, 26, fill=WHITE, stroke="#c95a12", stroke_width=3.5)
    return out


def song_title_button(n, title):
    w, h = 340, 25
    colour = ["blue", "green", "orange", "purple", "pink", "teal"][(n - 1) % 6]
    face, shade = PALETTE[colour]
    out = rect(1, 1, w - 2, h - 2, face, rx=11.5, stroke=shade, stroke_width=1.5)
    out += circle(13, 12.5, 10, WHITE) + text(13, 17.5, str(n), 13 if n < 10 else 11.5, fill=shade)
    out += text(31, 18.5, title, fit(title, 16, w - 60), fill=WHITE, anchor="start", stroke=shade,
                stroke_width=2.5)
    out += note(w - 16, 12.5, 6.5, WHITE)
    return out


# One illustration per song: the sky and the ground are its backdrop, the motifs drawn in the
# middle band its features. The motifs keep clear of where the leaf (40..110 x 300..360), the cat
# (x below 70 from y 401) and the star (407..451 from y 460) stand on either layout class; the
# decoration check of tests/test_media_art.cpp holds them to it.
DAY, DUSK, NIGHT, GRASS, NIGHT_GROUND = "#bfe9ff", "#ffd6a5", "#283a73", "#8fdc9f", "#3b5998"
SCENES = {
    1: (DAY, GRASS, lambda: sun(270, 250, 70) + cloud(150, 180, 40) + cloud(440, 200, 35)),
    2: (NIGHT, NIGHT_GROUND, lambda: "".join(star(x, y, r, "#fff3b0", "#ffd23f", 1.5) for x, y, r in
        ((90, 160, 18), (200, 230, 24), (330, 170, 16), (440, 250, 22), (270, 330, 28), (160, 380, 14),
         (470, 140, 12)))),
    3: ("#d9f2e4", GRASS, lambda: book(270, 290, 95, WHITE, "#23855a") + star(140, 160, 14) +
        star(430, 170, 16)),
    4: ("#ffe3ee", GRASS, lambda: child(190, 440, 70, "#3fa9f5") + child(350, 440, 70, "#ff7aa8", veil="#9b6bdf") +
        child(270, 450, 45, "#ffd23f") + heart(270, 200, 34)),
    5: (DAY, GRASS, lambda: sun(270, 220, 55) + "".join(flower(x, 410, 24) for x in (130, 210, 330, 390))),
    6: (DUSK, GRASS, lambda: "".join(
        path(f"M{270 - r},430 A{r},{r} 0 0 1 {270 + r},430", stroke=c, stroke_width=18)
        for r, c in zip(range(176, 60, -18), ("#f25f5c", "#ff8a3d", "#ffd23f", "#4cc38a", "#3fa9f5", "#9b6bdf"))) +
        cloud(140, 200, 34) + cloud(420, 180, 30)),
    7: ("#e3f6ff", GRASS, lambda: "".join(
        path(f"M{x},{430} V{y + 20}", stroke="#23855a", stroke_width=5) + flower(x, y, r, p, "#ffd23f", e)
        for x, y, r, p, e in ((160, 250, 40, "#ff7aa8", "#c94775"), (250, 300, 46, "#ffd23f", "#c99a00"),
                              (345, 240, 44, "#9b6bdf", "#6a3fb0"), (440, 310, 38, "#ff8a3d", "#c95a12")))),
    8: ("#fff1d6", GRASS, lambda: child(160, 440, 65, "#4cc38a") + child(390, 440, 65, "#3fa9f5", veil="#ff7aa8") +
        rect(235, 300, 70, 60, "#f25f5c", rx=6) + rect(262, 300, 16, 60, "#ffd23f") + rect(235, 322, 70, 14, "#ffd23f") +
        heart(270, 230, 24)),
    9: (DAY, GRASS, lambda: mosque(270, 440, 80) + cloud(120, 170, 35) + cloud(460, 150, 30)),
    10: (NIGHT, NIGHT_GROUND, lambda: circle(270, 250, 95, "#fff3b0") + circle(240, 220, 14, "#f3e3a0") +
         circle(300, 290, 20, "#f3e3a0") + circle(310, 210, 9, "#f3e3a0") + star(110, 170, 12, "#fff3b0") +
         star(460, 140, 14, "#fff3b0")),
    11: ("#e6e0ff", GRASS, lambda: child(200, 445, 80, "#ff8a3d") + child(340, 445, 80, "#4cc38a", veil="#3fa9f5") +
         heart(270, 200, 26) + star(130, 170, 12) + star(420, 170, 12)),
    12: ("#d6ecff", GRASS, lambda: cloud(200, 180, 70, "#ffffff") + cloud(360, 200, 60, "#f0f6ff") +
         "".join(path(f"M{x},{y} Q{x - 6},{y + 14} {x},{y + 18} Q{x + 6},{y + 14} {x},{y}Z", "#3fa9f5")
                 for x, y in ((150, 270), (210, 300), (270, 260), (330, 310), (390, 275), (240, 350), (360, 360),
                              (180, 370)))),
    13: (NIGHT, NIGHT_GROUND, lambda: lantern(270, 270, 70) + star(120, 150, 12, "#fff3b0") +
         star(440, 200, 14, "#fff3b0") + moon(440, 130, 30, "#fff3b0", NIGHT)),
    14: ("#d9f4ff", GRASS, lambda: path("M220,470 C260,445 300,440 282,410 C268,385 300,365 318,350 "
                                         "L330,352 C316,366 296,386 306,410 C322,440 310,455 360,470Z", "#e9c89b") +
         tree(185, 400, 62) + tree(430, 395, 58) + sun(400, 165, 40)),
    15: ("#fff3c4", GRASS, lambda: "".join(circle(x, y, r, c) + smile(x, y, r) for x, y, r, c in
         ((160, 280, 60, "#ffd23f"), (300, 230, 70, "#ff8a3d"), (420, 320, 55, "#ff7aa8")))),
    16: (DAY, GRASS, lambda: tree(330, 400, 70) + bird(170, 220, 30) + bird(270, 170, 24, "#ff7aa8") +
         bird(440, 270, 26, "#ffd23f") + note(210, 130, 16, "#6a3fb0") + note(400, 120, 14, "#6a3fb0")),
    17: ("#fff0f6", GRASS, lambda: circle(270, 270, 120, "#ffd23f", extra=' opacity="0.35"') +
         circle(270, 270, 85, "#ffd23f", extra=' opacity="0.45"') + heart(270, 270, 60)),
    18: (NIGHT, NIGHT_GROUND, lambda: moon(380, 170, 60, "#ffd23f", NIGHT) + lantern(170, 250, 45) +
         mosque(300, 440, 50, "#e8ecff", "#9b6bdf", "#6a3fb0")),
    19: (NIGHT, NIGHT_GROUND, lambda: moon(380, 200, 80, "#fff3b0", NIGHT) +
         text(180, 230, "Z", 60, fill="#fff3b0") + text(235, 175, "z", 44, fill="#fff3b0") +
         text(275, 130, "z", 32, fill="#fff3b0") + star(150, 330, 12, "#fff3b0") + star(470, 360, 14, "#fff3b0")),
}
BAND, BAND_EDGE = "#fff8ec", "#ffe1b0"


def scene_backdrop(sky, ground):
    return (rect(0, 0, 540, 640, sky) +
            path(f"M0,430 Q140,395 270,425 T540,415 V470 H0Z", ground))


def song_page(n, title):
    """(backdrop, features) of song n's page. The illustration is clipped to y < 466: from there
    down the band stays plain for the player, the bottom row, the cat and the star."""
    sky, ground, motifs = SCENES[n]

    def clipped(name, body):
        return (f'<clipPath id="{name}"><rect x="0" y="0" width="540" height="466"/></clipPath>'
                f'<g clip-path="url(#{name})">{body}</g>')
    backdrop = (clipped("ground", scene_backdrop(sky, ground)) + rect(0, 466, 540, 174, BAND) +
                rect(0, 466, 540, 5, BAND_EDGE))
    features = clipped("scene", motifs())
    # the title on a white banner at the top; it keeps right of the number disc (56..100)
    size = fit(title, 34, 380)
    features += rect(40, 22, 460, 64, WHITE, rx=32, stroke="#ff8a3d", stroke_width=4)
    features += text(296, 54 + 0.36 * size, title, size, fill="#c95a12")
    features += circle(78, 54, 22, "#ff8a3d") + text(78, 62, str(n), 22 if n < 10 else 19, fill=WHITE)
    return backdrop, features


def knob():
    """The seek bar's knob: an upright orange pill with a white rim, a dark edge that stands out
    on the cream band and three grip ridges, so that it looks like something to take hold of.
    It is 21 units wide: standing at either end of the bar it keeps clear of the time labels."""
    out = rect(1.5, 0.6, 21, 22.8, "#7a2e00", rx=10.5)
    out += rect(2.6, 1.7, 18.8, 20.6, "#ff5400", rx=9.4, stroke=WHITE, stroke_width=2.2)
    for dx in (-4, 0, 4):
        out += path(f"M{12 + dx},7.5 V16.5", stroke=WHITE, stroke_width=1.7)
    return out


def play_strip():
    out = ""
    for frame, icon in enumerate((triangle_right, pause_bars)):
        x = frame * 60
        out += circle(x + 30, 32, 27, "#c94000") + circle(x + 30, 30, 27, "#ff5400", WHITE, 3)
        out += icon(x + 31 if frame == 0 else x + 30, 30, 12, WHITE)
    return out


def loop_strip():
    out = ""
    for frame in range(2):
        x = frame * 60
        if frame == 0:
            out += circle(x + 30, 30, 27, "#eeeeee", "#b0b0b0", 3)
            out += loop_arrows(x + 30, 30, 19, "#9a9a9a", 4.5)
        else:
            out += circle(x + 30, 32, 27, "#23855a") + circle(x + 30, 30, 27, "#4cc38a", WHITE, 3)
            out += loop_arrows(x + 30, 30, 19, WHITE, 4.5)
    return out


def colour_button(colour, icon):
    return round_button(90, colour, icon)


# ---- continuations ----------------------------------------------------------------------
# A full-room backdrop goes on above and below the room: on a display taller than the room's
# shape the renderer draws these in the margins instead of flat colour. Each is 540 units wide
# and MARGIN high; the room's edge is the continuation's bottom (above) or top (below) edge,
# where both show the backdrop's own edge colour.
MARGIN = 320


def scattered(count, seed, left=20, right=520, top=20, bottom=300):
    """`count` points spread over a box, the same for the same seed (a small LCG, no random)."""
    points, state = [], seed * 7919 + 17
    for _ in range(count):
        state = (state * 1103515245 + 12345) % 2 ** 31
        x = left + (state % 1000) / 999 * (right - left)
        state = (state * 1103515245 + 12345) % 2 ** 31
        y = top + (state % 1000) / 999 * (bottom - top)
        points.append((x, y))
    return points


def sky_above(sky, seed, night):
    out = rect(0, 0, 540, MARGIN, sky)
    if night:
        for i, (x, y) in enumerate(scattered(14, seed)):
            out += star(x, y, 5 + (i % 3) * 2.5, "#fff3b0", "#ffd23f", 1)
        out += moon(420, 90, 18, "#fff3b0", sky) if seed % 2 else ""
    else:
        for i, (x, y) in enumerate(scattered(4, seed, 60, 480, 60, 250)):
            out += cloud(x, y, 26 + (i % 2) * 10, WHITE)
    return out


def pattern_below(ground, mark, seed, shape="dot"):
    out = rect(0, 0, 540, MARGIN, ground)
    for i, (x, y) in enumerate(scattered(22, seed, 20, 520, 24, 300)):
        if shape == "note":
            out += note(x, y, 7 + (i % 3), mark)
        elif shape == "heart":
            out += heart(x, y, 6 + (i % 3) * 2, mark, mark, 0)
        elif shape == "flower":
            out += flower(x, y, 9 + (i % 2) * 3, "#ffffff" if i % 2 else "#ffd23f", "#ffd23f", mark)
        else:
            out += circle(x, y, 3 + (i % 3), mark)
    return out


def lattice(fill, dot, first_row):
    """The prayer list's dot lattice (every 40 units, odd rows shifted by 20) over a margin whose
    top lies `first_row` units into the lattice's rows."""
    out = rect(0, 0, 540, MARGIN, fill)
    for y in range(-40, MARGIN + 41, 40):
        row = (y + first_row) // 40
        for x in range(0 if row % 2 else 20, 560, 40):
            out += circle(x, y, 2.5, dot)
    return out


def page_margin(seed):
    out = rect(0, 0, 540, MARGIN, PAGE_CREAM)
    for i, (x, y) in enumerate(scattered(10, seed, 30, 510, 30, 290)):
        out += star(x, y, 7, PAGE_FRAME, PAGE_FRAME, 0)
    return out


def continuations():
    """name -> (above, below) of every full-room backdrop."""
    out = {
        "obcover": (sky_above(COVER_SKY, 1, False), pattern_below(COVER_GROUND, "#23855a", 2, "flower")),
        "tang": (pattern_below("#ffe9f1", "#ffc2d6", 3, "heart"), pattern_below("#ffc2d6", "#ffe9f1", 4, "heart")),
        # the list's rows lie at y = 0, 40, ...: the margin above starts MARGIN units before row 0
        "obdoa": (lattice("#e8f8ee", "#bfe8cc", -MARGIN), pattern_below("#bfe8cc", "#e8f8ee", 5)),
        "oputih": (page_margin(6), page_margin(7)),
    }
    for n, (sky, _, _) in SCENES.items():
        name = "o_10sol1" if n == 10 else f"o_{n}sol"
        out[name] = (sky_above(sky, 10 + n, sky in (NIGHT,)), pattern_below(BAND, BAND_EDGE, 40 + n, "note"))
    return out


# name -> (width, height, origin_x, origin_y, frames, drawing function)
def image_table(root):
    prayers = read_prayers(root)
    songs = read_songs(root)
    images = {
        "obcover": (540, 640, 0, 0, 1, cover),
        "odoa": (250, 225, 0, 0, 1, prayers_button),
        "osolawat": (250, 225, 0, 0, 1, songs_button),
        "exitpromo": (106, 80, 0, 0, 1, lambda: bottom_button(106, 80, "red", "Keluar", icon_exit)),
        "exitawal": (96, 80, 0, -1, 1, lambda: bottom_button(96, 80, "blue", "Beranda", icon_house)),
        "exitgame": (90, 90, 0, 0, 1, lambda: round_button(90, "red", icon_exit, "Keluar")),
        "object101": (90, 90, 0, 0, 1, lambda: round_button(90, "orange", icon_replay, "Ulangi")),
        "o_biru": (90, 90, 0, 0, 1, lambda: colour_button("blue", icon_house)),
        "o_hejo": (90, 90, 0, 0, 1, lambda: colour_button("green", icon_star)),
        "o_merah": (90, 90, 0, 0, 1, lambda: colour_button("red", icon_heart)),
        "o_ungu": (90, 90, 0, 0, 1, lambda: colour_button("purple", icon_note)),
        "o_oreny": (90, 90, 0, 0, 1, lambda: colour_button("orange", icon_smile)),
        "love": (100, 90, 0, 0, 1, heart_image),
        "tang": (540, 640, 0, 0, 1, exit_room),
        "obdoa": (540, 640, 0, 0, 1, prayer_list_backdrop),
        "oputih": (540, 640, 0, 0, 1, prayer_backdrop),
        "object394": (106, 80, 0, 0, 1, lambda: bottom_button(106, 80, "green", "Daftar Doa", icon_list)),
        "oulangd": (106, 80, 0, 0, 1, lambda: bottom_button(106, 80, "orange", "Ulangi", icon_replay)),
        "obunga": (60, 60, 0, 0, 1, flower_image),
        "object7sol": (88, 80, 0, 0, 1, lambda: bottom_button(88, 80, "purple", "Daftar", icon_list)),
        "object34sol": (96, 80, 0, -1, 1, lambda: bottom_button(96, 80, "blue", "Beranda", icon_house)),
        "backsol": (88, 80, 0, 0, 1, lambda: round_arrow_button("back")),
        "nextsol": (88, 80, 0, 0, 1, lambda: round_arrow_button("next")),
        "odaun": (70, 60, 0, 0, 1, leaf_image),
        "ucing": (130, 110, 0, 0, 1, cat_image),
        "bintang": (44, 44, 0, 0, 1, star_image),
        "o_mainsol": (88, 200, 0, 0, 1, song_badge),
        "spr_button": (24, 24, 12, 12, 1, knob),
        "spr_play": (60, 60, 30, 30, 2, play_strip),
        "spr_loop": (60, 60, 30, 30, 2, loop_strip),
        "oedukasi": (210, 100, 0, 0, 1, lambda: store_button("Belajar Membaca", "Aplikasi belajar anak",
                                                             motif_abc, ("#1d6fb8", "#1d6fb8"))),
        "object763": (210, 100, 0, 0, 1, lambda: store_button("Aplikasi Belajar", "Huruf, angka, warna",
                                                              motif_book, ("#1d6fb8", "#1d6fb8"))),
        "object254": (210, 100, 0, 0, 1, lambda: store_button("Lagu Anak", "Lagu anak pilihan",
                                                              motif_notes, ("#c95a12", "#c95a12"))),
        "object355": (210, 100, 0, 0, 1, lambda: store_button("Lagu Anak", "Lagu anak, versi 2",
                                                              motif_notes2, ("#c94775", "#c94775"))),
        "o_share": (90, 90, 0, 0, 1, lambda: round_button(90, "teal", icon_share, "Bagikan")),
    }
    images.update(gate_art.images())
    for p in prayers:
        images[f"ojd{p['n']}"] = (112, 132, 0, 0, 1, lambda p=p: prayer_title_button(p))
        images[f"od{p['n']}"] = (540, 640, 0, 0, 1, lambda p=p: prayer_page(p))
    for n, title in songs:
        images[f"j{n}sol"] = (340, 25, 0, 0, 1, lambda n=n, t=title: song_title_button(n, t))
        name = "o_10sol1" if n == 10 else f"o_{n}sol"
        images[name] = (540, 640, 0, 0, 1, lambda n=n, t=title: song_page(n, t))
    return images


def round_arrow_button(direction):
    """Back and next: blue rounded squares with a skip arrow (|<- and ->|), unlike the round
    orange play/pause button beside them and its triangle."""
    d = -1 if direction == "back" else 1
    out = shadowed_box(2, 2, 84, 76, "blue", rx=18, depth=6)
    out += skip_arrow(44, 37, 21, "#1d6fb8", "#1d6fb8", d)
    out += skip_arrow(44, 35, 21, WHITE, WHITE, d)
    return out


def write_svg(path_, w, h, ox, oy, frames, body, extra=""):
    total_w = w * frames
    doc = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:art="urn:brisamo:art" '
           f'width="{total_w:g}" height="{h:g}" viewBox="0 0 {total_w:g} {h:g}" '
           f'art:origin="{ox:g} {oy:g}" art:frames="{frames}"{extra}>\n{body}\n</svg>\n')
    with open(path_, "w", encoding="utf-8") as f:
        f.write(doc)


def split(drawing):
    """(backdrop, features) of a drawing: a drawing function returns either both or one string,
    which is all features (its image is transparent where it draws nothing)."""
    return drawing if isinstance(drawing, tuple) else ("", drawing)


ROOT_RE = re.compile(r'<svg [^>]*width="([0-9.]+)" height="([0-9.]+)"[^>]*'
                     r'art:origin="(-?[0-9.]+) (-?[0-9.]+)" art:frames="([0-9]+)"')


def manifest(svg_dir):
    """images.txt from the SVGs' root attributes, one line per image, sorted by name."""
    lines = ["# The app's images: name, one frame's width and height, origin x and y (room units),",
             "# frame count. Written by tools/media/build-art from media/src/art/*.svg; do not edit.",
             "# name width height origin_x origin_y frames"]
    for file in sorted(os.listdir(svg_dir)):
        if not file.endswith(".svg"):
            continue
        with open(os.path.join(svg_dir, file), encoding="utf-8") as f:
            m = ROOT_RE.search(f.read(4096))
        if not m:
            sys.exit(f"{file}: the svg root lacks width, height, art:origin or art:frames")
        total_w, h, ox, oy, frames = float(m[1]), float(m[2]), float(m[3]), float(m[4]), int(m[5])
        lines.append(f"{file[:-4]} {total_w / frames:g} {h:g} {ox:g} {oy:g} {frames}")
    return "\n".join(lines) + "\n"


# ---- where each image draws ----------------------------------------------------------------
# tests/test_media_art.cpp checks that no decoration or button stands on a page's art. It reads
# media/src/art/drawn.txt: for every image, boxes that cover what its features draw (not its
# backdrop), from the features alone rendered at one pixel per unit. The boxes are the covered
# cells of a CELL-unit grid, joined along each STRIP-unit strip of rows where they lie closer
# than GAP units: a little more than the drawing, never less.
CELL, STRIP, GAP, OPAQUE = 2, 4, 4, 32


def coverage(png_dir, images):
    import numpy as np
    from PIL import Image
    lines = ["# Where each image's features draw (tools/media/art/make_art.py coverage): name, then",
             "# boxes in the image's own units (frame 0; every frame's drawing joined), left top",
             "# right bottom. Written by tools/media/build-art; do not edit."]
    for name in sorted(images):
        w, h, ox, oy, frames, _ = images[name]
        w, h = int(w), int(h)
        alpha = np.asarray(Image.open(os.path.join(png_dir, name + ".png")).convert("RGBA"))[:, :, 3]
        opaque = np.zeros((h, w), dtype=bool)
        for frame in range(frames):
            opaque |= alpha[:h, frame * w:(frame + 1) * w] >= OPAQUE
        rows, cols = -(-h // CELL), -(-w // CELL)
        padded = np.zeros((rows * CELL, cols * CELL), dtype=bool)
        padded[:h, :w] = opaque
        covered = padded.reshape(rows, CELL, cols, CELL).any(axis=(1, 3))
        per_strip, gap = STRIP // CELL, GAP // CELL
        for strip in range(0, rows, per_strip):
            strip_rows = covered[strip:strip + per_strip]
            merged = strip_rows.any(axis=0)
            c = 0
            while c < cols:
                if not merged[c]:
                    c += 1
                    continue
                end = c + 1
                while end < cols and merged[end:end + gap + 1].any():
                    end += 1
                while not merged[end - 1]:
                    end -= 1
                used = np.flatnonzero(strip_rows[:, c:end].any(axis=1))
                top, bottom = strip + used[0], strip + used[-1] + 1
                lines.append(f"{name} {c * CELL} {top * CELL} {min(end * CELL, w)} {min(bottom * CELL, h)}")
                c = end
    return "\n".join(lines) + "\n"


# ---- the app's icon ----------------------------------------------------------------------
# Drawn for small sizes: a few large shapes, no text, nothing near an edge. Everything that
# matters lies inside the middle circle of 40% of the side, which Android's maskable icons
# keep whatever shape they cut (a circle, a squircle, a teardrop); the sky and the hill run on
# to the edges. The rounded variant is the same picture with corners cut away, for browsers and
# home screens that show an icon as it is.
ICON = 512


def icon_picture():
    c = ICON / 2
    out = rect(0, 0, ICON, ICON, COVER_SKY)
    out += sun(c - ICON * 0.06, c - ICON * 0.09, ICON * 0.165)
    out += path(f"M0,{ICON * 0.72:g} Q{ICON * 0.30:g},{ICON * 0.60:g} {ICON * 0.58:g},{ICON * 0.68:g} "
                f"T{ICON:g},{ICON * 0.64:g} V{ICON:g} H0Z", "#8fdc9f")
    out += path(f"M0,{ICON * 0.80:g} Q{ICON * 0.40:g},{ICON * 0.70:g} {ICON * 0.70:g},{ICON * 0.78:g} "
                f"T{ICON:g},{ICON * 0.76:g} V{ICON:g} H0Z", COVER_GROUND)
    out += group(note(0, 0, ICON * 0.1, "#1d6fb8"), c + ICON * 0.2, c + ICON * 0.16)
    out += star(c - ICON * 0.22, c + ICON * 0.2, ICON * 0.06, stroke_width=ICON * 0.008)
    return out


def icons(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    r = ICON * 0.2
    picture = icon_picture()
    rounded = (f'<clipPath id="corners"><rect width="{ICON}" height="{ICON}" rx="{r:g}"/></clipPath>'
               f'<g clip-path="url(#corners)">{picture}</g>')
    for name, body in (("app", rounded), ("app-full", picture)):
        with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{ICON}" height="{ICON}" '
                    f'viewBox="0 0 {ICON} {ICON}">\n{body}\n</svg>\n')


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "manifest":
        sys.stdout.write(manifest(args[1]))
        return
    if len(args) == 2 and args[0] == "icons":
        icons(args[1])
        return
    if len(args) == 3 and args[0] == "coverage":
        sys.stdout.write(coverage(args[2], image_table(args[1])))
        return
    if len(args) != 3 or args[0] not in ("svg", "features"):
        sys.exit("usage: make_art.py svg|features SOURCE_DIR OUT_DIR | make_art.py manifest SVG_DIR"
                 " | make_art.py coverage SOURCE_DIR PNG_DIR")
    kind, root, out_dir = args
    os.makedirs(out_dir, exist_ok=True)
    for name, (w, h, ox, oy, frames, draw) in sorted(image_table(root).items()):
        backdrop, features = split(draw())
        body = backdrop + features if kind == "svg" else features
        write_svg(os.path.join(out_dir, name + ".svg"), w, h, ox, oy, frames, body)
    if kind == "svg":
        os.makedirs(os.path.join(out_dir, "margin"), exist_ok=True)
        for name, pair in sorted(continuations().items()):
            for side, body in zip(("above", "below"), pair):
                write_svg(os.path.join(out_dir, "margin", f"{name}-{side}.svg"), 540, MARGIN, 0, 0, 1,
                          body, f' art:continues="{name} {side}"')


def margins_manifest(svg_dir):
    """media/margins.txt: every backdrop that has continuations, with their heights."""
    lines = ["# The continuations of full-room backdrops, drawn in the margins above and below the",
             "# room: name, height above, height below (room units); the pictures are",
             "# img/<scale>x/margin/<name>-above.png and -below.png. Written by tools/media/build-art.",
             "# name above below"]
    for name in sorted({f.rsplit("-", 1)[0] for f in os.listdir(os.path.join(svg_dir, "margin"))}):
        lines.append(f"{name} {MARGIN} {MARGIN}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if sys.argv[1:2] == ["margins"]:
        sys.stdout.write(margins_manifest(sys.argv[2]))
    else:
        main()
