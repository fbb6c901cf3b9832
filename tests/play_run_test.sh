#!/usr/bin/env bash
# A short game played by a key script on the headless runner: Z pressed at tick 5 starts the
# stage, then Z is tapped every 4 ticks while the ship sweeps left and right. After 3000 ticks
# the game must have scored and still have enemies on the field.
# Arguments: the game folder, the build folder.
set -euo pipefail
game="${1:?game folder}"
runner="$game/mofu-headless"
if [ ! -x "$runner" ]; then
    echo "play_run_test: no runner at $runner" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A copy of the game folder, so that the settings file written back at start-up stays ours.
cp -r "$game/." "$work/"
# Sound and music off, invincibility off (the settings file is in Shift-JIS).
printf '[\x82\xe0\x82\xd3\x90\xdd\x92\xe8]\r\nmidifile=\r\n\x8c\xf8\x89\xca\x89\xb9=0\r\n\x94\x77\x8c\x69\x89\xb9\x8a\x79=0\r\n\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68=0\r\n' > "$work/mofu.ini"

keys="$work/keys.txt"
{
    echo "5 Z down"
    echo "6 Z up"
    for ((t = 10; t < 3000; t += 4)); do
        echo "$t Z down"
        echo "$((t + 2)) Z up"
    done
    # Sweep: 40 ticks left, 40 ticks right, over and over.
    for ((t = 120; t < 3000; t += 80)); do
        echo "$t LEFT down"
        echo "$((t + 40)) LEFT up"
        echo "$((t + 40)) RIGHT down"
        echo "$((t + 80)) RIGHT up"
    done
} > "$keys"

state="$work/state.json"
(cd "$work" && ./mofu-headless --ticks 3000 --seed 1 --keys "$keys" --state "$state" > "$work/modes.txt")

python3 - "$state" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
problems = []
if state["ticksRun"] != 3000:
    problems.append(f"ran {state['ticksRun']} ticks, expected 3000")
if state["score"] <= 0:
    problems.append(f"score {state['score']}, expected above 0")
if state["enemies"] <= 0:
    problems.append(f"{state['enemies']} enemies on the field, expected some")
if problems:
    print("play_run_test: " + "; ".join(problems) + f"\nstate: {state}", file=sys.stderr)
    sys.exit(1)
print(f"play_run_test: score {state['score']}, {state['enemies']} enemies, mode {state['mode']}")
PY
