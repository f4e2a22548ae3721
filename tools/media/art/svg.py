"""Small SVG building blocks for the app's art: text that fits, buttons, icons.

Every function returns SVG markup as a string, in room units. Text is measured with the same
font files that rsvg draws with, so labels are shrunk or wrapped to fit before they are written.
"""

from functools import lru_cache
import math

from PIL import ImageFont, features

LATIN = "DejaVu Sans"
LATIN_FILES = {
    ("bold", "normal"): "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    ("normal", "normal"): "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    ("normal", "italic"): "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    ("bold", "italic"): "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
}
ARABIC = "Scheherazade"
ARABIC_FILE = "/usr/share/fonts/truetype/scheherazade/Scheherazade-Bold.ttf"

INK = "#2b2d42"  # the dark text colour on light grounds
WHITE = "#ffffff"

# The app's own palette: each colour with a darker shade for outlines and shadows.
PALETTE = {
    "blue": ("#3fa9f5", "#1d6fb8"),
    "green": ("#4cc38a", "#23855a"),
    "red": ("#f25f5c", "#b83230"),
    "purple": ("#9b6bdf", "#6a3fb0"),
    "orange": ("#ff8a3d", "#c95a12"),
    "yellow": ("#ffd23f", "#c99a00"),
    "pink": ("#ff7aa8", "#c94775"),
    "teal": ("#2ec4b6", "#1a8077"),
}


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


@lru_cache(maxsize=None)
def _font(path, tenths):
    engine = ImageFont.Layout.RAQM if features.check("raqm") else ImageFont.Layout.BASIC
    return ImageFont.truetype(path, tenths * 10, layout_engine=engine)


def measure(s, size, weight="bold", style="normal"):
    """Width of Latin text in room units at font size `size`."""
    font = _font(LATIN_FILES[(weight, style)], round(size * 10))
    return font.getlength(s) / 100.0


def measure_arabic(s, size):
    font = _font(ARABIC_FILE, round(size * 10))
    return font.getlength(s, direction="rtl") / 100.0


def fit(s, size, max_width, weight="bold", style="normal"):
    """The largest size not above `size` at which `s` fits `max_width`."""
    while size > 6 and measure(s, size, weight, style) > max_width:
        size -= 0.5
    return size


def wrap(words, size, max_width, measure_fn):
    """Greedy line breaking of a list of words."""
    lines, line = [], ""
    for w in words:
        candidate = (line + " " + w).strip()
        if line and measure_fn(candidate, size) > max_width:
            lines.append(line)
            line = w
        else:
            line = candidate
    if line:
        lines.append(line)
    return lines


def text(x, y, s, size, fill=INK, weight="bold", anchor="middle", style="normal",
         stroke=None, stroke_width=0, family=LATIN, extra=""):
    outline = ""
    if stroke:
        outline = (f' stroke="{stroke}" stroke-width="{stroke_width:g}" stroke-linejoin="round"'
                   ' paint-order="stroke"')
    return (f'<text x="{x:g}" y="{y:g}" font-family="{family}" font-size="{size:g}" '
            f'font-weight="{weight}" font-style="{style}" text-anchor="{anchor}" '
            f'fill="{fill}"{outline}{extra}>{esc(s)}</text>')


def text_lines(cx, top, lines, size, gap=1.2, **kw):
    """Centred lines; `top` is the first line's top edge (baseline = top + 0.76 size)."""
    out = []
    for i, line in enumerate(lines):
        out.append(text(cx, top + 0.76 * size + i * size * gap, line, size, **kw))
    return "".join(out)


def label(cx, cy, s, max_width, size, fill=WHITE, stroke=None, stroke_width=0, weight="bold"):
    """One line centred on (cx, cy), shrunk to fit `max_width`."""
    size = fit(s, size, max_width, weight)
    return text(cx, cy + 0.36 * size, s, size, fill=fill, stroke=stroke,
                stroke_width=stroke_width, weight=weight)


def rect(x, y, w, h, fill, rx=0, stroke=None, stroke_width=0, extra=""):
    s = f' stroke="{stroke}" stroke-width="{stroke_width:g}"' if stroke else ""
    return (f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" rx="{rx:g}" '
            f'fill="{fill}"{s}{extra}/>')


def circle(cx, cy, r, fill, stroke=None, stroke_width=0, extra=""):
    s = f' stroke="{stroke}" stroke-width="{stroke_width:g}"' if stroke else ""
    return f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{fill}"{s}{extra}/>'


def path(d, fill="none", stroke=None, stroke_width=0, extra=""):
    s = (f' stroke="{stroke}" stroke-width="{stroke_width:g}" stroke-linecap="round" '
         f'stroke-linejoin="round"') if stroke else ""
    return f'<path d="{d}" fill="{fill}"{s}{extra}/>'


def poly(points, fill, stroke=None, stroke_width=0):
    pts = " ".join(f"{x:.2f},{y:.2f}" for x, y in points)
    s = (f' stroke="{stroke}" stroke-width="{stroke_width:g}" stroke-linejoin="round"'
         if stroke else "")
    return f'<polygon points="{pts}" fill="{fill}"{s}/>'


def group(body, dx=0, dy=0, scale=1.0, extra=""):
    return f'<g transform="translate({dx:g},{dy:g}) scale({scale:g})"{extra}>{body}</g>'


# ---- shapes -------------------------------------------------------------------------------

def star_points(cx, cy, r_out, r_in, n=5, turn=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r, fill="#ffd23f", stroke="#c99a00", stroke_width=2):
    return poly(star_points(cx, cy, r, r * 0.48), fill, stroke, stroke_width)


def heart(cx, cy, s, fill="#ff5c8a", stroke="#c93a66", stroke_width=2):
    """A heart about 2s wide, centred on (cx, cy)."""
    d = (f"M{cx:g},{cy + s * 0.95:g} "
         f"C{cx - s * 0.2:g},{cy + s * 0.75:g} {cx - s:g},{cy + s * 0.2:g} {cx - s:g},{cy - s * 0.3:g} "
         f"C{cx - s:g},{cy - s * 0.85:g} {cx - s * 0.3:g},{cy - s * 1.05:g} {cx:g},{cy - s * 0.5:g} "
         f"C{cx + s * 0.3:g},{cy - s * 1.05:g} {cx + s:g},{cy - s * 0.85:g} {cx + s:g},{cy - s * 0.3:g} "
         f"C{cx + s:g},{cy + s * 0.2:g} {cx + s * 0.2:g},{cy + s * 0.75:g} {cx:g},{cy + s * 0.95:g}Z")
    return path(d, fill, stroke, stroke_width)


def house(cx, cy, s, fill=WHITE, door="#1d6fb8"):
    """A house icon about 2s wide and 2s high centred on (cx, cy)."""
    roof = poly([(cx - s, cy - s * 0.05), (cx, cy - s), (cx + s, cy - s * 0.05)], fill)
    body = rect(cx - s * 0.72, cy - s * 0.15, s * 1.44, s * 1.1, fill, rx=s * 0.08)
    d = rect(cx - s * 0.22, cy + s * 0.3, s * 0.44, s * 0.65, door, rx=s * 0.1)
    chimney = rect(cx + s * 0.42, cy - s * 0.85, s * 0.24, s * 0.45, fill)
    return chimney + roof + body + d


def triangle_right(cx, cy, s, fill):
    return poly([(cx - s * 0.6, cy - s), (cx + s, cy), (cx - s * 0.6, cy + s)], fill,
                fill, s * 0.25)


def triangle_left(cx, cy, s, fill):
    return poly([(cx + s * 0.6, cy - s), (cx - s, cy), (cx + s * 0.6, cy + s)], fill,
                fill, s * 0.25)


def pause_bars(cx, cy, s, fill):
    return (rect(cx - s * 0.75, cy - s, s * 0.55, s * 2, fill, rx=s * 0.15) +
            rect(cx + s * 0.2, cy - s, s * 0.55, s * 2, fill, rx=s * 0.15))


def replay_arrow(cx, cy, r, colour, width):
    """A circular arrow turning anticlockwise, open at the top right."""
    a0, a1 = math.radians(-60), math.radians(230)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    arc = path(f"M{x0:.2f},{y0:.2f} A{r:g},{r:g} 0 1 1 {x1:.2f},{y1:.2f}", stroke=colour,
               stroke_width=width)
    # arrowhead at the start point, pointing along the circle (clockwise direction reversed)
    h = width * 1.6
    tip = (x0 + h * 0.9, y0 + h * 0.5)
    head = poly([(x0 - h * 0.9, y0 - h * 0.6), (x0 + h * 1.1, y0 - h * 0.9), tip], colour)
    return arc + head


def loop_arrows(cx, cy, s, colour, width):
    """Two arrows chasing each other round a rounded rectangle."""
    w, h = s * 1.6, s * 1.0
    top = path(f"M{cx - w / 2:g},{cy + h * 0.1:g} V{cy - h / 2 + h * 0.2:g} "
               f"Q{cx - w / 2:g},{cy - h / 2:g} {cx - w / 2 + h * 0.3:g},{cy - h / 2:g} "
               f"H{cx + w / 2 - h * 0.35:g}", stroke=colour, stroke_width=width)
    bottom = path(f"M{cx + w / 2:g},{cy - h * 0.1:g} V{cy + h / 2 - h * 0.2:g} "
                  f"Q{cx + w / 2:g},{cy + h / 2:g} {cx + w / 2 - h * 0.3:g},{cy + h / 2:g} "
                  f"H{cx - w / 2 + h * 0.35:g}", stroke=colour, stroke_width=width)
    a = width * 1.5
    head1 = poly([(cx + w / 2 - h * 0.35, cy - h / 2 - a), (cx + w / 2 - h * 0.35 + a * 1.4, cy - h / 2),
                  (cx + w / 2 - h * 0.35, cy - h / 2 + a)], colour)
    head2 = poly([(cx - w / 2 + h * 0.35, cy + h / 2 - a), (cx - w / 2 + h * 0.35 - a * 1.4, cy + h / 2),
                  (cx - w / 2 + h * 0.35, cy + h / 2 + a)], colour)
    return top + bottom + head1 + head2


def share_icon(cx, cy, s, colour):
    a, b, c = (cx + s * 0.7, cy - s * 0.7), (cx - s * 0.7, cy), (cx + s * 0.7, cy + s * 0.7)
    lines = path(f"M{a[0]:g},{a[1]:g} L{b[0]:g},{b[1]:g} L{c[0]:g},{c[1]:g}", stroke=colour,
                 stroke_width=s * 0.22)
    return lines + "".join(circle(x, y, s * 0.33, colour) for x, y in (a, b, c))


def note(cx, cy, s, fill):
    """A pair of eighth notes about 2s high."""
    return (path(f"M{cx - s * 0.45:g},{cy + s * 0.6:g} V{cy - s * 0.8:g} L{cx + s * 0.75:g},{cy - s:g} "
                 f"V{cy + s * 0.4:g}", stroke=fill, stroke_width=s * 0.2) +
            path(f"M{cx - s * 0.45:g},{cy - s * 0.8:g} L{cx + s * 0.75:g},{cy - s:g} V{cy - s * 0.65:g} "
                 f"L{cx - s * 0.45:g},{cy - s * 0.45:g}Z", fill=fill, stroke=fill, stroke_width=s * 0.1) +
            f'<ellipse cx="{cx - s * 0.7:g}" cy="{cy + s * 0.62:g}" rx="{s * 0.33:g}" ry="{s * 0.25:g}" '
            f'fill="{fill}" transform="rotate(-20 {cx - s * 0.7:g} {cy + s * 0.62:g})"/>' +
            f'<ellipse cx="{cx + s * 0.5:g}" cy="{cy + s * 0.42:g}" rx="{s * 0.33:g}" ry="{s * 0.25:g}" '
            f'fill="{fill}" transform="rotate(-20 {cx + s * 0.5:g} {cy + s * 0.42:g})"/>')


def book(cx, cy, s, page=WHITE, cover="#23855a"):
    """An open book about 2s wide."""
    return (path(f"M{cx - s:g},{cy - s * 0.55:g} Q{cx - s * 0.5:g},{cy - s * 0.8:g} {cx:g},{cy - s * 0.55:g} "
                 f"Q{cx + s * 0.5:g},{cy - s * 0.8:g} {cx + s:g},{cy - s * 0.55:g} V{cy + s * 0.6:g} "
                 f"Q{cx + s * 0.5:g},{cy + s * 0.35:g} {cx:g},{cy + s * 0.6:g} "
                 f"Q{cx - s * 0.5:g},{cy + s * 0.35:g} {cx - s:g},{cy + s * 0.6:g}Z",
                 fill=page, stroke=cover, stroke_width=s * 0.12) +
            path(f"M{cx:g},{cy - s * 0.55:g} V{cy + s * 0.6:g}", stroke=cover, stroke_width=s * 0.08) +
            "".join(path(f"M{cx + sx * s * 0.2:g},{cy + dy * s:g} H{cx + sx * s * 0.8:g}",
                         stroke="#9fb3c8", stroke_width=s * 0.06)
                    for sx in (-1, 1) for dy in (-0.3, -0.1, 0.1, 0.3)))


def flower(cx, cy, r, petal="#ff7aa8", centre="#ffd23f", edge="#c94775"):
    petals = "".join(
        circle(cx + r * 0.55 * math.cos(math.radians(a)), cy + r * 0.55 * math.sin(math.radians(a)),
               r * 0.42, petal, edge, r * 0.05) for a in range(-90, 270, 72))
    return petals + circle(cx, cy, r * 0.32, centre, "#c99a00", r * 0.05)


def leaf(cx, cy, s, fill="#4cc38a", vein="#23855a", turn=-25):
    d = (f"M{cx - s:g},{cy:g} Q{cx - s * 0.2:g},{cy - s * 0.75:g} {cx + s:g},{cy:g} "
         f"Q{cx - s * 0.2:g},{cy + s * 0.75:g} {cx - s:g},{cy:g}Z")
    return (f'<g transform="rotate({turn} {cx:g} {cy:g})">' + path(d, fill, vein, s * 0.06) +
            path(f"M{cx - s:g},{cy:g} Q{cx:g},{cy - s * 0.08:g} {cx + s * 0.8:g},{cy:g}", stroke=vein,
                 stroke_width=s * 0.06) + "</g>")


def cloud(cx, cy, s, fill=WHITE):
    return (circle(cx - s * 0.6, cy + s * 0.1, s * 0.45, fill) + circle(cx, cy - s * 0.15, s * 0.6, fill) +
            circle(cx + s * 0.65, cy + s * 0.1, s * 0.42, fill) +
            rect(cx - s * 0.6, cy, s * 1.25, s * 0.55, fill, rx=s * 0.25))


def sun(cx, cy, r, fill="#ffd23f", rays="#ffb703", face=True):
    out = "".join(
        path(f"M{cx + r * 1.2 * math.cos(math.radians(a)):.2f},{cy + r * 1.2 * math.sin(math.radians(a)):.2f} "
             f"L{cx + r * 1.55 * math.cos(math.radians(a)):.2f},{cy + r * 1.55 * math.sin(math.radians(a)):.2f}",
             stroke=rays, stroke_width=r * 0.16) for a in range(0, 360, 30))
    out += circle(cx, cy, r, fill, rays, r * 0.06)
    if face:
        out += smile(cx, cy, r)
    return out


def smile(cx, cy, r, ink=INK):
    return (circle(cx - r * 0.33, cy - r * 0.15, r * 0.1, ink) + circle(cx + r * 0.33, cy - r * 0.15, r * 0.1, ink) +
            path(f"M{cx - r * 0.4:g},{cy + r * 0.2:g} Q{cx:g},{cy + r * 0.6:g} {cx + r * 0.4:g},{cy + r * 0.2:g}",
                 stroke=ink, stroke_width=r * 0.09) +
            circle(cx - r * 0.6, cy + r * 0.22, r * 0.13, "#ff9eb5") +
            circle(cx + r * 0.6, cy + r * 0.22, r * 0.13, "#ff9eb5"))


def moon(cx, cy, r, fill="#fff3b0", sky="#1f2a5a"):
    """A crescent: a disc with a sky-coloured disc over it."""
    return circle(cx, cy, r, fill) + circle(cx + r * 0.45, cy - r * 0.25, r * 0.85, sky)


def mosque(cx, base, s, wall="#ffffff", dome="#4cc38a", trim="#23855a"):
    """A mosque about 3s wide standing on y = base."""
    out = rect(cx - s, base - s * 1.1, s * 2, s * 1.1, wall, stroke=trim, stroke_width=s * 0.04)
    out += path(f"M{cx - s * 0.7:g},{base - s * 1.1:g} Q{cx - s * 0.75:g},{base - s * 2.0:g} {cx:g},{base - s * 2.15:g} "
                f"Q{cx + s * 0.75:g},{base - s * 2.0:g} {cx + s * 0.7:g},{base - s * 1.1:g}Z", dome, trim, s * 0.04)
    out += rect(cx - s * 0.03, base - s * 2.45, s * 0.06, s * 0.32, trim)
    out += moon(cx, base - s * 2.5, s * 0.1, "#ffd23f", wall)
    for side in (-1, 1):
        mx = cx + side * s * 1.3
        out += rect(mx - s * 0.16, base - s * 2.0, s * 0.32, s * 2.0, wall, stroke=trim, stroke_width=s * 0.04)
        out += poly([(mx - s * 0.22, base - s * 2.0), (mx, base - s * 2.45), (mx + s * 0.22, base - s * 2.0)], dome, trim, s * 0.04)
    out += path(f"M{cx - s * 0.25:g},{base:g} V{base - s * 0.5:g} Q{cx:g},{base - s * 0.85:g} {cx + s * 0.25:g},{base - s * 0.5:g} V{base:g}Z",
                dome)
    return out


def lantern(cx, cy, s, glow="#ffd23f", body="#f25f5c"):
    return (path(f"M{cx:g},{cy - s * 1.5:g} V{cy - s * 1.1:g}", stroke="#6b4f2a", stroke_width=s * 0.08) +
            circle(cx, cy, s * 1.45, "#ffe066", extra=' opacity="0.18"') +
            circle(cx, cy, s * 1.15, "#ffe066", extra=' opacity="0.25"') +
            rect(cx - s * 0.45, cy - s * 1.1, s * 0.9, s * 0.2, body, rx=s * 0.05) +
            path(f"M{cx - s * 0.45:g},{cy - s * 0.9:g} Q{cx - s * 0.8:g},{cy:g} {cx - s * 0.45:g},{cy + s * 0.8:g} "
                 f"H{cx + s * 0.45:g} Q{cx + s * 0.8:g},{cy:g} {cx + s * 0.45:g},{cy - s * 0.9:g}Z", glow, body, s * 0.1) +
            path(f"M{cx:g},{cy - s * 0.9:g} V{cy + s * 0.8:g}", stroke=body, stroke_width=s * 0.08) +
            rect(cx - s * 0.45, cy + s * 0.8, s * 0.9, s * 0.2, body, rx=s * 0.05))


def tree(cx, base, s, crown="#4cc38a", trunk="#8d5a2b"):
    return (rect(cx - s * 0.15, base - s * 1.1, s * 0.3, s * 1.1, trunk) +
            circle(cx, base - s * 1.5, s * 0.7, crown) + circle(cx - s * 0.45, base - s * 1.15, s * 0.45, crown) +
            circle(cx + s * 0.45, base - s * 1.15, s * 0.45, crown))


def bird(cx, cy, s, fill="#3fa9f5"):
    return (f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{s:g}" ry="{s * 0.7:g}" fill="{fill}"/>' +
            circle(cx + s * 0.75, cy - s * 0.45, s * 0.45, fill) +
            poly([(cx + s * 1.15, cy - s * 0.5), (cx + s * 1.55, cy - s * 0.35), (cx + s * 1.15, cy - s * 0.25)], "#ff8a3d") +
            circle(cx + s * 0.85, cy - s * 0.55, s * 0.1, INK) +
            path(f"M{cx - s * 0.5:g},{cy - s * 0.1:g} Q{cx:g},{cy - s * 1.0:g} {cx + s * 0.3:g},{cy - s * 0.05:g}",
                 fill="#ffffff", extra=' opacity="0.6"') +
            poly([(cx - s * 0.9, cy), (cx - s * 1.5, cy - s * 0.45), (cx - s * 1.4, cy + s * 0.2)], fill))


def child(cx, base, s, shirt="#ff8a3d", skin="#f6c9a0", hair="#4a3426", veil=None):
    """A simple smiling child about s wide and 2.2s tall standing on y = base."""
    out = path(f"M{cx - s * 0.5:g},{base:g} Q{cx - s * 0.5:g},{base - s * 1.1:g} {cx:g},{base - s * 1.15:g} "
               f"Q{cx + s * 0.5:g},{base - s * 1.1:g} {cx + s * 0.5:g},{base:g}Z", shirt)
    head_y = base - s * 1.55
    if veil:
        out += circle(cx, head_y + s * 0.05, s * 0.5, veil)
        out += rect(cx - s * 0.5, head_y, s * 1.0, s * 0.55, veil, rx=s * 0.2)
    else:
        out += circle(cx, head_y - s * 0.08, s * 0.45, hair)
    out += circle(cx, head_y, s * 0.38, skin)
    out += smile(cx, head_y, s * 0.38)
    return out


def skip_arrow(cx, cy, s, fill, outline, direction=1):
    """A "go to the next one" arrow: a thick shaft and head, with a bar at its tip (->| for
    direction 1, |<- for -1). No lone triangle, so it never reads as play."""
    d = direction
    shaft = [(cx - d * s * 1.0, cy - s * 0.28), (cx + d * s * 0.15, cy - s * 0.28),
             (cx + d * s * 0.15, cy - s * 0.72), (cx + d * s * 0.8, cy),
             (cx + d * s * 0.15, cy + s * 0.72), (cx + d * s * 0.15, cy + s * 0.28),
             (cx - d * s * 1.0, cy + s * 0.28)]
    bar_x = cx + d * s * 0.92 - (s * 0.26 if d < 0 else 0)
    return (poly(shaft, fill, outline, s * 0.14) +
            rect(bar_x, cy - s * 0.8, s * 0.26, s * 1.6, fill, rx=s * 0.08, stroke=outline,
                 stroke_width=s * 0.14))


def arrow(x1, y1, x2, y2, colour, width):
    """A straight arrow from (x1, y1) to (x2, y2) with a solid head."""
    length = math.hypot(x2 - x1, y2 - y1)
    ux, uy = (x2 - x1) / length, (y2 - y1) / length
    head = width * 2.2
    bx, by = x2 - ux * head, y2 - uy * head
    return (path(f"M{x1:.2f},{y1:.2f} L{bx:.2f},{by:.2f}", stroke=colour, stroke_width=width) +
            poly([(x2, y2), (bx - uy * head * 0.75, by + ux * head * 0.75),
                  (bx + uy * head * 0.75, by - ux * head * 0.75)], colour, colour, width * 0.3))


def plate(cx, cy, r, food=None):
    """A plate seen from the side and above; `food` draws on it."""
    out = f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{r:g}" ry="{r * 0.42:g}" fill="#ffffff" stroke="#9aa5b1" stroke-width="{r * 0.07:g}"/>'
    out += f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{r * 0.68:g}" ry="{r * 0.26:g}" fill="none" stroke="#d5dbe1" stroke-width="{r * 0.05:g}"/>'
    return out + (food or "")


def spoon(x, y, s, colour="#9aa5b1"):
    return (f'<ellipse cx="{x:g}" cy="{y - s * 0.75:g}" rx="{s * 0.22:g}" ry="{s * 0.32:g}" fill="{colour}"/>' +
            rect(x - s * 0.06, y - s * 0.5, s * 0.12, s * 1.2, colour, rx=s * 0.05))


def fork(x, y, s, colour="#9aa5b1"):
    prongs = "".join(rect(x + dx * s, y - s * 1.05, s * 0.07, s * 0.4, colour) for dx in (-0.18, -0.035, 0.11))
    return (prongs + rect(x - s * 0.2, y - s * 0.7, s * 0.4, s * 0.12, colour, rx=s * 0.05) +
            rect(x - s * 0.06, y - s * 0.62, s * 0.12, s * 1.3, colour, rx=s * 0.05))


def door(x, y, w, h, colour="#b5651d", frame="#7a4210", sign=None):
    """A door with its frame from (x, y), w wide and h high, a knob, and a sign on it."""
    out = rect(x - 3, y - 3, w + 6, h + 3, frame, rx=4)
    out += rect(x, y, w, h, colour, rx=3)
    out += circle(x + w * 0.8, y + h * 0.55, w * 0.07, "#ffd23f")
    return out + (sign or "")


def drop(cx, cy, s, fill="#3fa9f5"):
    return path(f"M{cx:g},{cy - s:g} Q{cx + s * 0.75:g},{cy + s * 0.05:g} {cx + s * 0.62:g},{cy + s * 0.35:g} "
                f"A{s * 0.63:g},{s * 0.63:g} 0 1 1 {cx - s * 0.62:g},{cy + s * 0.35:g} "
                f"Q{cx - s * 0.75:g},{cy + s * 0.05:g} {cx:g},{cy - s:g}Z", fill)


def car(cx, base, s, body="#f25f5c", window="#bfe9ff"):
    """A small car about 2.4s long standing on y = base."""
    out = path(f"M{cx - s * 1.2:g},{base - s * 0.35:g} V{base - s * 0.75:g} Q{cx - s * 1.2:g},{base - s * 0.9:g} "
               f"{cx - s * 1.0:g},{base - s * 0.9:g} H{cx - s * 0.6:g} L{cx - s * 0.3:g},{base - s * 1.3:g} "
               f"H{cx + s * 0.45:g} L{cx + s * 0.8:g},{base - s * 0.9:g} H{cx + s * 1.05:g} "
               f"Q{cx + s * 1.2:g},{base - s * 0.9:g} {cx + s * 1.2:g},{base - s * 0.7:g} V{base - s * 0.35:g}Z",
               body, "#8c2320", s * 0.06)
    out += poly([(cx - s * 0.48, base - s * 0.92), (cx - s * 0.24, base - s * 1.18), (cx + 0.02 * s, base - s * 1.18),
                 (cx + 0.02 * s, base - s * 0.92)], window)
    out += poly([(cx + 0.12 * s, base - s * 0.92), (cx + 0.12 * s, base - s * 1.18), (cx + s * 0.4, base - s * 1.18),
                 (cx + s * 0.62, base - s * 0.92)], window)
    for wx in (cx - s * 0.62, cx + s * 0.62):
        out += circle(wx, base - s * 0.3, s * 0.3, INK) + circle(wx, base - s * 0.3, s * 0.13, "#d5dbe1")
    out += circle(cx + s * 1.1, base - s * 0.62, s * 0.08, "#ffd23f")
    return out


def bed(cx, base, s, blanket="#9b6bdf"):
    """A bed with a sleeping child's head on the pillow, about 2.4s long."""
    out = rect(cx - s * 1.2, base - s * 1.0, s * 0.16, s * 1.0, "#8d5a2b", rx=s * 0.05)
    out += rect(cx + s * 1.04, base - s * 0.7, s * 0.16, s * 0.7, "#8d5a2b", rx=s * 0.05)
    out += rect(cx - s * 1.1, base - s * 0.5, s * 2.2, s * 0.3, "#c98b52", rx=s * 0.06)
    out += f'<ellipse cx="{cx - s * 0.72:g}" cy="{base - s * 0.62:g}" rx="{s * 0.32:g}" ry="{s * 0.15:g}" fill="#ffffff"/>'
    out += circle(cx - s * 0.66, base - s * 0.78, s * 0.24, "#f6c9a0")
    out += path(f"M{cx - s * 0.9:g},{base - s * 0.9:g} Q{cx - s * 0.66:g},{base - s * 1.12:g} {cx - s * 0.42:g},{base - s * 0.9:g}",
                "#4a3426")
    out += path(f"M{cx - s * 0.76:g},{base - s * 0.78:g} q{s * 0.05:g},{s * 0.04:g} {s * 0.1:g},0", stroke=INK,
                stroke_width=s * 0.04)
    out += rect(cx - s * 0.45, base - s * 0.78, s * 1.5, s * 0.34, blanket, rx=s * 0.15)
    return out


def mirror(cx, cy, s, face="#ffd23f"):
    """A hand mirror on a stand with a smiling face in it."""
    out = rect(cx - s * 0.1, cy + s * 0.8, s * 0.2, s * 0.5, "#8d5a2b")
    out += f'<ellipse cx="{cx:g}" cy="{cy + s * 1.32:g}" rx="{s * 0.5:g}" ry="{s * 0.12:g}" fill="#8d5a2b"/>'
    out += f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{s * 0.72:g}" ry="{s * 0.92:g}" fill="#c98b52"/>'
    out += f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{s * 0.58:g}" ry="{s * 0.78:g}" fill="#dff4ff"/>'
    out += circle(cx, cy + s * 0.05, s * 0.38, "#f6c9a0") + smile(cx, cy + s * 0.05, s * 0.38)
    out += path(f"M{cx - s * 0.36:g},{cy - s * 0.5:g} L{cx - s * 0.15:g},{cy - s * 0.7:g}", stroke=WHITE,
                stroke_width=s * 0.08, extra=' opacity="0.8"')
    return out


def pencil(x1, y1, x2, y2, w, body="#ffd23f"):
    length = math.hypot(x2 - x1, y2 - y1)
    angle = math.degrees(math.atan2(y2 - y1, x2 - x1))
    body_len = length - w * 1.4
    out = rect(0, -w / 2, body_len, w, body, stroke="#c99a00", stroke_width=w * 0.1)
    out += rect(-w * 0.5, -w / 2, w * 0.55, w, "#ff7aa8", rx=w * 0.15)
    out += poly([(body_len, -w / 2), (length, 0), (body_len, w / 2)], "#f6c9a0")
    out += poly([(length - w * 0.45, -w * 0.16), (length, 0), (length - w * 0.45, w * 0.16)], INK)
    return f'<g transform="translate({x1:g},{y1:g}) rotate({angle:.2f})">{out}</g>'
