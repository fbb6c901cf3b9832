#!/usr/bin/env python3
"""Synthesises the game's six sound effects into data/ as 16-bit mono PCM WAV files.

Every sound is built from sines, simple waves and seeded noise with plain envelopes, so the
files come out the same on every run. Each is scaled to its own peak level, chosen so the
frequent sounds (shots, hits) sit under the rare large ones (explosions, thunder), with room
left for the sounds and the music to be heard together without clipping, and ends
with a short fade so it never clicks.

    python3 tools/make_sounds.py            # writes data/temp.wav ... data/thunder.wav
    python3 tools/make_sounds.py --out DIR
"""
import argparse
import math
import os
import random
import struct

RATE = 22050
# Every sound shares the output with the others and the music, which are simply added: the
# peaks below are scaled by this much, so the loudest sound over the loudest music, or an
# explosion over a shot and a hit, stays under full scale instead of clipping.
HEADROOM = 0.6


def seconds(count):
    return int(count * RATE)


def noise(length, seed):
    generator = random.Random(seed)
    return [generator.uniform(-1.0, 1.0) for _ in range(length)]


def lowpass(samples, cutoff):
    """One-pole low-pass filter at cutoff Hz."""
    k = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    out, level = [], 0.0
    for s in samples:
        level += k * (s - level)
        out.append(level)
    return out


def highpass(samples, cutoff):
    low = lowpass(samples, cutoff)
    return [s - l for s, l in zip(samples, low)]


def sweep(length, start, end, shape="sine", curve=1.0):
    """A tone gliding from start to end Hz; curve > 1 spends longer near the start pitch."""
    out, phase = [], 0.0
    for i in range(length):
        t = (i / max(1, length - 1)) ** curve
        freq = start + (end - start) * t
        phase += 2.0 * math.pi * freq / RATE
        if shape == "square":
            # A softened square: the sine pushed through a gentle clip.
            value = math.tanh(4.0 * math.sin(phase))
        elif shape == "triangle":
            value = 2.0 / math.pi * math.asin(math.sin(phase))
        else:
            value = math.sin(phase)
        out.append(value)
    return out


def decay(length, time_constant, attack=0.002):
    """Exponential decay after a short linear attack (both in seconds)."""
    attack_samples = max(1, seconds(attack))
    out = []
    for i in range(length):
        rise = min(1.0, i / attack_samples)
        out.append(rise * math.exp(-i / (time_constant * RATE)))
    return out


def mix(*parts):
    length = max(len(p) for p, _ in parts)
    out = [0.0] * length
    for samples, gain in parts:
        for i, s in enumerate(samples):
            out[i] += s * gain
    return out


def times(a, b):
    return [x * y for x, y in zip(a, b)]


def finish(samples, peak, fade=0.01):
    """Removes any offset, fades the tail out and scales the loudest sample to peak (0 .. 1)
    times the headroom."""
    mean = sum(samples) / len(samples)
    samples = [s - mean for s in samples]
    fade_samples = min(len(samples), seconds(fade))
    for i in range(fade_samples):
        samples[len(samples) - 1 - i] *= i / fade_samples
    top = max(abs(s) for s in samples) or 1.0
    return [s / top * peak * HEADROOM for s in samples]


def shot():
    n = seconds(0.11)
    tone = times(sweep(n, 1700.0, 520.0, "square", 0.6), decay(n, 0.035))
    hiss = times(highpass(noise(n, 1), 3000.0), decay(n, 0.012))
    return finish(mix((tone, 1.0), (hiss, 0.35)), 0.26)


def explosion():
    n = seconds(0.75)
    rumble = times(lowpass(lowpass(noise(n, 2), 900.0), 1400.0), decay(n, 0.22, 0.004))
    crackle = times(highpass(noise(n, 3), 2500.0), decay(n, 0.05))
    thump = times(sweep(n, 110.0, 38.0, "sine", 0.5), decay(n, 0.16, 0.003))
    return finish(mix((rumble, 1.0), (crackle, 0.25), (thump, 0.9)), 0.80, 0.05)


def clink():
    n = seconds(0.16)
    partials = [(2350.0, 1.0, 0.045), (3720.0, 0.6, 0.03), (5310.0, 0.35, 0.02), (6890.0, 0.2, 0.012)]
    parts = [(times(sweep(n, f, f * 0.995), decay(n, tc, 0.0005)), g) for f, g, tc in partials]
    tick = times(highpass(noise(n, 4), 5000.0), decay(n, 0.004, 0.0002))
    return finish(mix(*parts, (tick, 0.5)), 0.42)


def hit():
    n = seconds(0.12)
    body = times(sweep(n, 320.0, 140.0, "triangle", 0.7), decay(n, 0.04, 0.001))
    smack = times(lowpass(noise(n, 5), 2500.0), decay(n, 0.018, 0.0005))
    return finish(mix((body, 1.0), (smack, 0.8)), 0.50)


def shot_down():
    n = seconds(0.17)
    blip = times(sweep(n, 620.0, 1500.0, "square", 0.8), decay(n, 0.05, 0.001))
    sparkle = times(highpass(noise(n, 6), 4000.0), decay(n, 0.03))
    return finish(mix((blip, 1.0), (sparkle, 0.3)), 0.30)


def thunder():
    n = seconds(1.7)
    crack = times(highpass(noise(n, 7), 1500.0), decay(n, 0.06, 0.001))
    roll_noise = lowpass(lowpass(noise(n, 8), 350.0), 500.0)
    # The rumble swells a little after the crack and rolls on in slow waves.
    roll_env = [min(1.0, i / seconds(0.12)) * math.exp(-i / (0.55 * RATE)) *
                (0.75 + 0.25 * math.sin(2.0 * math.pi * 3.1 * i / RATE)) for i in range(n)]
    roll = times(roll_noise, roll_env)
    return finish(mix((crack, 0.45), (roll, 1.0)), 0.85, 0.15)


SOUNDS = [
    ("temp.wav", shot),
    ("temp2.wav", explosion),
    ("temp3.wav", clink),
    ("temp4.wav", hit),
    ("temp5.wav", shot_down),
    ("thunder.wav", thunder),
]


def wav_bytes(samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, round(s * 32767)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    if len(frames) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "data"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, make in SOUNDS:
        samples = make()
        with open(os.path.join(args.out, name), "wb") as stream:
            stream.write(wav_bytes(samples))
        rms = math.sqrt(sum(s * s for s in samples) / len(samples))
        print(f"{name:12s} {len(samples) / RATE:5.2f} s  peak {max(abs(s) for s in samples):.2f}  rms {rms:.3f}")


if __name__ == "__main__":
    main()
