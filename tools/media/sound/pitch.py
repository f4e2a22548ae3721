"""A small pitch tracker for judging the narration voices by numbers: per 10 ms hop, the
fundamental of a 40 ms window by normalised autocorrelation (70 ... 500 Hz), kept where the window
is loud and periodic. Used by measure.py and when choosing the voice (docs/media-sound.md).

    pitch.track(samples, rate)  -> array of F0 in Hz of the voiced hops
    pitch.summary(samples, rate) -> dict: median, 10th and 90th percentile F0, range in semitones
"""

import numpy as np

HOP = 0.010
WINDOW = 0.040
LOWEST, HIGHEST = 70.0, 500.0
PERIODIC = 0.55        # normalised autocorrelation a voiced window reaches at its period
QUIET_DB = -35.0       # windows this far below the loudest are not looked at


def track(x, rate):
    x = np.asarray(x, dtype=np.float64)
    hop, width = int(HOP * rate), int(WINDOW * rate)
    if len(x) < width:
        return np.array([])
    starts = np.arange(0, len(x) - width, hop)
    frames = np.stack([x[s:s + width] for s in starts])
    frames = frames - frames.mean(axis=1, keepdims=True)
    energy = np.sqrt((frames ** 2).mean(axis=1))
    loud = 20 * np.log10(np.maximum(energy, 1e-9)) > 20 * np.log10(energy.max()) + QUIET_DB
    spectrum = np.fft.rfft(frames * np.hanning(width), n=2 * width, axis=1)
    ac = np.fft.irfft(np.abs(spectrum) ** 2, axis=1)[:, :width]
    ac /= np.maximum(ac[:, :1], 1e-12)
    low, high = int(rate / HIGHEST), int(rate / LOWEST)
    lags = np.argmax(ac[:, low:high], axis=1) + low
    strength = ac[np.arange(len(lags)), lags]
    voiced = loud & (strength > PERIODIC)
    # parabolic interpolation around the peak for a finer period
    a = ac[np.arange(len(lags)), lags - 1]
    b = strength
    c = ac[np.arange(len(lags)), np.minimum(lags + 1, width - 1)]
    shift = 0.5 * (a - c) / np.where(np.abs(a - 2 * b + c) > 1e-12, a - 2 * b + c, 1)
    return rate / (lags + np.clip(shift, -1, 1))[voiced]


def summary(x, rate):
    f0 = track(x, rate)
    if len(f0) == 0:
        return {"voiced_s": 0.0, "median": 0.0, "p10": 0.0, "p90": 0.0, "range_st": 0.0}
    p10, median, p90 = np.percentile(f0, [10, 50, 90])
    return {"voiced_s": len(f0) * HOP, "median": float(median), "p10": float(p10),
            "p90": float(p90), "range_st": float(12 * np.log2(p90 / p10))}
