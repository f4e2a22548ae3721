"""The parental gate's art: the panel over a dimmed screen, its close button, the number words,
the numerals and a choice's card (outreach/gate.hpp places them and names the images).

The gate is for grown-ups: its texts are plain sentences in Indonesian, and the sum is written
in words so that a child who cannot read yet cannot answer it. The parts stand where
outreach/gate.hpp says; the positions below are the same numbers.
"""

from svg import INK, PALETTE, WHITE, fit, path, rect, text

# Positions shared with outreach/gate.hpp (room units).
WORD_SPOTS = ((50, 208), (340, 208))
WORD_W, WORD_H = 150, 50
CARD_W, CARD_H = 130, 90
CLOSE = 64

NUMBER_WORDS = ["satu", "dua", "tiga", "empat", "lima", "enam", "tujuh", "delapan", "sembilan"]
WORD_INK = "#1d6fb8"
PLUS_INK = "#6a3fb0"

TITLE = "Untuk orang tua"
WHY = "Tombol ini membawa ke luar aplikasi."
PROMPT = "Berapa hasilnya?"
PLUS = "tambah"
HOW = "Tahan jawaban yang benar selama 2 detik."


def word_size():
    """One size for every word of the sum, the largest at which the longest fits its slot."""
    return min(fit(w, 30, WORD_W - 12) for w in NUMBER_WORDS + [PLUS])


def panel():
    """(backdrop, features): the dimmed screen, and the panel on it."""
    dim = rect(0, 0, 540, 640, INK, extra=' opacity="0.72"')
    out = rect(30, 96, 480, 432, "#f3ecff", rx=28)  # shadow edge
    out += rect(30, 92, 480, 430, "#fffaf0", rx=28, stroke="#9b6bdf", stroke_width=4)
    # the title keeps left of the close button (436..500 x 104..168)
    out += text(240, 146, TITLE, fit(TITLE, 32, 360), fill="#6a3fb0")
    out += text(270, 182, WHY, fit(WHY, 16, 420, "normal"), fill=INK, weight="normal")
    out += text(270, 204, PROMPT, fit(PROMPT, 17, 420), fill=INK)
    size = word_size()
    out += text(270, WORD_SPOTS[0][1] + WORD_H / 2 + 0.36 * size, PLUS, size, fill=PLUS_INK)
    out += text(270, 506, HOW, fit(HOW, 18, 440), fill=INK)
    return dim, out


def words():
    size = word_size()
    return "".join(text(i * WORD_W + WORD_W / 2, WORD_H / 2 + 0.36 * size, w, size, fill=WORD_INK)
                   for i, w in enumerate(NUMBER_WORDS))


def numerals():
    """The numbers 0 ... 18, one a frame, centred above the card's counter bar."""
    return "".join(text(n * CARD_W + CARD_W / 2, 56, str(n), 44, fill=INK) for n in range(19))


def cards():
    """Frames: waiting, held (the counter runs along the foot), held long enough."""
    looks = (("#ffffff", "#1d6fb8"), (PALETTE["yellow"][0], PALETTE["yellow"][1]),
             (PALETTE["green"][0], PALETTE["green"][1]))
    out = ""
    for frame, (face, edge) in enumerate(looks):
        x = frame * CARD_W
        out += rect(x + 3, 7, CARD_W - 6, CARD_H - 9, edge, rx=16)
        out += rect(x + 3, 3, CARD_W - 6, CARD_H - 9, face, rx=16, stroke=edge, stroke_width=3)
        if frame:
            out += rect(x + 15, 74, 100, 7, WHITE, rx=3.5, extra=' opacity="0.8"')  # the bar's track
    return out


def close_button():
    r = CLOSE / 2 - 3
    c = CLOSE / 2
    face, shade = PALETTE["red"]
    d = r * 0.42
    return (rect(c - r, c - r + 3, 2 * r, 2 * r, shade, rx=r) +
            rect(c - r, c - r, 2 * r, 2 * r, face, rx=r, stroke=WHITE, stroke_width=3) +
            path(f"M{c - d:g},{c - d:g} L{c + d:g},{c + d:g} M{c + d:g},{c - d:g} L{c - d:g},{c + d:g}",
                 stroke=WHITE, stroke_width=6))


def images():
    """name -> (width, height, origin_x, origin_y, frames, drawing), as make_art.py's table.

    The names sort after every older image's, so the manifest (sorted by name) keeps the older
    images at their indices, which the simulator's traces show (the player's `spr_*` fields)."""
    return {
        "ujian": (540, 640, 0, 0, 1, panel),
        "ujian_tutup": (CLOSE, CLOSE, 0, 0, 1, close_button),
        "ujian_kata": (WORD_W, WORD_H, 0, 0, len(NUMBER_WORDS), words),
        "ujian_angka": (CARD_W, CARD_H, 0, 0, 19, numerals),
        "ujian_pilihan": (CARD_W, CARD_H, 0, 0, 3, cards),
    }
