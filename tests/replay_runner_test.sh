#!/usr/bin/env bash
# Recording and playback on the headless runner:
# - a recorded game and the same game unrecorded end in the same state and show the same frames,
#   and the settings file is left as it was;
# - the recording plays back with --verify to the same state; a changed key byte desyncs with a
#   line naming the tick and exit code 5;
# - a stage map other than the recorded one is refused, naming the file, unless --force;
# - a recording killed midway leaves a side file that plays to its last tick, then exit code 2;
# - a file that is not a replay is refused with exit code 2.
# Arguments: the game folder, the build folder.
set -euo pipefail
game="${1:?game folder}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() {
    echo "replay_runner_test: $*" >&2
    exit 1
}

fresh() {  # a fresh copy of the game folder, sound and music off, invincibility off
    rm -rf "$work/$1"
    cp -r "$game/." "$work/$1/"
    printf '[\x82\xe0\x82\xd3\x90\xdd\x92\xe8]\r\nmidifile=\r\n\x8c\xf8\x89\xca\x89\xb9=0\r\n\x94\x77\x8c\x69\x89\xb9\x8a\x79=0\r\n\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68=0\r\n' >"$work/$1/mofu.ini"
}

# Fire tapped and the ship swept left and right: the game starts, scores and dies.
keys="$work/keys.txt"
awk 'BEGIN {
    print "5 Z down"; print "6 Z up"
    for (t = 10; t <= 1500; t += 2) print t, "Z", (t % 4 ? "down" : "up")
    for (t = 120; t < 1500; t += 100) { print t, "LEFT down"; print t + 50, "LEFT up"; print t + 50, "RIGHT down"; print t + 100, "RIGHT up" }
}' >"$keys"
run=(--ticks 1500 --seed 11 --keys "$keys" --png 700:frame.png --state state.json)

fresh plain
(cd "$work/plain" && ./mofu-headless "${run[@]}" >modes.txt)
fresh recorded
(cd "$work/recorded" && ./mofu-headless "${run[@]}" --record game.mfr >modes.txt)
[ -f "$work/recorded/game.mfr" ] || fail "no recording was written"
[ ! -e "$work/recorded/game.mfr.part" ] || fail "the side file is left behind"
for f in state.json frame.png modes.txt mofu.ini; do
    cmp -s "$work/plain/$f" "$work/recorded/$f" || fail "recording changed $f"
done
grep -q ' 1 3$' "$work/plain/modes.txt" || fail "the test game did not end in name entry: $(cat "$work/plain/modes.txt")"

# Played back: the same modes, the same state, the same frame.
fresh playback
cp "$work/recorded/game.mfr" "$work/playback/"
(cd "$work/playback" && ./mofu-headless --replay game.mfr --verify --png 700:frame.png --state state.json >modes.txt) ||
    fail "the recording does not verify"
for f in state.json frame.png modes.txt; do
    cmp -s "$work/plain/$f" "$work/playback/$f" || fail "playback differs in $f"
done

# One key byte changed: the first Z change after tick 400 becomes an X.
python3 "$source_dir/tools/replay_dump.py" "$work/recorded/game.mfr" >"$work/dump.txt"
offset=$(awk '/ tick [0-9]+:/ { split($3, t, ":"); if (t[1] + 0 > 400 && match($0, /5a=toggled@[0-9]+/)) { print substr($0, RSTART + 11, RLENGTH - 11); exit } }' "$work/dump.txt")
[ -n "$offset" ] || fail "no key change of Z with its code after tick 400"
cp "$work/recorded/game.mfr" "$work/playback/changed.mfr"
printf 'X' | dd of="$work/playback/changed.mfr" bs=1 seek="$offset" conv=notrunc status=none
status=0
(cd "$work/playback" && ./mofu-headless --replay changed.mfr --verify >/dev/null 2>err.txt) || status=$?
[ "$status" = 5 ] || fail "a changed key byte gave exit code $status, not 5: $(cat "$work/playback/err.txt")"
grep -Eq '^desync at tick [0-9]+ \(checkpoint [0-9]+\): .*digest differs$' "$work/playback/err.txt" ||
    fail "no desync line: $(cat "$work/playback/err.txt")"
[ "$(wc -l <"$work/playback/err.txt")" = 1 ] || fail "more than one line: $(cat "$work/playback/err.txt")"

# Another stage map: refused, naming it; --force plays it anyway.
printf '\x01' | dd of="$work/playback/stage1.mmp" bs=1 seek=100 conv=notrunc status=none
status=0
(cd "$work/playback" && ./mofu-headless --replay game.mfr >/dev/null 2>err.txt) || status=$?
[ "$status" = 2 ] || fail "another stage map gave exit code $status, not 2"
grep -q 'another stage1.mmp' "$work/playback/err.txt" || fail "the refusal does not name the stage map: $(cat "$work/playback/err.txt")"
status=0
(cd "$work/playback" && ./mofu-headless --replay game.mfr --force >/dev/null 2>err.txt) || status=$?
[ "$status" = 0 ] || fail "--force did not play the replay: exit code $status"

# A recording killed midway: its side file plays to its last whole tick and says so.
fresh killed
(cd "$work/killed" && exec ./mofu-headless --ticks 100000000 --seed 3 --record long.mfr >/dev/null) &
pid=$!
for _ in $(seq 100); do
    [ -s "$work/killed/long.mfr.part" ] && [ "$(stat -c %s "$work/killed/long.mfr.part")" -gt 2000 ] && break
    sleep 0.1
done
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ ! -e "$work/killed/long.mfr" ] || fail "a killed recording was put in place"
status=0
(cd "$work/killed" && ./mofu-headless --replay long.mfr.part --verify >/dev/null 2>err.txt) || status=$?
[ "$status" = 2 ] || fail "a killed recording gave exit code $status, not 2: $(cat "$work/killed/err.txt")"
grep -Eq 'stops after tick [0-9]+, before its end mark; played [0-9]+ ticks' "$work/killed/err.txt" ||
    fail "a killed recording: $(cat "$work/killed/err.txt")"
grep -q desync "$work/killed/err.txt" && fail "a killed recording desyncs: $(cat "$work/killed/err.txt")"

# Not a replay at all.
status=0
(cd "$work/killed" && ./mofu-headless --replay mofu.ini 2>err.txt >/dev/null) || status=$?
[ "$status" = 2 ] && grep -q 'not a replay' "$work/killed/err.txt" || fail "the settings file as a replay: exit $status, $(cat "$work/killed/err.txt")"

echo "replay_runner_test: recorded, played back, desync and refusals all as expected"
