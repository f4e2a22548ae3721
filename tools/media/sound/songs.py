"""Songs: reads the note data in media/src/songs/NN.txt (format in docs/media-sound.md),
writes it as a standard MIDI file (by hand, no MIDI library) and renders that with fluidsynth
and the General MIDI soundfont into a 48 kHz mono WAV.

A song has a melody, a bass line and chord symbols, all written out per section; the chord
symbols are played by the accompaniment instrument in one of the patterns of CHORD_PATTERNS,
the drums (optional) repeat one of DRUM_PATTERNS each bar.
"""

import re
import struct
import subprocess
from dataclasses import dataclass, field
from fractions import Fraction
from pathlib import Path

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 48000
# fluidsynth's master gain. Renders are checked to peak below full scale before they are
# normalised, so a song that would clip at this gain fails the build instead.
SYNTH_GAIN = 1.0
PEAK_DB = -1.0
FADE_SECONDS = 0.4  # the end bar's ring fades out over this before the loop starts again
TICKS = 480  # MIDI ticks per quarter note

BAR_QUARTERS = {"4/4": 4, "3/4": 3, "2/4": 2, "6/8": 3}

# Chord patterns: (onset, duration, tone) in quarter notes, tone None for the whole chord or an
# index into the chord's tones (root, third, fifth[, seventh], then the root an octave up).
# Each pattern fits one bar length; None as bar length means "any bar, held for the bar".
CHORD_PATTERNS = {
    "pads": (None, [(0, None, None)]),
    "block": (4, [(0, 2, None), (2, 2, None)]),
    "strum": (4, [(0, 1, None), (1, 0.5, None), (1.5, 1, None), (2.5, 0.5, None), (3, 1, None)]),
    "offbeat": (4, [(0.5, 0.5, None), (1.5, 0.5, None), (2.5, 0.5, None), (3.5, 0.5, None)]),
    "comp": (4, [(1, 0.5, None), (3, 0.5, None)]),
    "arp8": (4, [(i * 0.5, 0.5, t) for i, t in enumerate([0, 1, 2, -1, 2, 1, 2, 1])]),
    "arp3": (3, [(i * 0.5, 0.5, t) for i, t in enumerate([0, 1, 2, -1, 2, 1])]),
    "waltz": (3, [(1, 1, None), (2, 1, None)]),
    "broken68": (3, [(i * 0.5, 0.5, t) for i, t in enumerate([0, 2, -1, 2, 1, 2])]),
    "oompah": (2, [(0.5, 0.5, None), (1.5, 0.5, None)]),
}

# Drum patterns on MIDI channel 10: (onset in quarters, GM percussion key, velocity).
KICK, STICK, SNARE, HAT, PEDAL_HAT, RIDE, TAMBOURINE, SHAKER = 36, 37, 38, 42, 44, 51, 54, 70
HI_BONGO, LO_BONGO, LO_CONGA = 60, 61, 64
DRUM_PATTERNS = {
    "none": (None, []),
    "pop": (4, [(0, KICK, 70), (2, KICK, 62), (1, STICK, 58), (3, STICK, 58)]
            + [(i * 0.5, HAT, 34 + 8 * (i % 2 == 0)) for i in range(8)]),
    "soft": (4, [(0, KICK, 56), (1, STICK, 44), (3, STICK, 44)]
             + [(i, HAT, 32) for i in range(4)]),
    "shaker": (4, [(0, KICK, 54), (2.5, KICK, 44)] + [(i * 0.5, SHAKER, 30 + 14 * (i % 2 == 0))
                                                      for i in range(8)]),
    "swing": (4, [(0, RIDE, 46), (1, RIDE, 52), (1.5, RIDE, 38), (2, RIDE, 46), (3, RIDE, 52),
                  (3.5, RIDE, 38), (1, PEDAL_HAT, 40), (3, PEDAL_HAT, 40), (0, KICK, 40)]),
    "march": (2, [(0, KICK, 62), (1, SNARE, 52), (1.5, SNARE, 36), (1.75, SNARE, 30)]),
    "jig": (3, [(0, KICK, 56), (1.5, TAMBOURINE, 46)] + [(i * 0.5, HAT, 28) for i in range(6)]),
    "waltz": (3, [(0, KICK, 52), (1, HAT, 34), (2, HAT, 34)]),
    "hand": (4, [(0, LO_CONGA, 64), (1, HI_BONGO, 50), (1.5, HI_BONGO, 40), (2, LO_CONGA, 58),
                 (2.5, LO_BONGO, 44), (3, HI_BONGO, 50), (3.5, HI_BONGO, 40)]),
}

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORD_QUALITIES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
                   "maj7": (0, 4, 7, 11), "dim": (0, 3, 6), "sus4": (0, 5, 7), "6": (0, 4, 7, 9)}
PARTS = ("melody", "bass", "chords")
COMMENT = re.compile(r"(^|\s)#.*$")  # '#' at the start or after a blank; F#4 is a note
LINE_PART = {"m": "melody", "b": "bass", "c": "chords"}


@dataclass
class Note:
    start: Fraction  # in quarter notes from the song's beginning
    length: Fraction
    pitch: int       # MIDI key


@dataclass
class Section:
    name: str
    bars: dict = field(default_factory=dict)  # part -> list of bars (each a list of tokens)


@dataclass
class Song:
    path: str
    title: str = ""
    tempo: int = 0
    meter: str = ""
    key: str = ""
    swing: Fraction = Fraction(1, 2)
    programs: dict = field(default_factory=dict)  # part -> GM program 1 ... 128
    chord_pattern: str = ""
    drums: str = "none"
    sections: dict = field(default_factory=dict)
    form: list = field(default_factory=list)

    @property
    def bar(self):
        return Fraction(BAR_QUARTERS[self.meter])


def read_titles(path):
    """{number: title} from media/src/songs.txt ('N Title' lines, # comments)."""
    titles = {}
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        m = re.fullmatch(r"(\d+)\s+(.+)", line)
        if not m:
            raise ValueError(f"{path}:{number}: expected 'N Title'")
        titles[int(m.group(1))] = m.group(2).strip()
    return titles


def pitch_of(name):
    """'C4' is MIDI 60, 'F#3' 54, 'Bb2' 46; None for a name that is not a note."""
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", name)
    if not m:
        return None
    shift = {"": 0, "#": 1, "b": -1}[m.group(2)]
    pitch = 12 * (int(m.group(3)) + 1) + NOTE_NAMES[m.group(1)] + shift
    return pitch if 0 <= pitch <= 127 else None


def chord_tones(symbol):
    """The chord's keys in close position from F3 up (root first), or None if not a chord."""
    m = re.fullmatch(r"([A-G])([#b]?)(.*)", symbol)
    if not m or m.group(3) not in CHORD_QUALITIES:
        return None
    root = (NOTE_NAMES[m.group(1)] + {"": 0, "#": 1, "b": -1}[m.group(2)]) % 12
    base = 53 + (root - 53) % 12  # the first key at or above F3 with the root's pitch class
    return [base + step for step in CHORD_QUALITIES[m.group(3)]]


def duration_of(text):
    try:
        value = Fraction(text)
    except (ValueError, ZeroDivisionError):
        return None
    return value if value > 0 else None


def parse_bars(text, where, bar):
    """Splits '| t t | t |' into bars of (name, duration) tokens and checks each bar's sum."""
    bars = []
    for chunk in text.strip().strip("|").split("|"):
        tokens = []
        for token in chunk.split():
            name, sep, dur = token.partition(":")
            length = duration_of(dur) if sep else bar
            if length is None:
                raise ValueError(f"{where}: '{token}' has no valid duration")
            tokens.append((name, length))
        total = sum(length for _, length in tokens)
        if total != bar:
            raise ValueError(f"{where}: bar {len(bars) + 1} lasts {float(total):g} quarters, "
                             f"the meter needs {bar}")
        bars.append(tokens)
    return bars


def read_song(path):
    """Parses one note data file; raises ValueError naming the file and line of any fault."""
    song = Song(path=str(path))
    section = None
    try:
        lines = Path(path).read_text(encoding="utf-8").splitlines()
    except OSError as error:
        raise ValueError(f"{path}: cannot read ({error.strerror})") from None
    for number, raw in enumerate(lines, 1):
        where = f"{path}:{number}"
        line = COMMENT.sub("", raw).strip()
        if not line:
            continue
        word, _, rest = line.partition(" ")
        rest = rest.strip()
        if word.endswith(":"):
            key = word[:-1]
            if key == "title":
                song.title = rest
            elif key == "tempo":
                if not rest.isdigit() or not 40 <= int(rest) <= 240:
                    raise ValueError(f"{where}: tempo must be 40 ... 240 quarter notes a minute")
                song.tempo = int(rest)
            elif key == "meter":
                if rest not in BAR_QUARTERS:
                    raise ValueError(f"{where}: meter must be one of {', '.join(BAR_QUARTERS)}")
                song.meter = rest
            elif key == "key":
                song.key = rest
            elif key == "swing":
                value = duration_of(rest)
                if value is None or not Fraction(1, 2) <= value < 1:
                    raise ValueError(f"{where}: swing must be 0.5 (straight) ... below 1")
                song.swing = value
            elif key in PARTS:
                fields = rest.split()
                if not fields or not fields[0].isdigit() or not 1 <= int(fields[0]) <= 128:
                    raise ValueError(f"{where}: {key} needs a GM program number 1 ... 128")
                song.programs[key] = int(fields[0])
                if key == "chords":
                    if len(fields) < 2 or fields[-1] not in CHORD_PATTERNS:
                        raise ValueError(f"{where}: chords needs a pattern, one of "
                                         f"{', '.join(CHORD_PATTERNS)}")
                    song.chord_pattern = fields[-1]
            elif key == "drums":
                if rest not in DRUM_PATTERNS:
                    raise ValueError(f"{where}: drums must be one of {', '.join(DRUM_PATTERNS)}")
                song.drums = rest
            elif key == "form":
                song.form = rest.split()
            else:
                raise ValueError(f"{where}: unknown field '{key}'")
        elif word == "section":
            if not rest or rest in song.sections:
                raise ValueError(f"{where}: section needs a new name")
            section = song.sections[rest] = Section(rest)
        elif word in LINE_PART:
            if section is None:
                raise ValueError(f"{where}: a part line before the first section")
            if not song.meter:
                raise ValueError(f"{where}: the meter must come before the sections")
            part = LINE_PART[word]
            bars = parse_bars(rest, where, song.bar)
            check = {"melody": pitch_of, "bass": pitch_of, "chords": chord_tones}[part]
            for tokens in bars:
                for name, _ in tokens:
                    if name != "r" and check(name) is None:
                        raise ValueError(f"{where}: '{name}' is not a "
                                         f"{'chord' if part == 'chords' else 'note'}")
            section.bars.setdefault(part, []).extend(bars)
        else:
            raise ValueError(f"{where}: expected 'field: value', 'section NAME' or a part line "
                             "(m, b, c)")
    finish_checks(song)
    return song


def finish_checks(song):
    path = song.path
    for key in ("title", "tempo", "meter"):
        if not getattr(song, key):
            raise ValueError(f"{path}: '{key}:' is missing")
    for part in PARTS:
        if part not in song.programs:
            raise ValueError(f"{path}: '{part}:' is missing")
    pattern_bar = CHORD_PATTERNS[song.chord_pattern][0]
    if pattern_bar not in (None, BAR_QUARTERS[song.meter]):
        raise ValueError(f"{path}: chord pattern {song.chord_pattern} does not fit {song.meter}")
    drum_bar = DRUM_PATTERNS[song.drums][0]
    if drum_bar not in (None, BAR_QUARTERS[song.meter]):
        raise ValueError(f"{path}: drum pattern {song.drums} does not fit {song.meter}")
    if not song.form:
        raise ValueError(f"{path}: 'form:' is missing")
    for name in song.form:
        if name not in song.sections:
            raise ValueError(f"{path}: form names section '{name}', which is not defined")
    for section in song.sections.values():
        counts = {part: len(section.bars.get(part, [])) for part in PARTS}
        if len(set(counts.values())) != 1 or counts["melody"] == 0:
            raise ValueError(f"{path}: section {section.name} has bars per part {counts}; "
                             "all parts need the same number")


def notes_of(song):
    """{part: [Note]} with the form played out; drums included as a part of its own."""
    out = {part: [] for part in PARTS + ("drums",)}
    bar_start = Fraction(0)
    for name in song.form:
        section = song.sections[name]
        for index in range(len(section.bars["melody"])):
            for part in PARTS:
                t = bar_start
                for token, length in section.bars[part][index]:
                    if token != "r":
                        if part == "chords":
                            out[part] += chord_notes(song, token, t, length)
                        else:
                            out[part].append(Note(t, length, pitch_of(token)))
                    t += length
            _, hits = DRUM_PATTERNS[song.drums]
            out["drums"] += [Note(bar_start + Fraction(onset), Fraction(1, 4), key)
                             for onset, key, _ in hits]
            bar_start += song.bar
    return out


def chord_notes(song, symbol, start, length):
    """The accompaniment's notes for one chord symbol held from `start` for `length`."""
    tones = chord_tones(symbol)
    tones = tones + [tones[0] + 12]
    _, pattern = CHORD_PATTERNS[song.chord_pattern]
    notes = []
    for onset, dur, tone in pattern:
        onset = Fraction(onset)
        if onset >= length:
            continue
        dur = length if dur is None else min(Fraction(dur), length - onset)
        keys = tones[:-1] if tone is None else [tones[tone]]
        notes += [Note(start + onset, dur, key) for key in keys]
    return notes


# Per part: MIDI channel, velocity, channel volume, reverb send, share of the written length
# actually sounded (a small gap keeps repeated notes apart).
MIX = {
    "melody": (0, 100, 112, 40, Fraction(9, 10)),
    "chords": (1, 62, 80, 48, Fraction(19, 20)),
    "bass": (2, 84, 100, 24, Fraction(9, 10)),
    "drums": (9, None, 84, 30, Fraction(1)),
}


def swung(song, t):
    """Moves off-beat eighths later: within each quarter, 0 ... 1/2 maps to 0 ... swing."""
    if song.swing == Fraction(1, 2):
        return t
    whole = t.numerator // t.denominator
    frac = t - whole
    if frac <= Fraction(1, 2):
        return whole + frac * 2 * song.swing
    return whole + song.swing + (frac - Fraction(1, 2)) * 2 * (1 - song.swing)


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """A track chunk from (tick, order, bytes) events; ties at a tick keep note-offs first."""
    data, now = bytearray(), 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += var_len(tick - now) + message
        now = tick
    data += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def midi_bytes(song):
    """A format 1 standard MIDI file: a tempo track, then one track per part."""
    numerator, denominator = map(int, song.meter.split("/"))
    conductor = [
        (0, 0, b"\xff\x51\x03" + (60_000_000 // song.tempo).to_bytes(3, "big")),
        (0, 0, b"\xff\x58\x04" + bytes([numerator, denominator.bit_length() - 1, 24, 8])),
    ]
    chunks = [track(conductor)]
    notes = notes_of(song)
    _, hits = DRUM_PATTERNS[song.drums]
    drum_velocity = {}
    for onset, key, velocity in hits:
        drum_velocity[(Fraction(onset), key)] = velocity
    for part, (channel, velocity, volume, reverb, gate) in MIX.items():
        if not notes[part]:
            continue
        events = [(0, 0, bytes([0xB0 | channel, 7, volume])),
                  (0, 0, bytes([0xB0 | channel, 91, reverb])),
                  (0, 0, bytes([0xB0 | channel, 93, 0]))]
        if part != "drums":
            events.append((0, 1, bytes([0xC0 | channel, song.programs[part] - 1])))
        for note in notes[part]:
            on = swung(song, note.start)
            off = swung(song, note.start + note.length * gate)
            if part == "drums":
                v = drum_velocity[(note.start % song.bar, note.pitch)]
            else:
                # A little weight on each bar's first beat so the meter can be heard.
                v = min(127, velocity + (8 if note.start % song.bar == 0 else 0))
            events.append((round(on * TICKS), 3, bytes([0x90 | channel, note.pitch, v])))
            events.append((round(off * TICKS), 2, bytes([0x80 | channel, note.pitch, 0])))
        chunks.append(track(events))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TICKS)
    return header + b"".join(chunks)


def run(cmd):
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed: {done.stderr.strip() or done.returncode}")
    return done.stdout + done.stderr


def peak(wav):
    """Largest absolute sample of a WAV, 1.0 being full scale (sox stat)."""
    report = run(["sox", "-R", str(wav), "-n", "stat"])
    values = re.findall(r"(Maximum|Minimum) amplitude:\s+(-?[\d.]+)", report)
    return max(abs(float(v)) for _, v in values)


def length_samples(song):
    """The recording's length: the form's whole bars at the song's tempo, to the nearest sample,
    so that a looped song keeps its beat across the seam."""
    bars = sum(len(song.sections[name].bars["melody"]) for name in song.form)
    return round(bars * song.bar * 60 * RATE / song.tempo)


def render(song, out_wav, work_dir):
    """MIDI -> fluidsynth (float, so nothing clips inside) -> mono, cut at the last bar line,
    normalised. Returns the render's peak before normalising (1.0 = full scale)."""
    work_dir = Path(work_dir)
    midi = work_dir / "song.mid"
    midi.write_bytes(midi_bytes(song))
    raw = work_dir / "synth.wav"
    run(["fluidsynth", "-n", "-i", "-q", "-R", "1", "-C", "0", "-r", str(RATE),
         "-g", str(SYNTH_GAIN), "-O", "float", "-T", "wav", "-F", str(raw), SOUNDFONT, str(midi)])
    mono = work_dir / "mono.wav"
    run(["sox", "-R", "-D", str(raw), "-e", "floating-point", "-b", "32", str(mono),
         "remix", "1,2"])
    level = peak(mono)
    if level >= 1.0:
        raise RuntimeError(f"{song.path}: the render peaks at {level:.3f} of full scale at "
                           f"gain {SYNTH_GAIN}; it would clip")
    # The song plays looped: it starts on the first downbeat (sample 0, nothing trimmed) and
    # ends on the last bar line, the reverb's tail beyond it cut off and the end bar's ring
    # faded to nothing over its last FADE_SECONDS, so the seam joins two near-silent samples
    # and the next bar comes on the beat.
    run(["sox", "-R", "-D", str(mono), "-b", "16", str(out_wav),
         "trim", "0", f"{length_samples(song)}s",
         "fade", "t", "0", "-0", str(FADE_SECONDS), "gain", "-n", str(PEAK_DB)])
    return level
