#!/usr/bin/env python3
"""Prints a replay file as text: its header, then one line per tick record, checkpoint and the
end mark, each with the offset of its first byte. docs/replay-format.md describes the bytes.

    python3 tools/replay_dump.py FILE            every record
    python3 tools/replay_dump.py --header FILE   the header only

Key changes print as CODE=VALUE in hex, with @OFFSET where the key's code byte lies in the
file (a change of the key that changed last carries no code byte, and prints no offset).
"""
import sys

MAGIC = b"MOFURPLY"
CHECKPOINT_INTERVAL = 60
FIELDS = ["mode", "tick", "scroll", "score", "hits", "shipX", "shipY", "enemies", "bullets", "effects", "shots"]


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def byte(self):
        if self.at >= len(self.data):
            raise EOFError(f"the file stops at byte {self.at}")
        value = self.data[self.at]
        self.at += 1
        return value

    def take(self, count):
        if self.at + count > len(self.data):
            raise EOFError(f"the file stops at byte {len(self.data)}")
        part = self.data[self.at:self.at + count]
        self.at += count
        return part

    def varint(self):
        value, shift = 0, 0
        while True:
            b = self.byte()
            value |= (b & 0x7F) << shift
            if not b & 0x80:
                return value
            shift += 7
            if shift > 28:
                raise ValueError(f"a number too large at byte {self.at}")

    def text(self):
        return self.take(self.byte()).decode("utf-8", "replace")


def header(r):
    if r.take(8) != MAGIC:
        raise ValueError("not a replay")
    info = {"version": int.from_bytes(r.take(2), "little"), "game": r.text(), "files": []}
    for _ in range(r.byte()):
        name = r.text()
        present = r.byte()
        digest = int.from_bytes(r.take(8), "little")
        info["files"].append((name, present, digest))
    info["invincible"] = r.byte()
    info["seed"] = int.from_bytes(r.take(4), "little")
    info["firstFineClock"] = int.from_bytes(r.take(4), "little", signed=True)
    held = int.from_bytes(r.take(2), "little")
    info["launchKeys"] = {}
    for _ in range(held):
        key = r.byte()
        info["launchKeys"][key] = r.byte()
    return info


def checkpoint(r):
    if r.byte() != ord("C"):
        raise ValueError(f"no checkpoint mark at byte {r.at - 1}")
    digest = int.from_bytes(r.take(8), "little")
    values = []
    for _ in FIELDS:
        v = r.varint()
        values.append((v >> 1) ^ -(v & 1))
    return digest, dict(zip(FIELDS, values))


def records(r):
    """Yields (offset, kind, detail) for every record after the header."""
    ticks, steps, last_key = 0, 0, 0
    checkpoint_due = False
    while True:
        # A checkpoint follows every sixtieth tick (a run never passes one).
        if ticks and ticks % CHECKPOINT_INTERVAL == 0 and checkpoint_due:
            checkpoint_due = False
            at = r.at
            yield at, "checkpoint", checkpoint(r)
            continue
        at = r.at
        op = r.byte()
        if op <= 0x7F:
            ticks += op + 1
            checkpoint_due = True
            yield at, "run", {"ticks": op + 1, "last": ticks, "steps": steps}
            continue
        if op == 0xFF:
            total = r.varint()
            yield at, "end", {"ticks": total, "checkpoint": checkpoint(r)}
            return
        count = op & 0x0F
        if count == 15:
            raise ValueError(f"an unknown record at byte {at}")
        if count == 14:
            count += r.byte()
        same = count == 13
        if same:
            count = 1
        mode = (op >> 5) & 3
        if mode == 1:
            steps += 1
        elif mode == 2:
            steps -= 1
        elif mode == 3:
            steps = r.varint()
        values = op & 0x10
        changes = []
        for _ in range(count):
            code_at = None
            if same:
                key = last_key
            else:
                code_at = r.at
                key = r.byte()
            value = r.byte() if values else None
            changes.append((key, value, code_at))
            last_key = key
        ticks += 1
        checkpoint_due = True
        yield at, "tick", {"tick": ticks, "steps": steps, "changes": changes}


def main(argv):
    only_header = "--header" in argv
    paths = [a for a in argv if a != "--header"]
    if len(paths) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    r = Reader(open(paths[0], "rb").read())
    try:
        info = header(r)
        print(f"format {info['version']}, game \"{info['game']}\", seed {info['seed']}, "
              f"invincible {info['invincible']}, fine clock at tick 1: {info['firstFineClock']}")
        for name, present, digest in info["files"]:
            print(f"data file {name}: " + (f"digest {digest:016x}" if present else "missing"))
        held = " ".join(f"{k:02x}={v:02x}" for k, v in sorted(info["launchKeys"].items()))
        print(f"held at launch: {held or 'nothing'}")
        if only_header:
            return 0
        for at, kind, detail in records(r):
            if kind == "run":
                print(f"@{at} ticks {detail['last'] - detail['ticks'] + 1}..{detail['last']}: "
                      f"nothing changes, {detail['steps']} steps each")
            elif kind == "tick":
                keys = " ".join(f"{k:02x}=" + ("toggled" if v is None else f"{v:02x}") +
                                (f"@{c}" if c is not None else "") for k, v, c in detail["changes"])
                print(f"@{at} tick {detail['tick']}: {detail['steps']} steps {keys}".rstrip())
            elif kind == "checkpoint":
                digest, values = detail
                print(f"@{at} checkpoint {digest:016x} " + " ".join(f"{k} {v}" for k, v in values.items()))
            else:
                digest, values = detail["checkpoint"]
                print(f"@{at} end after {detail['ticks']} ticks, last checkpoint {digest:016x} " +
                      " ".join(f"{k} {v}" for k, v in values.items()))
    except (EOFError, ValueError) as problem:
        print(f"stops: {problem}")
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        sys.exit(0)
