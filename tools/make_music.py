#!/usr/bin/env python3
"""Compiles a score written as text (tools/music/*.txt) into a Standard MIDI File (format 1).

The score names its instruments (General MIDI programs), drum keys, drum step patterns, bass
lines and pad rhythms, then sections of bars (chords, a written melody, and which pattern each
accompanying part plays) and the order the sections are played in. Every bar is checked to add
up to four quarters. Every track ends exactly at the last bar's end, so the music loops in time.

    python3 tools/make_music.py                # the stage theme -> data/music.mid, and data/mofu.ini
    python3 tools/make_music.py SCORE.txt OUT.mid

Without arguments it also writes the shipped settings file data/mofu.ini, which switches the
sound effects and the music on, leaves invincibility off and names the music file. It is
written as the Windows profile functions write it: Shift-JIS section and key names, CR LF.
"""
import os
import struct
import sys

TICKS = 480            # per quarter note
BAR = 4 * TICKS        # every bar is 4/4
STEP = BAR // 16       # one step of a step pattern

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORD_KINDS = {
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
    "maj7": (0, 4, 7, 11), "sus4": (0, 5, 7), "dim": (0, 3, 6),
}
SECTION_KEYS = ("chords", "lead", "pad", "bass", "arp", "drums")


class ScoreError(Exception):
    pass


def pitch(text):
    """'A4' -> 69, 'G#5' -> 80, 'Bb3' -> 58."""
    letter = text[0].upper()
    if letter not in NOTE_NAMES:
        raise ScoreError(f"bad pitch {text!r}")
    rest = text[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    if not rest.lstrip("-").isdigit():
        raise ScoreError(f"bad octave in {text!r}")
    value = 12 * (int(rest) + 1) + NOTE_NAMES[letter] + shift
    if not 0 <= value <= 127:
        raise ScoreError(f"pitch out of range {text!r}")
    return value


def length(text):
    """'4' -> a quarter, '8.' -> a dotted eighth, in ticks."""
    dotted = text.endswith(".")
    base = text.rstrip(".")
    if base not in ("1", "2", "4", "8", "16", "32"):
        raise ScoreError(f"bad length {text!r}")
    ticks = BAR // int(base)
    return ticks + ticks // 2 if dotted else ticks


def chord(text):
    """'Am' -> (root pitch class, intervals)."""
    root = NOTE_NAMES.get(text[0].upper())
    if root is None:
        raise ScoreError(f"bad chord {text!r}")
    kind = text[1:]
    if kind[:1] in ("#", "b"):
        root += 1 if kind[0] == "#" else -1
        kind = kind[1:]
    if kind not in CHORD_KINDS:
        raise ScoreError(f"unknown chord kind {text!r}")
    return root % 12, CHORD_KINDS[kind]


def bars_of(text):
    return [bar.split() for bar in text.split("|")]


def steps(text):
    if len(text) != 16 or set(text) - set("x."):
        raise ScoreError(f"a step pattern is sixteen x or . steps: {text!r}")
    return [i for i, c in enumerate(text) if c == "x"]


def parse(source):
    score = {"title": "", "tempo": 120, "instruments": {}, "drums": {}, "patterns": {},
             "basslines": {}, "padrhythms": {}, "sections": {}, "arrangement": []}
    block = None       # (kind, name, body) while inside pattern / section
    field = None
    for number, raw in enumerate(source.splitlines(), 1):
        # '#' is also the sharp sign: only whole-line comments are comments.
        line = raw.strip() if not raw.lstrip().startswith("#") else ""
        if not line:
            continue
        words = line.split()
        try:
            if block is not None:
                kind, name, body = block
                if words == ["end"]:
                    score[kind][name] = body
                    block, field = None, None
                elif kind == "patterns":
                    if words[0] not in score["drums"]:
                        raise ScoreError(f"unknown drum {words[0]!r}")
                    body.append((score["drums"][words[0]], steps(words[1])))
                elif words[0] in SECTION_KEYS:
                    field = words[0]
                    body[field] = " ".join(words[1:])
                elif field is not None:
                    body[field] += " " + line
                else:
                    raise ScoreError("expected a section field")
            elif words[0] == "title":
                score["title"] = " ".join(words[1:])
            elif words[0] == "tempo":
                score["tempo"] = int(words[1])
            elif words[0] == "instrument":
                options = dict(zip(words[2::2], words[3::2]))
                score["instruments"][words[1]] = {k: int(v) for k, v in options.items()}
            elif words[0] == "drum":
                score["drums"][words[1]] = int(words[2])
            elif words[0] == "pattern":
                block = ("patterns", words[1], [])
            elif words[0] == "bassline":
                items = []
                for item in words[2:]:
                    step, _, size = item.partition("/")
                    items.append((step, length(size)))
                if sum(t for _, t in items) != BAR:
                    raise ScoreError(f"bass line {words[1]!r} is not one bar long")
                score["basslines"][words[1]] = items
            elif words[0] == "padrhythm":
                score["padrhythms"][words[1]] = steps(words[2])
            elif words[0] == "section":
                block = ("sections", words[1], {})
            elif words[0] == "arrangement":
                score["arrangement"] = words[1:]
            else:
                raise ScoreError(f"unknown line {words[0]!r}")
        except (ScoreError, IndexError, ValueError) as error:
            raise ScoreError(f"line {number}: {error}") from None
    if block is not None:
        raise ScoreError(f"{block[0][:-1]} {block[1]!r} has no end")
    return score


def fit(value, low):
    """Moves a pitch by octaves into low .. low + 11."""
    while value < low:
        value += 12
    while value >= low + 12:
        value -= 12
    return value


def bass_step(root, intervals, step):
    third = intervals[1]
    offsets = {"1": 0, "3": third, "5": 7, "b7": 10, "7": 11, "8": 12}
    if step not in offsets:
        raise ScoreError(f"unknown bass step {step!r}")
    return fit(root, 40) + offsets[step]


def compose(score):
    """Returns {instrument name: [(start, end, key, velocity)]} and the length in ticks."""
    notes = {name: [] for name in score["instruments"]}
    at = 0
    for section_name in score["arrangement"]:
        section = score["sections"].get(section_name)
        if section is None:
            raise ScoreError(f"the arrangement names no section {section_name!r}")
        chords = [chord(bar[0]) for bar in bars_of(section["chords"])]
        count = len(chords)
        lead = bars_of(section.get("lead", ""))
        if len(lead) != count:
            raise ScoreError(f"section {section_name}: {len(lead)} melody bars for {count} chords")
        drums = []
        for item in section.get("drums", "").split():
            name, _, times = item.partition("*")
            drums += [name] * (int(times) if times else 1)
        if len(drums) != count:
            raise ScoreError(f"section {section_name}: {len(drums)} drum bars for {count} chords")
        for index in range(count):
            start = at + index * BAR
            root, intervals = chords[index]
            # The written melody.
            cursor = start
            for token in lead[index]:
                name, _, size = token.partition("/")
                ticks = length(size)
                if name.lower() != "r":
                    accent = 104 if (cursor - start) % TICKS == 0 else 92
                    notes["lead"].append((cursor, cursor + ticks * 9 // 10, pitch(name), accent))
                cursor += ticks
            if cursor - start != BAR:
                raise ScoreError(f"section {section_name}, bar {index + 1}: the melody is "
                                 f"{(cursor - start) / TICKS} quarters long")
            # The pad holds the chord's tones around the middle of the keyboard.
            rhythm = score["padrhythms"].get(section.get("pad", "none"), [])
            voicing = sorted(fit(root + i, 55) for i in intervals)
            for n, step in enumerate(rhythm):
                end = rhythm[n + 1] * STEP if n + 1 < len(rhythm) else BAR
                for key in voicing:
                    notes["pad"].append((start + step * STEP, start + end - 10, key, 80))
            # The bass walks the line's steps from the chord's root.
            line = score["basslines"].get(section.get("bass", "none"), [])
            cursor = start
            for step, ticks in line:
                velocity = 112 if (cursor - start) % TICKS == 0 else 96
                notes["bass"].append((cursor, cursor + ticks * 8 // 10, bass_step(root, intervals, step), velocity))
                cursor += ticks
            # The arpeggio climbs the chord's tones in sixteenths.
            if section.get("arp", "none") == "up":
                tones = sorted(fit(root + i, 69) for i in intervals[:3])
                tones.append(tones[0] + 12)
                for n in range(16):
                    key = tones[n % len(tones)]
                    notes["arp"].append((start + n * STEP, start + n * STEP + STEP * 3 // 4, key, 84 if n % 4 == 0 else 70))
            # The drums.
            pattern = score["patterns"].get(drums[index])
            if pattern is None:
                raise ScoreError(f"section {section_name}: no drum pattern {drums[index]!r}")
            for key, hits in pattern:
                for step in hits:
                    velocity = 112 if step % 4 == 0 else 88
                    if key in (42, 46):
                        velocity = 78 if step % 4 == 0 else 62
                    notes["drums"].append((start + step * STEP, start + step * STEP + STEP // 2, key, velocity))
        at += count * BAR
    return notes, at


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events, total):
    """events: (tick, order, bytes); the end-of-track lands exactly at total."""
    events.sort(key=lambda e: (e[0], e[1]))
    body, now = bytearray(), 0
    for tick, _, data in events:
        body += vlq(tick - now) + data
        now = tick
    body += vlq(total - now) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def meta_text(kind, text):
    data = text.encode("ascii")
    return bytes([0xFF, kind]) + vlq(len(data)) + data


def write_midi(score, notes, total):
    tracks = []
    tempo = 60_000_000 // score["tempo"]
    conductor = [
        (0, 0, meta_text(0x03, score["title"])),
        (0, 1, b"\xFF\x58\x04\x04\x02\x18\x08"),
        (0, 2, b"\xFF\x51\x03" + tempo.to_bytes(3, "big")),
    ]
    tracks.append(track_chunk(conductor, total))
    for name, options in score["instruments"].items():
        channel = options["channel"] - 1
        events = [
            (0, 0, meta_text(0x03, name)),
            (0, 1, bytes([0xC0 | channel, options.get("program", 1) - 1])),
            (0, 2, bytes([0xB0 | channel, 7, options.get("volume", 100)])),
            (0, 3, bytes([0xB0 | channel, 10, options.get("pan", 64)])),
            (0, 4, bytes([0xB0 | channel, 91, options.get("reverb", 40)])),
        ]
        for start, end, key, velocity in notes[name]:
            if end > total:
                raise ScoreError(f"{name}: a note runs past the end")
            # Note-offs sort before note-ons at the same tick, so repeated keys restart cleanly.
            events.append((start, 6, bytes([0x90 | channel, key, velocity])))
            events.append((end, 5, bytes([0x80 | channel, key, 0])))
        tracks.append(track_chunk(events, total))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return header + b"".join(tracks)


def write_settings(path, music_name):
    lines = [
        "[もふ設定]",
        f"midifile={music_name}",
        "効果音=1",
        "背景音楽=1",
        "無敵モード=0",
    ]
    with open(path, "wb") as stream:
        stream.write("".join(line + "\r\n" for line in lines).encode("cp932"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "music", "stage_theme.txt")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.normpath(os.path.join(here, "..", "data", "music.mid"))
    try:
        with open(source, encoding="utf-8") as stream:
            score = parse(stream.read())
        notes, total = compose(score)
        data = write_midi(score, notes, total)
    except ScoreError as error:
        sys.exit(f"{source}: {error}")
    with open(target, "wb") as stream:
        stream.write(data)
    if len(sys.argv) <= 2:
        settings = os.path.join(os.path.dirname(target), "mofu.ini")
        write_settings(settings, os.path.basename(target))
        print(f"{os.path.normpath(settings)}: music and sound effects on")
    seconds = total / TICKS * 60 / score["tempo"]
    print(f"{target}: {total // BAR} bars, {seconds:.1f} s, {sum(len(n) for n in notes.values())} notes")


if __name__ == "__main__":
    main()
