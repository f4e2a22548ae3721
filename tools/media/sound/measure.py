#!/usr/bin/python3
"""Listening by numbers: for each Ogg file given, prints its length, peak and RMS level, the
share of 20 ms frames that carry sound, the number of pauses (quiet runs of 250 ms or more),
and for narrations the voice's pitch (median and 10th to 90th percentile, pitch.py) and the
speaking rate in syllables per second of sound (the vowel groups of the title, of the
transliteration, which counts the Arabic's syllables, and of the meaning).

  tools/media/sound/measure.py media/snd/soundd*.ogg
"""

import math
import re
import subprocess
import sys
from array import array
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import narration  # noqa: E402
import pitch  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
RATE = 48000
FRAME = RATE // 50
QUIET_DB = -40.0  # a frame this far below the file's peak counts as quiet


def decode(path):
    raw = subprocess.run(["sox", "-R", "-D", str(path), "-t", "raw", "-e", "signed", "-b", "16",
                          "-c", "1", "-r", str(RATE), "-"], capture_output=True, check=True).stdout
    pcm = array("h")
    pcm.frombytes(raw[: len(raw) // 2 * 2])
    return pcm


def db(x):
    return 20 * math.log10(max(x, 1e-9))


def syllables(text):
    return len(re.findall(r"[aeiou]+", text.lower()))


def measure(path, prayers):
    pcm = decode(path)
    peak = max(abs(s) for s in pcm) / 32768
    rms = math.sqrt(sum(s * s for s in pcm) / len(pcm)) / 32768
    frames = [pcm[i:i + FRAME] for i in range(0, len(pcm) - FRAME + 1, FRAME)]
    loud = [db(math.sqrt(sum(s * s for s in f) / FRAME) / 32768) > db(peak) + QUIET_DB
            for f in frames]
    pauses, run = 0, 0
    for flag in loud + [True]:
        if not flag:
            run += 1
        else:
            pauses += run >= 13  # 13 frames of 20 ms
            run = 0
    voiced = sum(loud) / 50
    line = (f"{path.name:14} {len(pcm) / RATE:8.3f} s  peak {db(peak):6.2f} dBFS  "
            f"RMS {db(rms):6.2f} dBFS  sound {100 * sum(loud) / len(frames):5.1f} %  "
            f"pauses {pauses:3d}")
    m = re.fullmatch(r"soundd(\d+)\.ogg", path.name)
    if m and int(m.group(1)) in prayers:
        p = prayers[int(m.group(1))]
        text = " ".join([p["title"], p["latin"], "Artinya: " + p["arti"]])
        f0 = pitch.summary([s / 32768 for s in pcm], RATE)
        line += (f"  {syllables(text) / voiced:4.2f} syllables/s of sound  pitch {f0['median']:3.0f} Hz "
                 f"({f0['p10']:3.0f}-{f0['p90']:3.0f}, {f0['range_st']:3.1f} st)")
    print(line)


def main():
    prayers = narration.read_prayers(ROOT / "media" / "src" / "prayers.txt")
    for arg in sys.argv[1:]:
        measure(Path(arg), prayers)


if __name__ == "__main__":
    main()
