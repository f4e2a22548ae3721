"""Narrations of the twelve prayers: reads media/src/prayers.txt, speaks each prayer with
espeak-ng and cleans the recording up with sox.

A narration is three spoken parts joined by pauses: the title in Indonesian, the prayer itself
spoken from its vowelled Arabic text by the Arabic voice (slower, with wider word gaps, because
the child repeats it), and "Artinya:" followed by the Indonesian meaning. The transliteration is
shown on the page but not spoken. The result is a 48 kHz mono 16-bit WAV; levelling and encoding
are the caller's job. docs/media-sound.md tells how the voice and the rates were chosen.
"""

import re
import subprocess
from pathlib import Path

# Voice settings. Rates are espeak-ng words per minute; word gaps are in units of 10 ms. The
# "Annie" variant is a woman's voice whose pitch moves about twice as far as the default's.
INDONESIAN = "id+Annie"
ARABIC = "ar+Annie"
PITCH = 45
TITLE = {"voice": INDONESIAN, "rate": 120, "gap": 3}
PRAYER = {"voice": ARABIC, "rate": 100, "gap": 6}
MEANING = {"voice": INDONESIAN, "rate": 120, "gap": 2}
PAUSE_SECONDS = 1.0         # between the three parts
EDGE_SECONDS = 0.3          # silence kept before the first and after the last word
SILENCE_THRESHOLD = "-48d"  # what counts as silence when trimming the edges
PEAK_DB = -1.0


def read_prayers(path):
    """Returns {number: {"title":…, "arabic":…, "latin":…, "arti":…}} from prayers.txt.

    Raises ValueError naming the file and line for anything that is not a block header,
    a 'key: value' line, a comment or a blank line."""
    prayers, current = {}, None
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        header = re.fullmatch(r"\[(\d+)\]", line)
        if header:
            current = prayers.setdefault(int(header.group(1)), {})
            continue
        key, sep, value = line.partition(":")
        if current is None or not sep:
            raise ValueError(f"{path}:{number}: expected '[N]' or 'key: value'")
        current[key.strip()] = value.strip()
    for n, fields in prayers.items():
        for key in ("title", "arabic", "latin", "arti"):
            if not fields.get(key):
                raise ValueError(f"{path}: prayer {n} has no '{key}'")
    return prayers


# The Arabic voice reads vowelled text, with three habits of its own that the spoken copy
# (never the page's text) works round:
SHADDA, SUKUN, DAGGER_ALIF = "\u0651", "\u0652", "\u0670"
VOWEL_MARKS = "\u064b-\u0650"  # the tanween and the short vowels
SPOKEN_ARABIC = [
    # it says the vowel of a doubled letter only when the shadda comes first (the usual
    # keyboard order; Unicode's canonical order puts the vowel first)
    (f"([{VOWEL_MARKS}{SUKUN}]){SHADDA}", SHADDA + r"\1"),
    # the long a of the divine name, which the spelling leaves unwritten
    (f"\u0644{SHADDA}\u064e\u0647", "\u0644" + SHADDA + DAGGER_ALIF + "\u0647"),
    # a connecting alif (hamzat al-wasl) after a vowelled prefix is silent: bismika, wal-,
    # warhamhuma, billahi
    (f"(?<=[{VOWEL_MARKS}])\u0627(?=\u0644|[\u0628-\u064a][{SUKUN}{SHADDA}])", ""),
    # and so is the article's alif after a word that ends on a vowel: bismi-llahi, minal-
    (f"(?<=[{VOWEL_MARKS}] )\u0627(?=\u0644)", ""),
]


def spoken_arabic(arabic):
    text = arabic
    for pattern, replacement in SPOKEN_ARABIC:
        text = re.sub(pattern, replacement, text)
    return text


def parts(prayer):
    """The three texts of a narration with their voice settings, in speaking order."""
    return [
        (prayer["title"], TITLE),
        (spoken_arabic(prayer["arabic"]), PRAYER),
        ("Artinya: " + prayer["arti"], MEANING),
    ]


def run(cmd):
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed: {done.stderr.strip() or done.returncode}")
    return done.stdout


def render(prayer, out_wav, work_dir):
    """Speaks one prayer into out_wav (48 kHz, mono, 16 bit, peak at PEAK_DB)."""
    work_dir = Path(work_dir)
    pieces = []
    for i, (text, voice) in enumerate(parts(prayer)):
        piece = work_dir / f"part{i}.wav"
        run(["espeak-ng", "-v", voice["voice"], "-p", str(PITCH), "-s", str(voice["rate"]),
             "-g", str(voice["gap"]), "-w", str(piece), text])
        pieces.append(piece)
    pause = work_dir / "pause.wav"
    run(["sox", "-R", "-n", "-r", "22050", "-c", "1", "-b", "16", str(pause),
         "trim", "0", str(PAUSE_SECONDS)])
    joined = [pieces[0], pause, pieces[1], pause, pieces[2]]
    # Trim the edges to the first and last sound (reverse trims the end), resample, then
    # pad back a fixed margin and normalise the peak. No dither: the output must repeat.
    run(["sox", "-R", "-D", *map(str, joined), "-r", "48000", "-c", "1", "-b", "16",
         str(out_wav),
         "silence", "1", "0.02", SILENCE_THRESHOLD, "reverse",
         "silence", "1", "0.02", SILENCE_THRESHOLD, "reverse",
         "rate", "-v", "48000", "pad", str(EDGE_SECONDS), str(EDGE_SECONDS),
         "gain", "-n", str(PEAK_DB)])
