"""Songs: reads the note data in media/src/songs/NN.txt (format in docs/media-sound.md),
writes it as a standard MIDI file and renders that with fluidsynth and the GM soundfont."""

import re
from pathlib import Path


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
