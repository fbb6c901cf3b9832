#!/usr/bin/env bash
# Plays one whole game on the headless runner (invincible, firing and swaying until the final
# boss falls, then spelling an empty name) and saves a frame of every mode into the build
# folder: the title, the stage start, play with enemies and bullets, a kill with the large
# score, the ending, name entry and the high-score roll. Each frame must show something and
# differ from every other.
set -euo pipefail
game_dir=$1
build_dir=$2
mkdir -p "$build_dir/frames"
frames=$(cd "$build_dir/frames" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game_dir"/. "$work"/
rm -f "$frames"/*.png
export SDL_AUDIODRIVER=dummy

exec python3 - "$work" "$frames" <<'PY'
import os, subprocess, sys, hashlib, json
work, frames = sys.argv[1], sys.argv[2]
os.chdir(work)

# Invincible, so the stage can be won whatever the bullets do.
ini = open('mofu.ini', 'rb').read()
ini = ini.replace('無敵モード=0'.encode('cp932'), '無敵モード=1'.encode('cp932'))
open('mofu.ini', 'wb').write(ini)

def script(fire_until, name_at=None):
    events = [(5, 'Z down'), (6, 'Z up')]
    for t in range(10, fire_until, 4):
        events += [(t, 'Z down'), (t + 1, 'Z up')]
    for k in range(0, fire_until, 200):
        key = 'LEFT' if (k // 200) % 2 == 0 else 'RIGHT'
        events += [(k + 10, key + ' down'), (k + 110, key + ' up')]
    if name_at is not None:
        # One step left from glyph 0 is the done glyph; choosing it ends the name.
        events += [(name_at, 'Z up'), (name_at + 1, 'LEFT down'), (name_at + 2, 'LEFT up'),
                   (name_at + 10, 'Z down'), (name_at + 11, 'Z up')]
    events.sort(key=lambda e: e[0])
    with open('keys.txt', 'w') as f:
        f.write(''.join(f'{t} {e}\n' for t, e in events))

def run(ticks, *extra):
    out = subprocess.run(['./mofu-headless', '--seed', '7', '--keys', 'keys.txt', '--ticks', str(ticks),
                          '--state', 'state.json', *extra], capture_output=True, text=True, check=True).stdout
    changes = [tuple(int(v) for v in line.split()) for line in out.splitlines() if line.strip()]
    return changes, json.load(open('state.json'))

def first_tick(changes, mode):
    return next(t for t, before, after in changes if after == mode)

# First run: when each mode begins.
script(60000)
changes, _ = run(40000)
ending = first_tick(changes, 7)
script(ending)
changes, _ = run(ending + 6000)
entry = first_tick(changes, 3)
script(ending, entry + 20)
changes, _ = run(entry + 2000)
playing, roll = first_tick(changes, 1), first_tick(changes, 4)

# The first kill: the score first reaches 1 (it never falls during a stage).
lo, hi = playing, playing + 250
while hi < ending and run(hi)[1]['score'] < 1:
    lo, hi = hi, min(ending, playing + 2 * (hi - playing))
while lo < hi:
    mid = (lo + hi) // 2
    if run(mid)[1]['score'] >= 1:
        hi = mid
    else:
        lo = mid + 1
kill = lo

shots = {'title': 3, 'stage-start': 60, 'play': playing + 400, 'kill': kill + 1,
         'ending': ending + 300, 'name-entry': entry + 5, 'high-scores': roll + 200}
args = []
for name, tick in shots.items():
    args += ['--png', f'{tick}:{frames}/{name}.png']
run(roll + 220, *args)

digests = {}
for name in shots:
    path = os.path.join(frames, name + '.png')
    data = open(path, 'rb').read()
    # A blank frame compresses to a few hundred bytes; a drawn one to several thousand.
    assert len(data) > 2000, f'{name}: the frame looks blank ({len(data)} bytes)'
    digests.setdefault(hashlib.sha1(data).hexdigest(), []).append(name)
same = [names for names in digests.values() if len(names) > 1]
assert not same, f'identical frames: {same}'
print('frames of every mode saved in', frames, shots)
PY
