#!/usr/bin/python3
"""The install's integrity: media/checksums.txt and the full check of the committed media.

  tools/media/integrity.py write   writes media/checksums.txt: every file of the install (the
                                   manifests, the font, the art and the recordings: what the app
                                   reads, what the web build preloads and a phone build packs;
                                   not media/src/ nor the pipeline's own records such as
                                   loudness.txt), with its size and CRC-32, which the app
                                   compares at start-up (engine/media/integrity.hpp)
  tools/media/integrity.py check   checks that media/checksums.txt is current, that every PNG
                                   decodes to its last pixel and every Ogg to its last sample,
                                   without a hole, to the length media/sounds.txt gives

build-art and build-sound write the list after they install; tools/media/build --check runs
the check. Needs python3-pil and oggdec (vorbis-tools).
"""

import subprocess
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MEDIA = ROOT / "media"
LIST = MEDIA / "checksums.txt"
RATE = 48000
HEADER = [
    "# Every file of the installed media: path relative to media/, size in bytes, CRC-32.",
    "# Written by tools/media/integrity.py (from build-art and build-sound); do not edit by hand.",
]


# What the install holds: these files and everything in these folders.
INSTALL = ["images.txt", "margins.txt", "sounds.txt", "words.txt", "font", "img", "snd"]


def made_files(media=MEDIA):
    """Every file of the install, as paths relative to media/, sorted."""
    files = []
    for part in INSTALL:
        path = media / part
        files += [path] if path.is_file() else [p for p in path.rglob("*") if p.is_file()]
    return sorted(str(p.relative_to(media)) for p in files)


def crc32_of(path):
    crc = 0
    with open(path, "rb") as f:
        while block := f.read(1 << 20):
            crc = zlib.crc32(block, crc)
    return crc


def listing(media=MEDIA):
    lines = HEADER + [f"{rel} {(media / rel).stat().st_size} {crc32_of(media / rel):08x}"
                      for rel in made_files(media)]
    return "\n".join(lines) + "\n"


def decode_png(path):
    """'' when the picture decodes to its last pixel, else why not."""
    from PIL import Image
    try:
        with Image.open(path) as image:
            image.load()
        return ""
    except Exception as error:  # PIL raises many kinds for damaged data
        return str(error) or type(error).__name__


def decode_ogg(path):
    """(frames, '') when the recording decodes to its last sample without a hole, else
    (0, why not)."""
    done = subprocess.run(["oggdec", "--quiet", "--raw", "--bits", "16", "--output", "-",
                           str(path)], capture_output=True)
    complaint = done.stderr.decode(errors="replace").strip()
    if done.returncode != 0 or complaint:
        return 0, complaint or f"oggdec exit status {done.returncode}"
    info = subprocess.run(["soxi", "-c", str(path)], capture_output=True, text=True)
    channels = int(info.stdout.strip() or 0)
    if channels not in (1, 2):
        return 0, f"{channels} channels"
    return len(done.stdout) // (2 * channels), ""


def listed_lengths():
    lengths = {}
    for line in (MEDIA / "sounds.txt").read_text(encoding="utf-8").splitlines():
        words = line.split("#", 1)[0].split()
        if len(words) == 3:
            lengths[words[1]] = float(words[2])
    return lengths


def check():
    faults = []
    if not LIST.exists() or LIST.read_text(encoding="utf-8") != listing():
        faults.append("media/checksums.txt is not current (tools/media/integrity.py write)")
    for rel in made_files():
        path = MEDIA / rel
        if path.suffix == ".png":
            why = decode_png(path)
            if why:
                faults.append(f"media/{rel}: does not decode: {why}")
    for rel, seconds in listed_lengths().items():
        frames, why = decode_ogg(MEDIA / rel)
        if why:
            faults.append(f"media/{rel}: does not decode: {why}")
        elif abs(frames - seconds * RATE) > 1:
            faults.append(f"media/{rel}: decodes to {frames} frames, sounds.txt gives "
                          f"{seconds} s")
    for fault in faults:
        print(fault)
    print("integrity: " + ("every file listed, every picture and recording decodes"
                           if not faults else f"{len(faults)} faults"))
    return 1 if faults else 0


def main():
    if sys.argv[1:] == ["write"]:
        LIST.write_text(listing(), encoding="utf-8")
        print(f"integrity: media/checksums.txt lists {len(made_files())} files")
        return 0
    if sys.argv[1:] == ["check"]:
        return check()
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
