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
    """Returns {number: {"title":…, "arabic":…, "latin":…, "arti":…, "number": number}} from
    prayers.txt.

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
        fields["number"] = n
    return prayers


# The prayer is not handed to the Arabic voice as text: its own reading of vowelled Arabic
# breaks the rules of careful recitation (it reads no pause forms, says the article's lam
# before sun letters, keeps the connecting alif inside a phrase, shortens long vowels).
# arabic_words() reads the text by those rules into the voice's own phonemes, which the voice
# is handed as [[...]] input; each step below names its rule, and docs/media-sound.md lists
# them with an example each. One entry per written word, so the words' timings can follow it.

FATHA, DAMMA, KASRA = "\u064e", "\u064f", "\u0650"
FATHATAN, DAMMATAN, KASRATAN = "\u064b", "\u064c", "\u064d"
SHADDA, SUKUN, DAGGER_ALIF = "\u0651", "\u0652", "\u0670"
ALIF, ALIF_MAQSURA, WAW, YA = "\u0627", "\u0649", "\u0648", "\u064a"
TA_MARBUTA, HA, LAM = "\u0629", "\u0647", "\u0644"
VOWEL = {FATHA: "a", DAMMA: "u", KASRA: "i"}
TANWIN = {FATHATAN: "a", DAMMATAN: "u", KASRATAN: "i"}
LONG = {"a": "a:", "i": "i:", "u": "u:"}
SHORT_VOWELS = {"a", "i", "u", "a."}
LONG_VOWELS = {"a:", "i:", "u:", "a.:"}
# The voice's phonemes for the consonants. Hamza on any seat is the glottal stop.
CONSONANT = {
    "\u0628": "b", "\u062a": "t", "\u062b": "T", "\u062c": "dZ", "\u062d": "H", "\u062e": "X",
    "\u062f": "d", "\u0630": "D", "\u0631": "R", "\u0632": "z", "\u0633": "s", "\u0634": "S",
    "\u0635": "s[", "\u0636": "dH", "\u0637": "t[", "\u0638": "Z", "\u0639": "A", "\u063a": "Q",
    "\u0641": "f", "\u0642": "q", "\u0643": "k", LAM: "l", "\u0645": "m", "\u0646": "n", HA: "h",
    WAW: "w", YA: "j", TA_MARBUTA: "t",
    "\u0621": "?", "\u0623": "?", "\u0625": "?", "\u0624": "?", "\u0626": "?",
}
EMPHATIC = {"s[", "dH", "t[", "Z"}  # their a is the voice's backed a.
# The article's lam is said as the next letter before these fourteen, kept before the others.
SUN_LETTERS = set("\u062a\u062b\u062f\u0630\u0631\u0632\u0633\u0634"
                  "\u0635\u0636\u0637\u0638\u0644\u0646")
# Words whose spelling leaves a long a unwritten (the full spelling has a dagger alif): the
# divine name and this.
UNWRITTEN_LONG_A = [
    (re.compile(f"{LAM}{SHADDA}?[{FATHA}]?{SHADDA}?(?={HA})"),
     f"{LAM}{SHADDA}{FATHA}{DAGGER_ALIF}"),
    (re.compile(f"^{HA}{FATHA}(?=\u0630)"), f"{HA}{FATHA}{DAGGER_ALIF}"),
]
DIVINE_NAME = re.compile(f"^[\u0648\u0641\u0628]?{ALIF}?{LAM}{LAM}{HA}(\u0645)?$")

# Where the text pauses inside a prayer, besides its end: the number of the word each phrase
# ends on (1 = the first word), as a teacher divides the prayer.
PHRASE_ENDS = {6: [1], 8: [3], 9: [5], 12: [9]}


def letters(word):
    """[(letter, marks)] of one written word; a mark is a vowel, tanwin, shadda, sukun or
    dagger alif."""
    out = []
    for ch in word:
        if "\u064b" <= ch <= "\u0652" or ch == DAGGER_ALIF:
            if out:
                out[-1][1].add(ch)
        else:
            out.append((ch, set()))
    return out


def skeleton(word):
    return "".join(ch for ch, _ in letters(word))


def full_spelling(word):
    if DIVINE_NAME.match(skeleton(word)) or skeleton(word).startswith(HA + "\u0630"):
        for pattern, replacement in UNWRITTEN_LONG_A:
            word = pattern.sub(replacement, word, count=1)
    return word


def read_word(word, phrase_start, phrase_end):
    """One word's phonemes (list of the voice's phoneme names) and whether it begins with a
    connecting alif that a phrase's inside elides (then the list holds no vowel for it: the
    word is joined to the one before)."""
    divine = bool(DIVINE_NAME.match(skeleton(word)))
    seq = letters(full_spelling(word))
    out, joined = [], False
    i = 0
    while i < len(seq):
        ch, marks = seq[i]
        prev_vowel = out[-1] if out and out[-1] in SHORT_VOWELS else None
        if ch == ALIF and i == 0 and not marks:
            # hamzat al-wasl: the article (al-) or a verb's connecting alif
            article = len(seq) > 1 and seq[1][0] == LAM
            if phrase_start:
                if article:
                    out += ["?", "a"]
                else:  # the imperative's helping vowel: u before a u in the stem, else i
                    stem = seq[2][1] if len(seq) > 2 else set()
                    out += ["?", "u" if DAMMA in stem else "i"]
            else:
                joined = True
            i += 1
            continue
        after = seq[i + 1] if i + 1 < len(seq) else None
        if ch == ALIF and not marks and after and (
                SUKUN in after[1] or (after[0] == LAM and not after[1] & set(VOWEL))):
            # a connecting alif after a prefix (bi-smika, wa-rhamhuma, wa-l-): silent
            i += 1
            continue
        if ch in (ALIF, ALIF_MAQSURA) and prev_vowel in ("a", "a."):
            out[-1] = prev_vowel + ":"                       # madd: a long a
            i += 1
            continue
        if ch == ALIF and i > 0 and not marks and seq[i - 1][1] & {FATHATAN}:
            i += 1                                            # the seat of a tanwin fathah
            continue
        if ch in (WAW, YA) and not marks and prev_vowel == {WAW: "u", YA: "i"}[ch]:
            out[-1] = LONG[prev_vowel]                       # madd: a long u or i
            i += 1
            continue
        if ch == LAM and not marks and i + 1 < len(seq) and seq[i + 1][0] in SUN_LETTERS \
                and i > 0 and seq[i - 1][0] == ALIF:
            i += 1                                            # the article before a sun letter:
            seq[i][1].add(SHADDA)                             # said as that letter, doubled
            continue
        if ch not in CONSONANT:
            raise ValueError(f"cannot read '{ch}' (U+{ord(ch):04X}) in '{word}'")
        c = CONSONANT[ch]
        if ch == TA_MARBUTA and phrase_end and i == len(seq) - 1:
            c = "h"
        if ch == LAM and divine and SHADDA in marks:
            # the divine name's lam is heavy after a and u, light after i
            c = "L" if prev_vowel != "i" else "l"
        out += [c, c] if SHADDA in marks else [c]
        vowel = next((VOWEL[m] for m in marks if m in VOWEL), None)
        tanwin = next((TANWIN[m] for m in marks if m in TANWIN), None)
        a = "a." if c in EMPHATIC else "a"
        last = i == len(seq) - 1 or (i == len(seq) - 2 and seq[-1][0] == ALIF and not seq[-1][1])
        if DAGGER_ALIF in marks:
            out.append(a + ":")
        elif vowel:
            out.append(a if vowel == "a" else vowel)
        elif tanwin:
            if phrase_end and last:
                if tanwin == "a":
                    out.append(a + ":")                      # pause: tanwin fathah as a long a
            else:
                out += [a if tanwin == "a" else tanwin, "n"]
        i += 1
    if phrase_end and out and out[-1] in SHORT_VOWELS:
        out.pop()                                             # pause: the last short vowel falls
    return out, joined


def arabic_words(arabic, phrase_ends=()):
    """The prayer's words as spoken: [{"word": written word, "phonemes": the voice's phonemes,
    "joined": said as one with the word before}] and the phrase each belongs to (0, 1, ...).
    `phrase_ends` lists the numbers of the words a phrase ends on besides the last."""
    words = arabic.split()
    ends = set(phrase_ends) | {len(words)}
    out, phrase = [], 0
    for number, word in enumerate(words, 1):
        start = number == 1 or number - 1 in ends
        phonemes, joined = read_word(word, start, number in ends)
        if joined and out:
            before = out[-1]["phonemes"]
            if before and before[-1] in LONG_VOWELS:
                before[-1] = before[-1][:-1]  # a long vowel before two silent letters: short
            if before and before[-1] not in SHORT_VOWELS | LONG_VOWELS:
                before.append("i")            # a helping vowel after a silent letter
            # the divine name's lam after the joined vowel
            if phonemes[:2] == ["L", "L"] and before[-1] == "i":
                phonemes[:2] = ["l", "l"]
            elif (phonemes[:2] == ["l", "l"] and DIVINE_NAME.match(skeleton(word))
                  and before[-1] != "i"):
                phonemes[:2] = ["L", "L"]
        out.append({"word": word, "phonemes": phonemes, "joined": joined, "phrase": phrase})
        if number in ends:
            phrase += 1
    # the pronoun hu, hi said long between two vowelled letters (lahu muqrinin: lahū)
    for k, w in enumerate(out[:-1]):
        p, nxt = w["phonemes"], out[k + 1]
        if (len(p) >= 3 and p[-2] == "h" and p[-1] in ("u", "i") and p[-3] in SHORT_VOWELS
                and not DIVINE_NAME.match(skeleton(w["word"])) and not nxt["joined"]
                and nxt["phrase"] == w["phrase"]):
            p[-1] = LONG[p[-1]]
    return out


def spoken_arabic(arabic, phrase_ends=()):
    """The text handed to the Arabic voice: each phrase as its phonemes in [[...]], joined
    words written as one, phrases parted by a comma (the voice's pause)."""
    phrases = []
    for w in arabic_words(arabic, phrase_ends):
        if w["phrase"] == len(phrases):
            phrases.append([])
        spelled = stressed(w["phonemes"])
        if w["joined"] and phrases[-1]:
            phrases[-1][-1] += spelled
        else:
            phrases[-1].append(spelled)
    return ", ".join("[[" + " ".join(phrase) + "]]" for phrase in phrases)


def stressed(phonemes):
    """A word's phonemes as one string with its stress marks ('): before each long vowel, or
    for a word without one before the vowel the usual rule picks (a last syllable that is
    closed, else the one before the last if it is closed, else the one before that). The voice
    lengthens a stressed vowel: unstressed, its long vowels last hardly longer than a stressed
    short one (178 against up to 340 ms), stressed they last at least twice a short vowel, as
    a madd must (docs/media-sound.md). In phoneme input the voice itself stresses only a
    phrase's last word."""
    if any(ph in LONG_VOWELS for ph in phonemes):
        return "".join("'" + ph if ph in LONG_VOWELS else ph for ph in phonemes)
    nuclei = [k for k, ph in enumerate(phonemes) if ph in SHORT_VOWELS]
    if not nuclei:
        return "".join(phonemes)

    def closed(n):
        end = nuclei[n + 1] if n + 1 < len(nuclei) else len(phonemes)
        return end - nuclei[n] - 1 >= (2 if n + 1 < len(nuclei) else 1)

    last = len(nuclei) - 1
    if last == 0 or closed(last) and nuclei[last] < len(phonemes) - 2:
        pick = last
    elif closed(last - 1):
        pick = last - 1
    else:
        pick = max(last - 2, 0)
    k = nuclei[pick]
    return "".join(phonemes[:k]) + "'" + "".join(phonemes[k:])


# The Indonesian voice reads the titles and meanings by its own rules, rightly but for these
# words, which it is handed as phonemes: Allah with its doubled l, as Indonesian says it (the
# voice says "alah").
INDONESIAN_PHONEMES = {"Allah": "[[_|'allah]]"}


def spoken_indonesian(text):
    for word, phonemes in INDONESIAN_PHONEMES.items():
        text = re.sub(rf"\b{word}\b", phonemes, text)
    return text


def parts(prayer):
    """The three texts of a narration with their voice settings, in speaking order."""
    return [
        (spoken_indonesian(prayer["title"]), TITLE),
        (spoken_arabic(prayer["arabic"], PHRASE_ENDS.get(prayer["number"], ())), PRAYER),
        (spoken_indonesian("Artinya: " + prayer["arti"]), MEANING),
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
