"""The read-along manifest, media/words.txt: for every word of each prayer page's Arabic and of
its transliteration, when the narration says it and where it stands on the page.

Times come from the narration itself. The Arabic part is spoken again exactly as
narration.render speaks it (espeak-ng is deterministic), and its spoken words are found from its
energy: the voice leaves a gap of at least WORD_GAP_SECONDS of silence between two spoken words,
longer than any stop inside a word (those last 45 to 80 ms at these rates). Words that the
reading joins into one spoken word (bismi-llahi) share its span in proportion to their phonemes,
a long vowel counting twice. Where the part starts in the finished narration follows from how
render() joins and trims it: the title, a pause, then the Arabic, less the silence trimmed from
the title's start, plus the edge it pads back. Levelling and encoding keep every sample in place.

A word is lit from its start until the next word of its line starts (through the short gap after
it, so the light moves from word to word); the last word until its sound ends.

The transliteration's words take their times from the Arabic words they say
(media/src/read_along.txt); where several say parts of one Arabic word, that word's span is
shared among them in proportion to their letters.

Boxes come from the page art's own layout (tools/media/art/make_art.py prayer_words), and are
checked against the page art as build-art rendered it: each box holds letters, and no letter of a
line's band lies outside its boxes.
"""

import re
import subprocess
import sys
import wave
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "tools" / "media" / "art"))
import make_art  # noqa: E402
import narration  # noqa: E402

WORD_GAP_SECONDS = 0.1
SILENT_DB = -45.0  # below this (dBFS, 5 ms windows) the voice is silent
WINDOW_SECONDS = 0.005


def read_matches(path):
    """{prayer: [(first, last), ...]}: the Arabic words (from 0) each transliteration word says."""
    out = {}
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        m = re.fullmatch(r"(\d+):((?:\s+\d+(?:-\d+)?)+)", line)
        if not m:
            raise ValueError(f"{path}:{number}: expected 'N: a b c-d ...'")
        spans = []
        for item in m.group(2).split():
            first, _, last = item.partition("-")
            spans.append((int(first) - 1, int(last or first) - 1))
        out[int(m.group(1))] = spans
    return out


def spoken_words(prayer):
    """The Arabic part as spoken: a list of spoken words, each the list of (written word
    number, weight) it says."""
    words = prayer["arabic"].split()
    if not hasattr(narration, "arabic_words"):  # a reader that speaks each written word alone
        return [[(k, 1.0)] for k in range(len(words))]
    ends = getattr(narration, "PHRASE_ENDS", {}).get(prayer.get("number"), ())
    out = []
    for k, w in enumerate(narration.arabic_words(prayer["arabic"], ends)):
        weight = float(sum(2 if ph in narration.LONG_VOWELS else 1 for ph in w["phonemes"]))
        if w["joined"] and out:
            out[-1].append((k, max(weight, 1.0)))
        else:
            out.append([(k, max(weight, 1.0))])
    return out


def speak(text, voice, wav):
    narration.run(["espeak-ng", "-v", voice["voice"], "-p", str(narration.PITCH),
                   "-s", str(voice["rate"]), "-g", str(voice["gap"]), "-w", str(wav), text])


def read_mono(wav):
    with wave.open(str(wav)) as w:
        rate = w.getframerate()
        x = np.frombuffer(w.readframes(w.getnframes()), np.int16).astype(np.float64) / 32768
    return x, rate


def sounding(x, rate):
    """Spans (start, end) in seconds where x sounds, split at every silence of at least
    WORD_GAP_SECONDS."""
    hop = int(round(rate * WINDOW_SECONDS))
    n = len(x) // hop
    rms = np.sqrt(np.mean(x[:n * hop].reshape(n, hop) ** 2, axis=1))
    loud = 20 * np.log10(rms + 1e-12) >= SILENT_DB
    spans, start, quiet = [], None, 0
    for i, on in enumerate(loud):
        if on:
            if start is None:
                start = i
            quiet = 0
            last = i
        elif start is not None:
            quiet += 1
            if quiet * WINDOW_SECONDS >= WORD_GAP_SECONDS:
                spans.append((start, last + 1))
                start = None
    if start is not None:
        spans.append((start, last + 1))
    return [(a * hop / rate, b * hop / rate) for a, b in spans]


def lead_trimmed(wav, work_dir):
    """How much of wav's start render()'s edge trim removes, in seconds (sox's own answer)."""
    trimmed = Path(work_dir) / "trimmed.wav"
    narration.run(["sox", "-R", str(wav), str(trimmed), "silence", "1", "0.02",
                   narration.SILENCE_THRESHOLD])
    return (read_mono(wav)[0].size - read_mono(trimmed)[0].size) / read_mono(wav)[1]


def arabic_times(prayer, work_dir):
    """[(start, end)] of every written Arabic word in the finished narration, in seconds."""
    work_dir = Path(work_dir)
    texts = narration.parts(prayer)
    title, arabic = work_dir / "title.wav", work_dir / "arabic.wav"
    speak(*texts[0], title)
    speak(*texts[1], arabic)
    x, rate = read_mono(arabic)
    title_x, title_rate = read_mono(title)
    assert title_rate == rate
    spans = sounding(x, rate)
    units = spoken_words(prayer)
    n = prayer.get("number", "?")
    # a reader that speaks each written word alone may break a long word at a stop: the
    # shortest gaps are joined until the spans are as many as the words
    while len(spans) > len(units) and not hasattr(narration, "arabic_words"):
        k = min(range(len(spans) - 1), key=lambda i: spans[i + 1][0] - spans[i][1])
        spans[k:k + 2] = [(spans[k][0], spans[k + 1][1])]
    if len(spans) != len(units):
        raise RuntimeError(f"prayer {n}: the Arabic part sounds in {len(spans)} stretches, "
                           f"but {len(units)} words are spoken")
    offset = (narration.EDGE_SECONDS + title_x.size / rate + narration.PAUSE_SECONDS
              - lead_trimmed(title, work_dir))
    starts, last_end = [], None
    for (a, b), unit in zip(spans, units):
        total, at = sum(w for _, w in unit), a
        for _, weight in unit:
            starts.append(at)
            at += (b - a) * weight / total
        last_end = b
    ends = starts[1:] + [last_end]
    return [(offset + s, offset + e) for s, e in zip(starts, ends)]


def latin_times(prayer, matches, arabic):
    """[(start, end)] of every transliteration word, from the Arabic words it says."""
    words = prayer["latin"].split()
    if len(words) != len(matches):
        raise ValueError(f"read_along.txt: {len(matches)} matches for the {len(words)} "
                         f"transliteration words of '{prayer['latin']}'")
    in_order = matches[0][0] == 0 and matches[-1][1] == len(arabic) - 1 and all(
        a <= b and a <= a2 <= b + 1 and b <= b2 for (a, b), (a2, b2) in zip(matches, matches[1:]))
    if not in_order:
        raise ValueError(f"read_along.txt: the matches {matches} do not say the "
                         f"{len(arabic)} Arabic words in order")
    starts = []
    k = 0
    while k < len(words):
        first = matches[k][0]
        group = [j for j in range(k, len(words)) if matches[j][0] == first]
        s, e = arabic[first]
        letters = [len(re.sub(r"\W", "", words[j])) or 1 for j in group]
        at = s
        for count in letters:
            starts.append(at)
            at += (e - s) * count / sum(letters)
        k += len(group)
    ends = starts[1:] + [arabic[-1][1]]
    return list(zip(starts, ends))


def check_boxes(n, boxes, png, scale=2):
    """Raises unless the boxes fit the page art as rendered (png, `scale` pixels a unit): every
    box holds letters, and every letter in a line's band lies in one of that line's boxes."""
    from PIL import Image
    alpha = np.asarray(Image.open(png).convert("RGBA"))[:, :, 3] >= 128
    for part, part_boxes in boxes.items():
        lines = {}
        for box in part_boxes:
            lines.setdefault((box[1], box[3]), []).append(box)
        for (top, bottom), line in lines.items():
            band = alpha[int(np.ceil(top * scale)):int(bottom * scale)]
            inked = np.flatnonzero(band.any(axis=0)) / scale
            inside = np.zeros(inked.shape, dtype=bool)
            for left, _, right, _ in line:
                here = (inked >= left - 1) & (inked <= right + 1)
                if not here.any():
                    raise RuntimeError(f"od{n}: a {part} box at x {left:.1f} to {right:.1f} "
                                       "holds no letters of the page art")
                inside |= here
            if not inside.all():
                raise RuntimeError(f"od{n}: {part} letters at x {inked[~inside][0]:.1f}, "
                                   f"y {top:.1f} to {bottom:.1f} lie in no box")


def manifest(prayers, matches, work_dir):
    """media/words.txt's text."""
    lines = ["# The read-along: every word of each prayer page's Arabic and transliteration, when",
             "# its narration says it (seconds) and its box on the page art (the image's units,",
             "# left top right bottom). Written by tools/media/build-sound; do not edit.",
             "# image part word start end left top right bottom"]
    pages = {p["n"]: p for p in make_art.read_prayers(str(ROOT))}
    for n in sorted(prayers):
        prayer = dict(prayers[n], number=n)
        arabic = arabic_times(prayer, work_dir)
        times = {"arabic": arabic, "latin": latin_times(prayer, matches[n], arabic)}
        boxes = make_art.prayer_words(pages[n])
        check_boxes(n, boxes, ROOT / "media" / "img" / "2x" / f"od{n}.png")
        for part in ("arabic", "latin"):
            if len(boxes[part]) != len(times[part]):
                raise RuntimeError(f"prayer {n}: {len(boxes[part])} {part} boxes, "
                                   f"{len(times[part])} timed words")
            for k, ((s, e), box) in enumerate(zip(times[part], boxes[part])):
                lines.append(f"od{n} {part} {k} {s:.3f} {e:.3f} " +
                             " ".join(f"{v:.1f}" for v in box))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    import tempfile
    with tempfile.TemporaryDirectory(prefix="read-along-") as tmp:
        prayers = narration.read_prayers(ROOT / "media" / "src" / "prayers.txt")
        sys.stdout.write(manifest(prayers, read_matches(ROOT / "media" / "src" / "read_along.txt"),
                                  tmp))
