"""The voice's own timing: how long espeak-ng makes each phoneme of a text, from the phoneme
events its library reports while it synthesises (the command line reports none). The same
settings as a narration's part give the same timing as its recording, before the clean-up
trims the edges and resamples.

    phoneme_durations(text, voice)  -> [(phoneme, milliseconds)], pauses included ("_", "_:")

`voice` is one of narration.py's settings ({"voice", "rate", "gap"}); the pitch is its PITCH.
"""

import ctypes
import ctypes.util

from narration import PITCH

_SYNCHRONOUS = 2            # espeak_AUDIO_OUTPUT: synthesise into the callback
_PHONEME_EVENTS = 0x0001    # espeakINITIALIZE_PHONEME_EVENTS
_UTF8_AND_PHONEMES = 0x0101  # espeakCHARS_UTF8 | espeakPHONEMES: [[...]] is phoneme input
_RATE, _PITCH, _WORDGAP = 1, 3, 7  # espeak_PARAMETER
_EVENT_END, _EVENT_PHONEME = 0, 7


class _Id(ctypes.Union):
    _fields_ = [("number", ctypes.c_int), ("name", ctypes.c_char_p), ("string", ctypes.c_char * 8)]


class _Event(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint),
                ("text_position", ctypes.c_int), ("length", ctypes.c_int),
                ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                ("user_data", ctypes.c_void_p), ("id", _Id)]


_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                             ctypes.POINTER(_Event))
_lib = None
_rate = 0
_events, _samples = [], [0]


def _on_synth(_wav, count, events):
    _samples[0] += count
    k = 0
    while events[k].type != _EVENT_END:
        if events[k].type == _EVENT_PHONEME:
            _events.append((events[k].sample, events[k].id.string.decode("ascii", "replace")))
        k += 1
    return 0


_keep_callback = _CALLBACK(_on_synth)


def _library():
    global _lib, _rate
    if _lib is None:
        name = ctypes.util.find_library("espeak-ng") or "libespeak-ng.so.1"
        try:
            lib = ctypes.CDLL(name)
        except OSError as error:
            raise RuntimeError(f"espeak-ng's library cannot be loaded ({error})") from None
        _rate = lib.espeak_Initialize(_SYNCHRONOUS, 0, None, _PHONEME_EVENTS)
        if _rate <= 0:
            raise RuntimeError("espeak-ng's library did not start")
        lib.espeak_SetSynthCallback(_keep_callback)
        _lib = lib
    return _lib


def phoneme_durations(text, voice):
    lib = _library()
    if lib.espeak_SetVoiceByName(voice["voice"].encode()) != 0:
        raise RuntimeError(f"espeak-ng has no voice {voice['voice']}")
    lib.espeak_SetParameter(_RATE, voice["rate"], 0)
    lib.espeak_SetParameter(_PITCH, PITCH, 0)
    lib.espeak_SetParameter(_WORDGAP, voice["gap"], 0)
    _events.clear()
    _samples[0] = 0
    data = text.encode()
    lib.espeak_Synth(data, len(data) + 1, 0, 0, 0, _UTF8_AND_PHONEMES, None, None)
    lib.espeak_Synchronize()
    out = []
    for k, (start, name) in enumerate(_events):
        end = _events[k + 1][0] if k + 1 < len(_events) else _samples[0]
        out.append((name, round((end - start) * 1000 / _rate)))
    return out
