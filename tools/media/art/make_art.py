#!/usr/bin/python3
"""Writes the SVG source of every image of the app into a folder, one file per image.

    make_art.py svg SOURCE_DIR OUT_DIR     the SVG sources, from media/src/prayers.txt, songs.txt
    make_art.py manifest SVG_DIR           images.txt on standard output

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
    sky = rect(0, 0, 540, 640, "#bfe9ff")
    out = sky
    out += sun(470, 70, 40)
    out += cloud(360, 300, 55) + cloud(480, 345, 35)
    # hills and a path
    out += path("M0,560 Q150,470 300,540 T540,500 V640 H0Z", "#8fdc9f")
    out += path("M0,600 Q200,540 380,590 T540,580 V640 H0Z", "#4cc38a")
    out += mosque(440, 592, 28)  # right of the exit button, below the share button
    # the app's name in the right upper area, clear of the two big buttons on the left
    out += text(405, 185, "Brisamo", fit("Brisamo", 66, 250), fill="#ff8a3d", stroke=WHITE,
                stroke_width=8)
    sub_size = fit("Sholawat", 22, 240)
    out += text_lines(405, 205, ["Doa Harian", "& Lagu Anak"], sub_size, gap=1.25, fill="#1d6fb8",
                      stroke=WHITE, stroke_width=5)
    out += star(300, 90, 12) + star(520, 150, 9) + star(320, 250, 8)
    out += heart(505, 250, 12)
    return out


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


def prayer_title_button(p):
    n, title = p["n"], p["title"]
    colour = ["green", "blue", "orange", "purple", "teal", "pink"][(n - 1) % 6]
    face, shade = PALETTE[colour]
    w, h = 112, 132
    out = shadowed_box(2, 2, w - 4, h - 4, colour, rx=18, depth=6)
    out += circle(w / 2, 32, 21, WHITE) + text(w / 2, 42, str(n), 27, fill=shade)
    words = title.split()
    if words[0] == "Doa":
        words = words[1:]
    words[0] = words[0][0].upper() + words[0][1:]
    size = 15
    while True:
        lines = wrap(words, size, w - 14, measure)
        if len(lines) <= 3 and all(measure(line, size) <= w - 14 for line in lines):
            break
        size -= 0.5
    top = 60 + (3 - len(lines)) * size * 0.6
    out += text_lines(w / 2, top, lines, size, gap=1.18, fill=WHITE, stroke=shade, stroke_width=3)
    return out


def prayer_backdrop():
    out = rect(0, 0, 540, 640, "#fffaf0")
    out += rect(10, 10, 520, 620, "none", rx=26, stroke="#ffd9a0", stroke_width=6)
    for x, y in ((30, 30), (510, 30), (30, 610), (510, 610)):
        out += star(x, y, 10, "#ffd23f", "#f0b400", 1.5)
    return out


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


def prayer_page(p):
    out = ""
    title_size = fit(p["title"], 30, 440)
    out += rect(40, 24, 460, 54, "#4cc38a", rx=27, stroke=WHITE, stroke_width=4)
    out += text(270, 51 + 0.36 * title_size, p["title"], title_size, fill=WHITE, stroke="#23855a",
                stroke_width=4)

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
    for line in ar_lines:
        out += text(270, y + size * 1.08, line, size, fill="#1b4332", family=ARABIC,
                    extra=' direction="rtl"')
        y += size * 1.6
    y += 10 + slack / 3
    for line in lat_lines:
        out += text(270, y + lat_size, line, lat_size, fill="#1d6fb8", style="italic")
        y += lat_size * 1.3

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
    """A cat peeking in from the left edge: its body is cut by the room's edge (x = 60)."""
    body, dark = "#ffb36b", "#c9772a"
    out = f'<ellipse cx="55" cy="85" rx="55" ry="28" fill="{body}" stroke="{dark}" stroke-width="2.5"/>'
    out += path("M105,80 Q128,60 118,35", stroke=dark, stroke_width=8)
    out += path("M105,80 Q128,60 118,35", stroke=body, stroke_width=5)
    cx, cy = 82, 52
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
        out += path(f"M{cx + 16},{cy + 6 + dy * 0.5} L{cx + 38},{cy + 2 + dy}", stroke=INK, stroke_width=1.2)
    for x in (70, 96):
        out += f'<ellipse cx="{x}" cy="106" rx="11" ry="5" fill="{body}" stroke="{dark}" stroke-width="2"/>'
    return out


def star_image():
    return star(22, 23, 20, "#ffd23f", "#e09b00", 2.5) + smile(22, 25, 8)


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


# One illustration per song: the sky, the ground and the motif drawn in the middle band.
def scene_base(sky, ground):
    return (rect(0, 0, 540, 640, sky) +
            path(f"M0,430 Q140,395 270,425 T540,415 V470 H0Z", ground))


def song_scene(n):
    day, dusk, night = "#bfe9ff", "#ffd6a5", "#283a73"
    grass = "#8fdc9f"
    scenes = {
        1: lambda: scene_base(day, grass) + sun(270, 250, 70) + cloud(110, 180, 40) + cloud(440, 200, 35),
        2: lambda: scene_base(night, "#3b5998") + "".join(star(x, y, r, "#fff3b0", "#ffd23f", 1.5) for x, y, r in
                   ((90, 160, 18), (200, 230, 24), (330, 170, 16), (440, 250, 22), (270, 330, 28), (130, 330, 14), (470, 140, 12))),
        3: lambda: scene_base("#d9f2e4", grass) + book(270, 290, 95, WHITE, "#23855a") + star(120, 160, 14) + star(430, 170, 16),
        4: lambda: scene_base("#ffe3ee", grass) + child(190, 440, 70, "#3fa9f5") + child(350, 440, 70, "#ff7aa8", veil="#9b6bdf") +
                   child(270, 450, 45, "#ffd23f") + heart(270, 200, 34),
        5: lambda: scene_base(day, grass) + sun(270, 220, 55) + "".join(flower(x, 410, 24) for x in (90, 190, 350, 450)),
        6: lambda: scene_base(dusk, grass) + "".join(
                   path(f"M{270 - r},430 A{r},{r} 0 0 1 {270 + r},430", stroke=c, stroke_width=18)
                   for r, c in zip(range(220, 100, -18), ("#f25f5c", "#ff8a3d", "#ffd23f", "#4cc38a", "#3fa9f5", "#9b6bdf"))) +
                   cloud(75, 415, 42) + cloud(465, 415, 42),
        7: lambda: scene_base("#e3f6ff", grass) + "".join(
                   path(f"M{x},{430} V{y + 20}", stroke="#23855a", stroke_width=5) + flower(x, y, r, p, "#ffd23f", e)
                   for x, y, r, p, e in ((90, 330, 40, "#ff7aa8", "#c94775"), (200, 270, 48, "#ffd23f", "#c99a00"),
                                         (320, 300, 44, "#9b6bdf", "#6a3fb0"), (440, 340, 38, "#ff8a3d", "#c95a12"))),
        8: lambda: scene_base("#fff1d6", grass) + child(150, 440, 65, "#4cc38a") + child(390, 440, 65, "#3fa9f5", veil="#ff7aa8") +
                   rect(235, 300, 70, 60, "#f25f5c", rx=6) + rect(262, 300, 16, 60, "#ffd23f") + rect(235, 322, 70, 14, "#ffd23f") +
                   heart(270, 230, 24),
        9: lambda: scene_base(day, grass) + mosque(270, 440, 80) + cloud(90, 170, 35) + cloud(460, 150, 30),
        10: lambda: scene_base(night, "#3b5998") + circle(270, 250, 95, "#fff3b0") + circle(240, 220, 14, "#f3e3a0") +
                    circle(300, 290, 20, "#f3e3a0") + circle(310, 210, 9, "#f3e3a0") + star(90, 150, 12, "#fff3b0") + star(460, 140, 14, "#fff3b0"),
        11: lambda: scene_base("#e6e0ff", grass) + child(200, 445, 80, "#ff8a3d") + child(340, 445, 80, "#4cc38a", veil="#3fa9f5") +
                    heart(270, 200, 26) + star(120, 170, 12) + star(420, 170, 12),
        12: lambda: scene_base("#d6ecff", grass) + cloud(200, 180, 70, "#ffffff") + cloud(360, 200, 60, "#f0f6ff") +
                    "".join(path(f"M{x},{y} Q{x - 6},{y + 14} {x},{y + 18} Q{x + 6},{y + 14} {x},{y}Z", "#3fa9f5")
                            for x, y in ((150, 270), (210, 300), (270, 260), (330, 310), (390, 275), (240, 350), (360, 360), (180, 370))),
        13: lambda: scene_base(night, "#3b5998") + lantern(270, 270, 70) + star(100, 150, 12, "#fff3b0") + star(440, 170, 14, "#fff3b0") +
                    moon(440, 140, 30, "#fff3b0", night),
        14: lambda: scene_base("#d9f4ff", grass) + path("M200,470 C250,445 300,440 282,410 C268,385 300,365 318,350 "
                                                         "L330,352 C316,366 296,386 306,410 C322,440 300,455 370,470Z", "#e9c89b") +
                    tree(110, 430, 80) + tree(440, 425, 70) + sun(400, 165, 40),
        15: lambda: scene_base("#fff3c4", grass) + "".join(circle(x, y, r, c) + smile(x, y, r) for x, y, r, c in
                    ((150, 290, 62, "#ffd23f"), (300, 240, 72, "#ff8a3d"), (420, 330, 55, "#ff7aa8"))),
        16: lambda: scene_base(day, grass) + tree(430, 430, 90) + bird(150, 220, 30) + bird(270, 170, 24, "#ff7aa8") +
                    bird(330, 290, 28, "#ffd23f") + note(210, 130, 16, "#6a3fb0") + note(400, 120, 14, "#6a3fb0"),
        17: lambda: scene_base("#fff0f6", grass) + circle(270, 270, 120, "#ffd23f", extra=' opacity="0.35"') +
                    circle(270, 270, 85, "#ffd23f", extra=' opacity="0.45"') + heart(270, 270, 60),
        18: lambda: scene_base(night, "#3b5998") + moon(380, 170, 60, "#ffd23f", night) + lantern(150, 250, 45) +
                    mosque(300, 440, 50, "#e8ecff", "#9b6bdf", "#6a3fb0"),
        19: lambda: scene_base(night, "#3b5998") + moon(380, 200, 80, "#fff3b0", night) +
                    text(170, 210, "Z", 60, fill="#fff3b0") + text(230, 160, "z", 44, fill="#fff3b0") +
                    text(270, 120, "z", 32, fill="#fff3b0") + star(100, 330, 12, "#fff3b0") + star(470, 340, 14, "#fff3b0"),
    }
    return scenes[n]()


def song_page(n, title):
    # the illustration is clipped to y < 466: from there down the band stays plain for the
    # player, the bottom row, the cat and the star
    out = ('<clipPath id="scene"><rect x="0" y="0" width="540" height="466"/></clipPath>'
           f'<g clip-path="url(#scene)">{song_scene(n)}</g>' + rect(0, 466, 540, 174, "#fff8ec") +
           rect(0, 466, 540, 5, "#ffe1b0"))
    # the title on a white banner at the top
    # the title keeps right of the number disc (56..100)
    size = fit(title, 34, 380)
    out += rect(40, 22, 460, 64, WHITE, rx=32, stroke="#ff8a3d", stroke_width=4)
    out += text(296, 54 + 0.36 * size, title, size, fill="#c95a12")
    out += circle(78, 54, 22, "#ff8a3d") + text(78, 62, str(n), 22 if n < 10 else 19, fill=WHITE)
    return out


def knob():
    return circle(12, 12, 11, "#ff5400", WHITE, 2.5) + circle(12, 12, 4, WHITE)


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
    icon = icon_back if direction == "back" else icon_next
    out = shadowed_box(2, 2, 84, 76, "yellow", rx=30, depth=6)
    out += icon(44, 37, 19, WHITE, "#c99a00")
    out += icon(44, 35, 17, "#c95a12", "#c99a00")
    return out


def write_svg(path_, w, h, ox, oy, frames, body):
    total_w = w * frames
    doc = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:art="urn:brisamo:art" '
           f'width="{total_w:g}" height="{h:g}" viewBox="0 0 {total_w:g} {h:g}" '
           f'art:origin="{ox:g} {oy:g}" art:frames="{frames}">\n{body}\n</svg>\n')
    with open(path_, "w", encoding="utf-8") as f:
        f.write(doc)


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


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "manifest":
        sys.stdout.write(manifest(sys.argv[2]))
        return
    if len(sys.argv) != 4 or sys.argv[1] != "svg":
        sys.exit("usage: make_art.py svg SOURCE_DIR OUT_DIR | make_art.py manifest SVG_DIR")
    root, out_dir = sys.argv[2], sys.argv[3]
    os.makedirs(out_dir, exist_ok=True)
    for name, (w, h, ox, oy, frames, draw) in sorted(image_table(root).items()):
        write_svg(os.path.join(out_dir, name + ".svg"), w, h, ox, oy, frames, draw())


if __name__ == "__main__":
    main()
