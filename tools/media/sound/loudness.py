"""Even loudness for every recording: each song and each narration is brought to one integrated
loudness (ITU-R BS.1770 / EBU R128, measured by ffmpeg's ebur128 filter) with its true peak held
under a ceiling by a look-ahead limiter of our own, so that the next button or a prayer page
never jumps the volume.

    level(in_wav, out_wav, limit_db)   gain to TARGET_LUFS, true peaks limited to limit_db
    measure(path)                      (integrated LUFS, true peak dBTP) of a WAV or Ogg file

The limiter works on the 4x oversampled signal's peaks (so inter-sample peaks count, as a
true-peak meter sees them) and applies a smooth gain: the needed attenuation is held for HOLD
seconds around each peak and averaged over the same span, so the gain never dips faster than
about 30 ms and never lets a peak through. Everything is numpy in float64 on a fixed input, so the
same input gives the same output bytes.
"""

import math
import re
import wave
from pathlib import Path

import numpy as np

from songs import run  # runs a tool, its output and errors as text, or raises

TARGET_LUFS = -16.0
CEILING_DBTP = -1.0     # the decoded file's true peak stays at or below this
MARGIN_DB = 0.1         # kept below the ceiling as ffmpeg measures it, for other meters' error
TOLERANCE_LU = 0.5      # every file's decoded loudness within this of the target
HOLD = 0.015            # seconds on either side of a peak over which the gain is lowered
OVERSAMPLE = 4
RATE = 48000


def measure(path):
    """(integrated loudness in LUFS, true peak in dBTP) of a mono file, by ffmpeg's ebur128
    filter (mono counts as one channel, BS.1770's weighting 1.0). The filter's metadata holds
    the running figures to three decimals; the last frame's are the whole file's."""
    report = run(["ffmpeg", "-hide_banner", "-nostats", "-i", str(path), "-af",
                  "ebur128=metadata=1:peak=true,ametadata=mode=print:file=-",
                  "-f", "null", "-"])
    integrated = re.findall(r"lavfi\.r128\.I=(-?[\d.]+|-?inf|nan)", report)
    peaks = re.findall(r"lavfi\.r128\.true_peak=([\d.]+)", report)
    if not integrated or not peaks:
        raise RuntimeError(f"{path}: ffmpeg's ebur128 reported no loudness")
    peak = max(float(p) for p in peaks)
    return float(integrated[-1]), 20 * math.log10(peak) if peak > 0 else -math.inf


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise ValueError(f"{path}: expected 16-bit mono {RATE} Hz")
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return pcm.astype(np.float64) / 32768.0


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32768.0), -32768, 32767).astype("<i2")
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def _interpolator(taps_per_phase=16):
    """A windowed-sinc low-pass for 4x upsampling, as OVERSAMPLE polyphase branches."""
    n = np.arange(taps_per_phase * OVERSAMPLE) - (taps_per_phase * OVERSAMPLE - 1) / 2
    h = np.sinc(n / OVERSAMPLE) * np.kaiser(len(n), 8.0)
    h *= OVERSAMPLE / h.sum()
    return [h[p::OVERSAMPLE] for p in range(OVERSAMPLE)]


PHASES = _interpolator()


def true_peaks(x):
    """Per input sample, the largest magnitude of the 4x oversampled signal around it."""
    peaks = np.abs(x)
    half = len(PHASES[0]) // 2
    for branch in PHASES:
        y = np.convolve(x, branch)[half - 1:half - 1 + len(x)]
        peaks = np.maximum(peaks, np.abs(y))
    return peaks


def sliding_min(values, radius):
    """min(values[i - radius .. i + radius]) for every i (van Herk / Gil-Werman, in blocks)."""
    width = 2 * radius + 1
    padded = np.concatenate([np.ones(radius), values, np.ones(radius + width)])
    blocks = len(padded) // width
    cut = padded[:blocks * width].reshape(blocks, width)
    forward = np.minimum.accumulate(cut, axis=1).ravel()
    backward = np.minimum.accumulate(cut[:, ::-1], axis=1)[:, ::-1].ravel()
    n = len(values)
    return np.minimum(backward[:n], forward[width - 1:width - 1 + n])


def moving_mean(values, radius):
    width = 2 * radius + 1
    padded = np.concatenate([np.ones(radius), values, np.ones(radius)])
    sums = np.cumsum(np.concatenate([[0.0], padded]))
    return (sums[width:] - sums[:-width]) / width


def limit(x, limit_db):
    """x with a smooth gain that keeps its 4x oversampled peaks at or below limit_db."""
    ceiling = 10 ** (limit_db / 20)
    needed = np.minimum(1.0, ceiling / np.maximum(true_peaks(x), 1e-12))
    radius = int(HOLD * RATE)
    # Held over the radius, then averaged over it: the mean of values that are each at most
    # the needed gain at the centre is at most that gain, so no peak is let through.
    gain = moving_mean(sliding_min(needed, radius), radius)
    return x * gain, float(20 * np.log10(gain.min()))


def level(in_wav, out_wav, limit_db, work_dir):
    """Writes in_wav brought to TARGET_LUFS with true peaks at most limit_db into out_wav.
    The limiter takes a little loudness away, so the gain is corrected until the measured
    loudness is within 0.02 LU of the target. Returns (gain dB, deepest limiting dB)."""
    x = read_wav(in_wav)
    loudness, _ = measure(in_wav)
    gain_db = TARGET_LUFS - loudness
    trial = Path(work_dir) / "level-trial.wav"
    for _ in range(8):
        y, deepest = limit(x * 10 ** (gain_db / 20), limit_db)
        write_wav(trial, y)
        loudness, _ = measure(trial)
        if abs(loudness - TARGET_LUFS) <= 0.02:
            break
        gain_db += TARGET_LUFS - loudness
    else:
        raise RuntimeError(f"{in_wav}: loudness does not settle at {TARGET_LUFS} LUFS "
                           f"(last {loudness:.2f})")
    trial.replace(out_wav)
    return gain_db, deepest
