#!/usr/bin/env bash
# The golden replays hold the game still: each recorded game in tests/replays/ must play back
# with every checkpoint of its state the same (--verify) and the same mode changes. A golden that
# stops verifying means a change made the game play differently; tools/record-golden re-records
# them when that is meant, in the same commit.
# Arguments: the game folder, the build folder.
set -euo pipefail
game="${1:?game folder}"
replays="$(cd "$(dirname "$0")" && pwd)/replays"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

count=0
failed=0
for replay in "$replays"/*.mfr; do
    name=$(basename "$replay" .mfr)
    rm -rf "$work/game"
    cp -r "$game/." "$work/game/"
    status=0
    (cd "$work/game" && ./mofu-headless --replay "$replay" --verify >"$work/modes.txt" 2>"$work/err.txt") || status=$?
    if [ "$status" != 0 ]; then
        echo "golden_replays_test: $name does not verify (exit code $status): $(cat "$work/err.txt")" >&2
        failed=1
    elif ! cmp -s "$work/modes.txt" "$replays/$name.modes"; then
        echo "golden_replays_test: $name changes modes differently:" >&2
        diff "$replays/$name.modes" "$work/modes.txt" >&2 || true
        failed=1
    fi
    count=$((count + 1))
done
[ "$count" -ge 4 ] || { echo "golden_replays_test: only $count golden replays in $replays" >&2; exit 1; }
[ "$failed" = 0 ] || exit 1
echo "golden_replays_test: $count golden replays verify"
