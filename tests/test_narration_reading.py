#!/usr/bin/python3
"""What the narrations say, checked word by word against how a teacher recites each prayer.

READINGS below is written by hand from the rules of careful recitation (docs/media-sound.md,
"Reading the Arabic"), never copied from the pipeline. It is compared with the phonemes the
narration pipeline (tools/media/sound/narration.py) hands the Arabic voice: the [[...]] input
as it stands, or, for plain text, the voice's own reading of it (espeak-ng -x). The Indonesian
parts must be read by the Indonesian voice's own rules throughout: no word switched to another
language's.

The transliteration of READINGS:
  b t th j ḥ kh d dh r z s sh ṣ ḍ ṭ ẓ ʿ gh f q k l m n h w y ʾ   the letters
  ḷ          the heavy l of the divine name (after a and u: aḷḷāh, ʿala-ḷḷāh; light in bi-llāh)
  a i u      short vowels;  ā ī ū  long vowels
  aa, bb …   a doubled letter is written twice (shadda)
  -          a written word's boundary inside one spoken word: the connecting alif elided
  |          a pause: the phrase before it ends in its pause form
A word that begins with a vowel begins with a glottal stop (ʾ), which is not written.

  tests/test_narration_reading.py     (run by ctest; needs python3, and espeak-ng for the
                                       Indonesian parts and for any Arabic handed as text)
"""

import difflib
import re
import subprocess
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "tools" / "media" / "sound"))
import narration  # noqa: E402
import timing  # noqa: E402

READINGS = {
    1: "bismika-ḷḷāhumma aḥyā wabismika amūt",
    2: "alḥamdu lillāhi-lladhī aḥyānā baʿda mā amātanā waʾilayhi-nnushūr",
    3: "aḷḷāhumma bārik lanā fīmā razaqtanā waqinā ʿadhāba-nnār",
    4: "alḥamdu lillāhi-lladhī aṭʿamanā wasaqānā wajaʿalanā muslimīn",
    5: "aḷḷāhumma innī aʿūdhu bika mina-lkhubuthi walkhabāʾith",
    6: "ghufrānak | alḥamdu lillāhi-lladhī adhhaba ʿanni-lʾadhā waʿāfānī",
    7: "rabbi-ghfir lī waliwālidayya warḥamhumā kamā rabbayānī ṣaghīrā",
    8: "rabbi zidnī ʿilmā | warzuqnī fahmā",
    9: "bismi-llāhi tawakkaltu ʿala-ḷḷāh | lā ḥawla walā quwwata illā billāh",
    10: "bismi-llāhi walajnā wabismi-llāhi kharajnā waʿala-ḷḷāhi rabbinā tawakkalnā",
    11: "aḷḷāhumma kamā ḥassanta khalqī faḥassin khuluqī",
    12: "subḥāna-lladhī sakhkhara lanā hādhā wamā kunnā lahū muqrinīn | "
        "waʾinnā ilā rabbinā lamunqalibūn",
}

# The transliteration's letters as the Arabic voice's phonemes; two-letter ones first.
LETTERS = [
    ("th", "T"), ("kh", "X"), ("dh", "D"), ("sh", "S"), ("gh", "Q"),
    ("b", "b"), ("t", "t"), ("j", "dZ"), ("ḥ", "H"), ("d", "d"), ("r", "R"), ("z", "z"),
    ("s", "s"), ("ṣ", "s["), ("ḍ", "dH"), ("ṭ", "t["), ("ẓ", "Z"), ("ʿ", "A"), ("f", "f"),
    ("q", "q"), ("k", "k"), ("l", "l"), ("ḷ", "L"), ("m", "m"), ("n", "n"), ("h", "h"),
    ("w", "w"), ("y", "j"), ("ʾ", "?"),
    ("ā", "a:"), ("ī", "i:"), ("ū", "u:"), ("a", "a"), ("i", "i"), ("u", "u"),
]
EMPHATIC = {"s[", "dH", "t[", "Z"}  # the voice backs an a after these: a., a.:


def phonemes_of_reading(word):
    """One spoken word of READINGS as the voice's phonemes."""
    out, text = [], word.replace("-", "")
    if text[0] in "aiuāīū":
        out.append("?")
    while text:
        for letter, phoneme in LETTERS:
            if text.startswith(letter):
                if phoneme.startswith("a") and out and out[-1] in EMPHATIC:
                    phoneme = "a." + phoneme[1:]
                out.append(phoneme)
                text = text[len(letter):]
                break
        else:
            raise ValueError(f"READINGS: '{text[0]}' in '{word}' is not in the transliteration")
    return "".join(out)


def expected(number):
    """[(phrase, spoken word as phonemes, as written in READINGS)]"""
    out = []
    for phrase, text in enumerate(READINGS[number].split("|")):
        out += [(phrase, phonemes_of_reading(w), w) for w in text.split()]
    return out


def normalised(word):
    """A word of the voice's phoneme notation without its stress marks, its diphthongs au and
    ai written aw and aj, and a doubled consonant written twice (the voice writes some as b:)."""
    word = word.replace("au", "aw").replace("ai", "aj")
    word = re.sub(r"['ˌ,]", "", word)
    return re.sub(r"([bdtkqfsSHXzDTjmnlLRAQ?wh]\[?):", r"\1\1", word)


def voice_reading(text, voice):
    done = subprocess.run(["espeak-ng", "-v", voice, "-x", "-q", text],
                          capture_output=True, text=True, check=True)
    return done.stdout


def handed(number):
    """[(phrase, spoken word)] of the Arabic part the pipeline hands the voice."""
    prayer = narration.read_prayers(ROOT / "media" / "src" / "prayers.txt")[number]
    text = [t for t, voice in narration.parts(prayer) if voice is narration.PRAYER][0]
    groups = re.findall(r"\[\[(.*?)\]\]", text)
    if not groups:  # plain text: what the voice makes of it is what it is handed
        groups = [voice_reading(text, narration.PRAYER["voice"].split("+")[0])]
    return [(phrase, normalised(w)) for phrase, g in enumerate(groups) for w in g.split()]


class ArabicReading(unittest.TestCase):
    def test_every_prayer_is_said_as_the_table_reads_it(self):
        for number in READINGS:
            with self.subTest(prayer=number):
                want = expected(number)
                got = handed(number)
                wanted_words = [w for _, w, _ in want]
                got_words = [w for _, w in got]
                faults = []
                matcher = difflib.SequenceMatcher(a=wanted_words, b=got_words, autojunk=False)
                for op, a0, a1, b0, b1 in matcher.get_opcodes():
                    if op != "equal":
                        faults.append(f"{' '.join(r for _, _, r in want[a0:a1]) or '(nothing)'} "
                                      f"[{' '.join(wanted_words[a0:a1])}] is said "
                                      f"[{' '.join(got_words[b0:b1]) or 'not at all'}]")
                if not faults:
                    want_pauses = [p for p, _, _ in want]
                    got_pauses = [p for p, _ in got]
                    if want_pauses != got_pauses:
                        faults.append(f"phrases {want_pauses}, pipeline's {got_pauses}")
                self.assertEqual(faults, [], f"prayer {number}:\n  " + "\n  ".join(faults))

    def test_the_transliteration_reads_every_letter(self):
        # a letter missing from LETTERS would make the table unreadable, not pass
        self.assertEqual(phonemes_of_reading("ṣaghīrā"), "s[a.Qi:Ra:")
        self.assertEqual(phonemes_of_reading("bismi-llāhi"), "bismilla:hi")
        self.assertEqual(phonemes_of_reading("aḷḷāhumma"), "?aLLa:humma")
        with self.assertRaises(ValueError):
            phonemes_of_reading("xyz")


class VowelLength(unittest.TestCase):
    def test_every_long_vowel_lasts_twice_a_short_one_and_longer_than_any(self):
        # Timed as the voice says the prayer: a madd lasts at least twice the prayer's median
        # short vowel and longer than its longest one, so no written long vowel sounds short.
        prayers = narration.read_prayers(ROOT / "media" / "src" / "prayers.txt")
        for number, prayer in sorted(prayers.items()):
            with self.subTest(prayer=number):
                words = narration.arabic_words(prayer["arabic"],
                                               narration.PHRASE_ENDS.get(number, ()))
                phonemes = [ph for w in words for ph in w["phonemes"]]
                text = [t for t, voice in narration.parts(prayer) if voice is narration.PRAYER][0]
                timed = [(name, ms) for name, ms in timing.phoneme_durations(text, narration.PRAYER)
                         if not name.startswith("_")]
                self.assertEqual(len(timed), len(phonemes), "the voice said other phonemes")
                short = [ms for ph, (_, ms) in zip(phonemes, timed) if ph in narration.SHORT_VOWELS]
                long = [(ms, k) for k, (ph, (_, ms)) in enumerate(zip(phonemes, timed))
                        if ph in narration.LONG_VOWELS]
                median = sorted(short)[len(short) // 2]
                for ms, k in long:
                    where = "".join(phonemes[max(k - 3, 0):k + 1])
                    self.assertGreaterEqual(ms, 2 * median,
                                            f"[{where}] {ms} ms, short vowels {median} ms")
                    self.assertGreater(ms, max(short),
                                       f"[{where}] {ms} ms, a short vowel {max(short)} ms")


# Words of the titles and meanings that a reading by other rules would get wrong, as the
# Indonesian voice's phonemes (stress left out), written by hand from Indonesian spelling: the
# Arabic loan words, and Allah with its doubled l.
INDONESIAN_WORDS = {
    "Allah": "_|allah",
    "akhlakku": "axlakku",
    "Islam": "islam",
    "Tuhanku": "tuhanku",
    "Artinya": "aRtin^a",
    "berkahilah": "b@Rkahilah",
}


class IndonesianReading(unittest.TestCase):
    def test_the_words_at_risk_are_read_by_indonesian_rules(self):
        prayers = narration.read_prayers(ROOT / "media" / "src" / "prayers.txt")
        for number, prayer in sorted(prayers.items()):
            written = [prayer["title"], "Artinya: " + prayer["arti"]]
            handed = [(t, v) for t, v in narration.parts(prayer) if v is not narration.PRAYER]
            for plain, (text, voice) in zip(written, handed):
                reading = re.sub(r"[',]", "", voice_reading(text, voice["voice"]))
                for word, phonemes in INDONESIAN_WORDS.items():
                    if re.search(rf"\b{word}\b", plain):
                        with self.subTest(prayer=number, word=word):
                            self.assertIn(phonemes, reading, f"'{word}' in '{plain}'")

    def test_every_title_and_meaning_keeps_the_indonesian_voice(self):
        # The voice marks a word it reads by another language's rules with that language's
        # name in brackets, "(en)...(id)".
        prayers = narration.read_prayers(ROOT / "media" / "src" / "prayers.txt")
        for number, prayer in sorted(prayers.items()):
            for text, voice in narration.parts(prayer):
                if voice is narration.PRAYER:
                    continue
                with self.subTest(prayer=number, text=text[:30]):
                    self.assertEqual(voice["voice"].split("+")[0], "id")
                    reading = voice_reading(text, voice["voice"])
                    self.assertNotRegex(reading, r"\([a-z-]+\)", f"'{text}' is read as {reading}")


if __name__ == "__main__":
    unittest.main(verbosity=1)
