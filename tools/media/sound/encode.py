"""Shared last steps of every recording: keeping lengths away from whole seconds, Vorbis
encoding with a fixed stream serial, and reading the exact length back from the encoded file."""

import subprocess
from pathlib import Path

RATE = 48000
# The song player stops a song once the whole seconds of its position reach the whole seconds
# of its length; a length close to a whole second makes that test fragile, so every recording
# keeps at least this distance (the manifest test checks 0.05 s).
WHOLE_SECOND_MARGIN = 0.08


def run(cmd):
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, cmd[:2]))} failed: "
                           f"{done.stderr.strip() or done.returncode}")
    return done.stdout


def samples(path):
    return int(run(["soxi", "-s", str(path)]).strip())


def clear_of_whole_seconds(n):
    frac = (n % RATE) / RATE
    return WHOLE_SECOND_MARGIN <= frac <= 1 - WHOLE_SECOND_MARGIN


def check_clear_of_whole_seconds(wav, source):
    """Raises for a recording whose length may not be padded (a song's whole bars) and lies
    within WHOLE_SECOND_MARGIN of a whole second."""
    n = samples(wav)
    if not clear_of_whole_seconds(n):
        raise ValueError(f"{source}: {n / RATE:.3f} s of whole bars lies within "
                         f"{WHOLE_SECOND_MARGIN} s of a whole second; change the tempo or form")


def pad_to_fraction(wav, out_wav):
    """Copies wav to out_wav with silence added at the end so that its length in seconds is
    not within WHOLE_SECOND_MARGIN of a whole number, padding only as little as needed."""
    n = samples(wav)
    frac = (n % RATE) / RATE
    if clear_of_whole_seconds(n):
        target = n
    elif frac < WHOLE_SECOND_MARGIN:
        target = n - n % RATE + round(WHOLE_SECOND_MARGIN * RATE)
    else:
        target = n - n % RATE + RATE + round(WHOLE_SECOND_MARGIN * RATE)
    run(["sox", "-R", "-D", str(wav), str(out_wav), "pad", "0", f"{target - n}s"])
    return target


def encode(wav, ogg, quality, serial, title):
    """Vorbis from a 48 kHz mono WAV. The serial is fixed so that the same input gives the
    same bytes; the comment header carries the title and oggenc's own version string."""
    run(["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "--utf8",
         "-t", title, "-o", str(ogg), str(wav)])


def length_seconds(ogg):
    """Exact length of an encoded file: its sample count over the rate."""
    return samples(ogg) / RATE
