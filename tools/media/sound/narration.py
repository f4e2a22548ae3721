"""Narrations of the twelve prayers: reads media/src/prayers.txt, speaks each prayer with
espeak-ng's Indonesian voice and cleans the recording up with sox.

A narration is three spoken parts joined by pauses: the title, the Latin transliteration
(slower, with wider word gaps, because the listener repeats it) and "Artinya:" followed by the
Indonesian meaning. The result is a 48 kHz mono 16-bit WAV; encoding is the caller's job.
"""

import re
import subprocess
from pathlib import Path

# Voice settings. Rates are espeak-ng words per minute; word gaps are in units of 10 ms.
VOICE = "id"
PITCH = 48
TITLE = {"rate": 130, "gap": 2}
LATIN = {"rate": 108, "gap": 5}
MEANING = {"rate": 135, "gap": 1}
PAUSE_SECONDS = 0.7         # between the three parts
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
        for key in ("title", "latin", "arti"):
            if not fields.get(key):
                raise ValueError(f"{path}: prayer {n} has no '{key}'")
    return prayers


# How an Indonesian reader says the transliteration's Arabic-only spellings: the voice knows
# Indonesian letters, so the spellings are mapped to the sounds Indonesian children are taught
# (dz and ts as z and s, the ain apostrophe as a plain vowel onset, q as k).
SPOKEN_LATIN = [
    (r"dz", "z"),
    (r"ts", "s"),
    (r"sh", "s"),
    (r"th", "t"),
    (r"q", "k"),
    (r"'", ""),
    (r"-", " "),
]


def spoken_latin(latin):
    text = latin.lower()
    for pattern, replacement in SPOKEN_LATIN:
        text = re.sub(pattern, replacement, text)
    return text


def parts(prayer):
    """The three texts of a narration with their voice settings, in speaking order."""
    return [
        (prayer["title"], TITLE),
        (spoken_latin(prayer["latin"]), LATIN),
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
        run(["espeak-ng", "-v", VOICE, "-p", str(PITCH), "-s", str(voice["rate"]),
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
