#!/usr/bin/env bash
# Playback speed of a golden replay on the headless runner, drawing included (the drawing changes
# the game, so it cannot be skipped), on one core: the best of a few whole-process runs, as ticks
# a second and as a multiple of real time (a tick is 15 ms).
#
#   bench/replay_speed.sh [REPLAY [RUNS]]     from the source folder, after a build
set -euo pipefail
cd "$(dirname "$0")/.."
replay="$(realpath "${1:-tests/replays/won.mfr}")"
runs="${2:-5}"
game=build/game
[ -x "$game/mofu-headless" ] || { echo "replay_speed: build the game first (cmake --build build)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$game/." "$work/"
ticks=$(python3 tools/replay_dump.py --header "$replay" >/dev/null && python3 tools/replay_dump.py "$replay" | sed -n 's/.*end after \([0-9]*\) ticks.*/\1/p')
[ -n "$ticks" ] || { echo "replay_speed: $replay has no end mark" >&2; exit 1; }
best=""
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$work" && taskset -c 0 ./mofu-headless --replay "$replay" >/dev/null)
    elapsed=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
awk -v ticks="$ticks" -v ns="$best" -v name="$(basename "$replay")" 'BEGIN {
    seconds = ns / 1e9
    printf "%s: %d ticks in %.2f s on one core: %.0f ticks a second, %.0f times real time, %.0f us a tick\n",
        name, ticks, seconds, ticks / seconds, ticks * 0.015 / seconds, seconds * 1e6 / ticks
}'
