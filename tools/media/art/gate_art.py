"""The parental gate's art: the panel over a dimmed screen, its close button, the number words,
the keys' labels and a key (outreach/gate.hpp places them and names the images).

The gate is for grown-ups: plain greys, no characters, its texts plain sentences in Indonesian,
and the sum written in words so that a child who cannot read yet cannot answer it. The parts stand where
outreach/gate.hpp says; the positions below are the same numbers.
"""

from svg import INK, WHITE, fit, path, rect, text

# Positions shared with outreach/gate.hpp (room units).
WORD_W, WORD_H = 150, 50
KEY_W, KEY_H = 80, 64
CLOSE = 64

NUMBER_WORDS = ["satu", "dua", "tiga", "empat", "lima", "enam", "tujuh", "delapan", "sembilan"]
# The keys' labels, in the order of the keys' numbers (outreach/gate.hpp: gate_key_spots).
KEY_LABELS = [str(n) for n in range(10)] + ["Hapus", "OK"]

# Quiet greys: a plain form for grown-ups, nothing bright or playful a child would reach for.
PANEL = "#fbfbfa"
EDGE = "#b4b8be"
GREY_INK = "#373a40"
KEY_FACES = ("#f1f2f3", "#dcdee1", "#c4c8cd")  # waiting, held, held long enough

TITLE = "Untuk orang tua"
WHY = "Tombol ini membawa ke luar aplikasi."


def word_size():
    """One size for every word of the sum, the largest at which the longest fits its slot."""
    return min(fit(w, 28, WORD_W - 12) for w in NUMBER_WORDS)


def panel():
    """(backdrop, features): the dimmed screen, and the plain panel on it with its title. The
    rest of the gate's texts change with its state and are drawn by the app (font0)."""
    dim = rect(0, 0, 540, 640, INK, extra=' opacity="0.72"')
    out = rect(30, 48, 480, 556, PANEL, rx=10, stroke=EDGE, stroke_width=2)
    # the title keeps left of the close button (436..500 x 64..128)
    out += text(60, 104, TITLE, fit(TITLE, 28, 360), fill=GREY_INK, anchor="start")
    out += text(60, 138, WHY, fit(WHY, 16, 420, "normal"), fill=GREY_INK, weight="normal",
                anchor="start")
    return dim, out


def words():
    size = word_size()
    return "".join(text(i * WORD_W + WORD_W / 2, WORD_H / 2 + 0.36 * size, w, size, fill=GREY_INK)
                   for i, w in enumerate(NUMBER_WORDS))


def numerals():
    """The keys' labels, one a frame, centred on a key (and on an answer's box)."""
    out = ""
    for n, label in enumerate(KEY_LABELS):
        size = 30 if len(label) == 1 else fit(label, 22, KEY_W - 12)
        out += text(n * KEY_W + KEY_W / 2, KEY_H / 2 + 0.36 * size - 2, label, size, fill=GREY_INK)
    return out


def cards():
    """A key's frames: waiting, held (the counter runs along the foot), held long enough."""
    out = ""
    for frame, face in enumerate(KEY_FACES):
        x = frame * KEY_W
        out += rect(x + 2, 2, KEY_W - 4, KEY_H - 4, face, rx=6, stroke=EDGE, stroke_width=2)
    return out


def close_button():
    r = CLOSE / 2 - 8
    c = CLOSE / 2
    d = r * 0.42
    return (rect(c - r, c - r, 2 * r, 2 * r, WHITE, rx=r, stroke=EDGE, stroke_width=2) +
            path(f"M{c - d:g},{c - d:g} L{c + d:g},{c + d:g} M{c + d:g},{c - d:g} L{c - d:g},{c + d:g}",
                 stroke=GREY_INK, stroke_width=3))


def images():
    """name -> (width, height, origin_x, origin_y, frames, drawing), as make_art.py's table.

    The names sort after every older image's, so the manifest (sorted by name) keeps the older
    images at their indices, which the simulator's traces show (the player's `spr_*` fields)."""
    return {
        "ujian": (540, 640, 0, 0, 1, panel),
        "ujian_tutup": (CLOSE, CLOSE, 0, 0, 1, close_button),
        "ujian_kata": (WORD_W, WORD_H, 0, 0, len(NUMBER_WORDS), words),
        "ujian_angka": (KEY_W, KEY_H, 0, 0, len(KEY_LABELS), numerals),
        "ujian_pilihan": (KEY_W, KEY_H, 0, 0, 3, cards),
    }
