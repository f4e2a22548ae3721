#!/usr/bin/python3
"""Authoring aid that wrote the first version of the note data in media/src/songs/NN.txt.

The note data is the source of the recordings and may be edited by hand; this generator is
kept so the melodies can be re-drafted with other parameters. It never runs as part of the
build. Per song it takes the hand-written settings of SONGS (tempo, meter, key, mode,
instruments, accompaniment, drums, rhythm family, two hand-written motifs and a seed) and
writes every section out note by note:

  - an eight-bar section is two four-bar phrases: motif, free bar, motif moved along the
    harmony, half cadence; motif, two free bars, full cadence on the tonic;
  - free bars take a rhythm of the song's rhythm family, chord tones on strong beats and
    steps of the scale in between, following an arch over each phrase;
  - the bass plays roots and fifths in the song's bass style.

  tools/media/sound/compose.py            print what would be written
  tools/media/sound/compose.py --write    (re)write media/src/songs/NN.txt
"""

import random
import sys
from fractions import Fraction as F
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import songs  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]

MODES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
}
TONICS = {"C": 0, "Db": 1, "D": 2, "Eb": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "Ab": 8, "A": 9,
          "Bb": 10, "B": 11}
FLAT_KEYS = {"F", "Bb", "Eb", "Ab", "Db"}

# Bar rhythms (quarter-note lengths) of each rhythm family; the cadences end on long notes.
RHYTHMS = {
    "straight": {"free": [[1, 1, 1, 1], [0.5, 0.5, 1, 1, 1], [1, 0.5, 0.5, 1, 1],
                          [0.5, 0.5, 0.5, 0.5, 1, 1], [1, 1, 0.5, 0.5, 1]],
                 "half": [[1, 1, 2], [2, 2]], "full": [[1, 1, 2], [2, 2], [4]]},
    "dotted": {"free": [[1.5, 0.5, 1.5, 0.5], [1.5, 0.5, 1, 1], [1, 1, 1.5, 0.5],
                        [0.75, 0.25, 0.75, 0.25, 1, 1]],
               "half": [[1.5, 0.5, 2]], "full": [[1.5, 0.5, 2], [4]]},
    "syncopated": {"free": [[0.5, 1, 0.5, 1, 1], [1, 0.5, 1, 0.5, 1], [0.5, 0.5, 0.5, 1, 0.5, 1],
                            [1.5, 1.5, 1]],
                   "half": [[0.5, 1, 0.5, 2], [1.5, 2.5]], "full": [[0.5, 1, 2.5], [4]]},
    "running": {"free": [[0.5] * 8, [0.5, 0.5, 1, 0.5, 0.5, 1], [1, 0.5, 0.5, 0.5, 0.5, 1],
                         [0.5, 0.5, 0.5, 0.5, 2]],
                "half": [[0.5, 0.5, 1, 2]], "full": [[0.5, 0.5, 1, 2], [1, 3]]},
    "gentle": {"free": [[2, 1, 1], [1, 1, 2], [3, 1], [1.5, 0.5, 2]],
               "half": [[2, 2], [4]], "full": [[4]]},
    "waltz": {"free": [[1, 1, 1], [2, 1], [1, 0.5, 0.5, 1], [1.5, 0.5, 1]],
              "half": [[2, 1], [3]], "full": [[3]]},
    "lullaby": {"free": [[2, 1], [1, 1, 1], [3], [1.5, 0.5, 1]],
                "half": [[3]], "full": [[3]]},
    "lilt": {"free": [[1, 0.5, 1, 0.5], [0.5] * 6, [1.5, 1, 0.5], [1, 0.5, 1.5]],
             "half": [[1, 0.5, 1.5], [3]], "full": [[3]]},
    "march": {"free": [[0.5, 0.5, 1], [0.75, 0.25, 0.5, 0.5], [1, 1], [0.5, 0.5, 0.5, 0.5]],
              "half": [[1, 1], [2]], "full": [[2]]},
}

# Degrees (0 = tonic) of the chords of an eight-bar section, one per bar; a tuple splits the
# bar in halves. Lowercase-free on purpose: the chord's quality comes from the mode.
PROGRESSIONS = {
    "A1": [0, 3, 0, 4, 0, 3, (1, 4), 0],
    "A2": [0, 5, 3, 4, 0, 5, (3, 4), 0],
    "A3": [0, 0, 3, 4, 5, 3, (1, 4), 0],
    "A4": [0, 4, 5, 4, 3, 0, (1, 4), 0],
    "B1": [3, 3, 0, 0, 1, 1, 4, 4],
    "B2": [5, 3, 0, 4, 5, 3, 1, 4],
    "B3": [3, 4, 2, 5, 1, 4, 0, 4],
    "m1": [0, 3, 6, 2, 5, 3, (3, 4), 0],   # minor-family modes
    "m2": [0, 6, 5, 4, 0, 3, (3, 4), 0],
    "mB": [5, 6, 2, 5, 3, 6, 4, 4],
}

# The songs. Programs are General MIDI numbers 1 ... 128. Motifs are hand-written: (scale
# steps from the phrase's first note, length in quarters), filling exactly one bar.
SONGS = {
    1: dict(tempo=132, meter="4/4", key="G", mode="major", melody=(14, "xylophone"),
            chords=(25, "nylon guitar", "strum"), bass=(33, "acoustic bass"), bass_style="root5",
            drums="pop", rhythm="straight", prog=("A1", "B1"), seed=101,
            motif_a=[(0, 0.5), (1, 0.5), (2, 1), (4, 1), (2, 1)],
            motif_b=[(4, 1), (3, 0.5), (2, 0.5), (1, 1), (2, 1)]),
    2: dict(tempo=100, meter="3/4", key="D", mode="major", melody=(9, "celesta"),
            chords=(47, "harp", "arp3"), bass=(36, "fretless bass"), bass_style="waltz",
            drums="none", rhythm="waltz", prog=("A2", "B2"), seed=202,
            motif_a=[(0, 1), (4, 1), (3, 0.5), (2, 0.5)],
            motif_b=[(2, 2), (0, 1)]),
    3: dict(tempo=112, meter="4/4", key="F", mode="major", melody=(74, "flute"),
            chords=(1, "piano", "block"), bass=(33, "acoustic bass"), bass_style="root5",
            drums="shaker", rhythm="dotted", prog=("A3", "B1"), seed=303,
            motif_a=[(0, 1.5), (1, 0.5), (2, 1), (0, 1)],
            motif_b=[(3, 1.5), (2, 0.5), (1, 1.5), (0, 0.5)]),
    4: dict(tempo=88, meter="4/4", key="Bb", mode="major", melody=(72, "clarinet"),
            chords=(49, "strings", "pads"), bass=(33, "acoustic bass"), bass_style="pedal",
            drums="none", rhythm="gentle", prog=("A2", "B3"), seed=404,
            motif_a=[(0, 2), (2, 1), (1, 1)],
            motif_b=[(4, 1), (2, 1), (3, 2)]),
    5: dict(tempo=118, meter="4/4", key="C", mode="major", melody=(22, "accordion"),
            chords=(25, "nylon guitar", "offbeat"), bass=(34, "finger bass"), bass_style="walk",
            drums="shaker", rhythm="running", prog=("A1", "B1"), seed=505,
            motif_a=[(0, 0.5), (2, 0.5), (4, 1), (5, 0.5), (4, 0.5), (2, 1)],
            motif_b=[(5, 0.75), (4, 0.25), (2, 0.5), (0, 0.5), (1, 1), (2, 1)]),
    6: dict(tempo=96, meter="6/8", key="A", mode="major", melody=(12, "vibraphone"),
            chords=(25, "nylon guitar", "broken68"), bass=(33, "acoustic bass"),
            bass_style="lilt", drums="none", rhythm="lilt", prog=("A4", "B2"), seed=606,
            motif_a=[(0, 1), (1, 0.5), (2, 1), (4, 0.5)],
            motif_b=[(5, 1.5), (4, 1), (2, 0.5)]),
    7: dict(tempo=116, meter="3/4", key="F", mode="major", melody=(115, "steel drums"),
            chords=(46, "pizzicato strings", "waltz"), bass=(33, "acoustic bass"),
            bass_style="waltz", drums="waltz", rhythm="waltz", prog=("A1", "B3"), seed=707,
            motif_a=[(0, 0.5), (2, 0.5), (4, 1), (5, 1)],
            motif_b=[(4, 1), (2, 1), (-1, 1)]),
    8: dict(tempo=116, meter="4/4", key="Eb", mode="major", melody=(80, "ocarina"),
            chords=(5, "electric piano", "offbeat"), bass=(34, "finger bass"),
            bass_style="walk", drums="soft", rhythm="syncopated", prog=("A2", "B2"), seed=808,
            motif_a=[(0, 0.5), (2, 1), (1, 0.5), (0, 1), (4, 1)],
            motif_b=[(2, 1.5), (3, 1.5), (4, 1)]),
    9: dict(tempo=124, meter="4/4", key="D", mode="major", melody=(75, "recorder"),
            chords=(21, "reed organ", "block"), bass=(33, "acoustic bass"), bass_style="root5",
            drums="soft", rhythm="straight", prog=("A3", "B3"), seed=909,
            motif_a=[(0, 1), (0, 0.5), (1, 0.5), (2, 1), (3, 1)],
            motif_b=[(4, 1), (4, 1), (3, 0.5), (2, 0.5), (1, 1)]),
    10: dict(tempo=90, meter="3/4", key="A", mode="minor", melody=(109, "kalimba"),
             chords=(47, "harp", "arp3"), bass=(36, "fretless bass"), bass_style="waltz",
             drums="none", rhythm="lullaby", prog=("m1", "mB"), seed=1010,
             motif_a=[(0, 1), (2, 1), (4, 1)],
             motif_b=[(4, 2), (3, 1)]),
    11: dict(tempo=138, meter="4/4", key="A", mode="major", melody=(106, "banjo"),
             chords=(26, "steel guitar", "strum"), bass=(34, "finger bass"), bass_style="octave",
             drums="pop", rhythm="running", prog=("A4", "B1"), seed=1111,
             motif_a=[(0, 0.5), (2, 0.5), (1, 0.5), (3, 0.5), (2, 1), (0, 1)],
             motif_b=[(4, 0.5), (3, 0.5), (2, 0.5), (3, 0.5), (4, 2)]),
    12: dict(tempo=104, meter="4/4", key="E", mode="dorian", melody=(13, "marimba"),
             chords=(5, "electric piano", "arp8"), bass=(33, "acoustic bass"),
             bass_style="root5", drums="shaker", rhythm="syncopated", prog=("m2", "mB"),
             seed=1212,
             motif_a=[(0, 0.5), (2, 1), (4, 0.5), (3, 1), (2, 1)],
             motif_b=[(4, 1.5), (5, 1.5), (4, 1)]),
    13: dict(tempo=92, meter="6/8", key="D", mode="dorian", melody=(76, "pan flute"),
             chords=(25, "nylon guitar", "broken68"), bass=(36, "fretless bass"),
             bass_style="lilt", drums="none", rhythm="lilt", prog=("m1", "mB"), seed=1313,
             motif_a=[(0, 1.5), (2, 1), (1, 0.5)],
             motif_b=[(4, 1), (3, 0.5), (2, 1), (1, 0.5)]),
    14: dict(tempo=144, meter="2/4", key="Bb", mode="major", melody=(57, "trumpet"),
             chords=(1, "piano", "oompah"), bass=(59, "tuba"), bass_style="march",
             drums="march", rhythm="march", prog=("A4", "B3"), seed=1414,
             motif_a=[(0, 0.75), (0, 0.25), (2, 0.5), (4, 0.5)],
             motif_b=[(4, 1), (5, 0.5), (4, 0.5)]),
    15: dict(tempo=120, meter="4/4", key="C", mode="major", melody=(23, "harmonica"),
             chords=(1, "piano", "comp"), bass=(33, "acoustic bass"), bass_style="walk",
             drums="swing", rhythm="straight", swing=F(2, 3), prog=("A2", "B1"), seed=1515,
             motif_a=[(0, 0.5), (1, 0.5), (2, 0.5), (4, 0.5), (2, 2)],
             motif_b=[(5, 1), (4, 0.5), (2, 0.5), (4, 2)]),
    16: dict(tempo=132, meter="6/8", key="G", mode="major", melody=(73, "piccolo"),
             chords=(7, "harpsichord", "broken68"), bass=(33, "acoustic bass"),
             bass_style="lilt", drums="jig", rhythm="lilt", prog=("A1", "B2"), seed=1616,
             motif_a=[(0, 0.5), (1, 0.5), (2, 0.5), (4, 1), (2, 0.5)],
             motif_b=[(6, 1), (5, 0.5), (4, 1), (2, 0.5)]),
    17: dict(tempo=108, meter="4/4", key="E", mode="major", melody=(10, "glockenspiel"),
             chords=(49, "strings", "pads"), bass=(33, "acoustic bass"), bass_style="root5",
             drums="soft", rhythm="dotted", prog=("A3", "B2"), seed=1717,
             motif_a=[(0, 1.5), (2, 0.5), (4, 1.5), (3, 0.5)],
             motif_b=[(2, 1), (3, 1), (4, 1.5), (2, 0.5)]),
    18: dict(tempo=100, meter="4/4", key="D", mode="minor", melody=(69, "oboe"),
             chords=(16, "dulcimer", "arp8"), bass=(36, "fretless bass"), bass_style="root5",
             drums="hand", rhythm="dotted", prog=("m2", "mB"), seed=1818,
             motif_a=[(0, 1), (1, 0.5), (2, 0.5), (4, 1.5), (3, 0.5)],
             motif_b=[(5, 1.5), (4, 0.5), (2, 1), (1, 1)]),
    19: dict(tempo=78, meter="3/4", key="F", mode="major", melody=(11, "music box"),
             chords=(47, "harp", "arp3"), bass=(43, "cello"), bass_style="waltz",
             drums="none", rhythm="lullaby", prog=("A2", "B3"), seed=1919,
             motif_a=[(0, 2), (2, 1)],
             motif_b=[(4, 1.5), (3, 0.5), (2, 1)]),
}

TARGET_SECONDS = (62, 80)


class Writer:
    """Key-aware helpers: scale pitches, chord symbols and note names for one song."""

    def __init__(self, spec):
        self.spec = spec
        self.tonic_pc = TONICS[spec["key"]]
        self.scale = MODES[spec["mode"]]
        self.flats = spec["key"] in FLAT_KEYS or spec["mode"] != "major" and spec["key"] in (
            "D", "G", "C")
        self.minor_family = spec["mode"] in ("minor", "dorian")

    def name(self, pitch):
        sharp = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
        flat = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]
        return (flat if self.flats else sharp)[pitch % 12] + str(pitch // 12 - 1)

    def chord(self, degree):
        """(symbol, pitch classes) of the triad on a scale degree; in the minor family the
        fifth degree's chord is major so that cadences close."""
        pcs = [(self.tonic_pc + self.scale[(degree + k) % 7]) % 12 for k in (0, 2, 4)]
        if self.minor_family and degree == 4:
            pcs[1] = (pcs[0] + 4) % 12
        third = (pcs[1] - pcs[0]) % 12
        fifth = (pcs[2] - pcs[0]) % 12
        quality = "dim" if fifth == 6 else ("m" if third == 3 else "")
        if degree == 4 and quality == "":
            quality = "7"
            pcs.append((pcs[0] + 10) % 12)
        root = self.name(pcs[0] + 12)[:-1]
        return root + quality, pcs

    def scale_pitches(self, lo, hi, chord_pcs):
        """Scale keys in lo ... hi, with chord tones outside the scale replacing the scale
        note a semitone away (the raised leading tone over V in minor)."""
        pcs = {(self.tonic_pc + s) % 12 for s in self.scale}
        for pc in chord_pcs:
            if pc not in pcs:
                pcs.discard((pc - 1) % 12)
                pcs.add(pc)
        return [p for p in range(lo, hi + 1) if p % 12 in pcs]


def melody_range(w):
    tonic = 60 + (w.tonic_pc - 60) % 12  # tonic at or above C4
    if tonic > 69:
        tonic -= 12
    return tonic, tonic - 3, tonic + 17


def nearest(pitches, target):
    return min(pitches, key=lambda p: (abs(p - target), p))


def strong(onset, meter):
    unit = {"4/4": 2, "3/4": 3, "2/4": 1, "6/8": F(3, 2)}[meter]
    return onset % unit == 0


class Composer:
    def __init__(self, number):
        self.spec = SONGS[number]
        self.number = number
        self.w = Writer(self.spec)
        self.rng = random.Random(self.spec["seed"])
        self.tonic, self.lo, self.hi = melody_range(self.w)
        self.bar = F(songs.BAR_QUARTERS[self.spec["meter"]])

    def chords_of(self, prog_name):
        bars = []
        for item in PROGRESSIONS[prog_name]:
            degrees = item if isinstance(item, tuple) else (item,)
            bars.append([self.w.chord(d) for d in degrees])
        return bars

    def rhythm(self, kind):
        return [F(x) for x in self.rng.choice(RHYTHMS[self.spec["rhythm"]][kind])]

    def chord_at(self, bar_chords, onset):
        index = int(onset // (self.bar / len(bar_chords)))
        return bar_chords[min(index, len(bar_chords) - 1)][1]

    def free_bar(self, bar_chords, prev, target, kind="free"):
        lengths = self.rhythm(kind)
        notes, t = [], F(0)
        for i, length in enumerate(lengths):
            pcs = self.chord_at(bar_chords, t)
            scale = self.w.scale_pitches(self.lo, self.hi, pcs)
            last = i == len(lengths) - 1
            if last and kind != "free":
                # Phrase ends rest on a chord tone: the tonic where the harmony has it and
                # the phrase closes, otherwise the chord tone nearest the melody.
                tones = [p for p in scale if p % 12 in pcs]
                if kind == "full" and self.w.tonic_pc in pcs:
                    tones = [p for p in tones if p % 12 == self.w.tonic_pc]
                pitch = nearest(tones, prev)
            elif strong(t, self.spec["meter"]) or i == 0:
                tones = sorted((p for p in scale if p % 12 in pcs),
                               key=lambda p: abs(p - (prev + target) / 2))
                pitch = self.rng.choice(tones[:2])
            else:
                idx = scale.index(nearest(scale, prev))
                step = 1 if target > prev else -1
                if self.rng.random() < 0.25:
                    step = -step
                if self.rng.random() < 0.15:
                    step *= 2
                pitch = scale[max(0, min(len(scale) - 1, idx + step))]
            notes.append((pitch, length))
            prev = pitch
            t += length
        return notes

    def motif_bar(self, motif, bar_chords, anchor):
        """The motif from the chord tone nearest the anchor, moved along the scale."""
        pcs = bar_chords[0][1]
        scale = self.w.scale_pitches(self.lo - 12, self.hi + 12, pcs)
        start = nearest([p for p in scale if p % 12 in pcs], anchor)
        base = scale.index(start)
        out, t = [], F(0)
        for step, length in motif:
            pitch = scale[base + step]
            if strong(t, self.spec["meter"]) and pitch % 12 not in self.chord_at(bar_chords, t):
                # A strong beat off the harmony: the nearest chord tone a scale step away.
                i = scale.index(pitch)
                pitch = next((scale[j] for j in (i - 1, i + 1)
                              if scale[j] % 12 in self.chord_at(bar_chords, t)), pitch)
            out.append((pitch, F(length)))
            t += F(length)
        return out

    def section(self, motif, prog_name, lift):
        """One eight-bar section: (melody, chords) per bar."""
        chords = self.chords_of(prog_name)
        center = self.tonic + 4 + lift
        arch = [0, 3, 5, 1]
        melody, prev = [], center
        for phrase in range(2):
            for k in range(4):
                i = phrase * 4 + k
                target = center + arch[k]
                if k == 0 or (k == 2 and phrase == 0):
                    anchor = center if k == 0 else center + 2
                    bar = self.motif_bar(motif, chords[i], anchor)
                elif k == 3:
                    bar = self.free_bar(chords[i], prev, center, "half" if phrase == 0
                                        else "full")
                else:
                    bar = self.free_bar(chords[i], prev, target)
                melody.append(bar)
                prev = bar[-1][0]
        return melody, chords

    def bass_bar(self, bar_chords):
        style = self.spec["bass_style"]
        out = []
        share = self.bar / len(bar_chords)
        for symbol, pcs in bar_chords:
            root = 40 + (pcs[0] - 40) % 12  # E2 ... D#3, the bass's comfortable octave
            fifth = root + 7
            third = root + (pcs[1] - pcs[0]) % 12
            if share < self.bar or style == "pedal":
                out.append((root, share))
            elif style == "root5":
                out += [(root, F(3, 2)), (root, F(1, 2)), (fifth, F(2))]
            elif style == "walk":
                out += [(root, F(1)), (third, F(1)), (fifth, F(1)), (root + 12 - 1, F(1))]
            elif style == "octave":
                out += [(root, F(1, 2)), (root + 12, F(1, 2))] * 4
            elif style == "march":
                out += [(root, F(1)), (fifth - 12, F(1))]  # the fifth below, as a tuba does
            elif style == "waltz":
                out += [(root, F(2)), (fifth, F(1))]
            elif style == "lilt":
                out += [(root, F(3, 2)), (fifth, F(3, 2))]
            else:
                raise ValueError(f"song {self.number}: unknown bass style {style}")
        return out

    def song(self):
        spec = self.spec
        sections = {}
        prog_a, prog_b = spec["prog"]
        sections["A"] = self.section(spec["motif_a"], prog_a, 0)
        sections["B"] = self.section(spec["motif_b"], prog_b, 3)
        tonic_chord = [self.w.chord(0)]
        dominant = [self.w.chord(4)]
        sections["intro"] = ([[(None, self.bar)]] * 2, [tonic_chord, dominant])
        end_note = nearest([p for p in range(self.lo, self.hi) if p % 12 == self.w.tonic_pc],
                           self.tonic)
        sections["end"] = ([[(end_note, self.bar)], [(None, self.bar)]],
                           [tonic_chord, tonic_chord])
        form = self.form(sections)
        return sections, form

    def form(self, sections):
        seconds_per_bar = float(self.bar * 60 / self.spec["tempo"])
        middles = ["A B A", "A A B A", "A B A B A", "A A B A B A", "A A B A A B A",
                   "A A B B A A B A", "A A B A A B A B A", "A A B A B A A B A A"]
        plans = [["intro", *middle.split(), "end"] for middle in middles]
        for plan in plans:
            bars = sum(len(sections[name][0]) for name in plan)
            if TARGET_SECONDS[0] <= bars * seconds_per_bar <= TARGET_SECONDS[1]:
                return plan
        raise ValueError(f"song {self.number}: no form lasts {TARGET_SECONDS} seconds")

    def text(self, title):
        spec = self.spec
        sections, form = self.song()
        w = self.w
        out = [f"# Song {self.number}. Note data: see docs/media-sound.md for the format.",
               f"title: {title}",
               f"tempo: {spec['tempo']}",
               f"meter: {spec['meter']}",
               f"key: {spec['key']} {spec['mode']}"]
        if spec.get("swing"):
            out.append(f"swing: {spec['swing']}")
        out += [f"melody: {spec['melody'][0]}  # {spec['melody'][1]}",
                f"chords: {spec['chords'][0]} {spec['chords'][2]}  # {spec['chords'][1]}",
                f"bass: {spec['bass'][0]}  # {spec['bass'][1]}",
                f"drums: {spec['drums']}",
                f"form: {' '.join(form)}"]

        def tokens(bar, naming):
            return " ".join(("r" if p is None else naming(p)) + ":" + length_text(d)
                            for p, d in bar)

        for name in ("intro", "A", "B", "end"):
            melody, chords = sections[name]
            out += ["", f"section {name}"]
            for start in range(0, len(melody), 4):
                group = range(start, min(start + 4, len(melody)))
                out.append("m | " + " | ".join(tokens(melody[i], w.name) for i in group) + " |")
                out.append("c | " + " | ".join(
                    " ".join(s if len(chords[i]) == 1 else f"{s}:{length_text(self.bar / 2)}"
                             for s, _ in chords[i]) for i in group) + " |")
                out.append("b | " + " | ".join(tokens(self.bass_bar(chords[i]), w.name)
                                               for i in group) + " |")
        return "\n".join(out) + "\n"


def length_text(value):
    value = F(value)
    return str(value.numerator) if value.denominator == 1 else str(float(value))


def main():
    titles = songs.read_titles(ROOT / "media" / "src" / "songs.txt")
    write = "--write" in sys.argv[1:]
    folder = ROOT / "media" / "src" / "songs"
    for number in sorted(SONGS):
        text = Composer(number).text(titles[number])
        if write:
            folder.mkdir(parents=True, exist_ok=True)
            (folder / f"{number:02d}.txt").write_text(text, encoding="utf-8")
        else:
            print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
