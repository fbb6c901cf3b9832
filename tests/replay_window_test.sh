#!/usr/bin/env bash
# A game recorded in the real window under Xvfb, with keys from xdotool, an About box opened in
# play and the focus lost and won back, plays back on the headless runner with --verify; with one
# byte of its key data changed it desyncs, naming the tick. Then the window plays the recording:
# its title says it is a replay, Escape ends the playback and the title says so no more, and the
# game goes on to its exit command.
# Arguments: the game folder, the build folder.
set -euo pipefail

game_dir=${1:?game folder}
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
for tool in Xvfb xdotool xdpyinfo xev; do
  command -v "$tool" >/dev/null || { echo "replay_window_test: $tool is missing (tools/install-deps installs it)"; exit 1; }
done
work=$(mktemp -d)
cp -r "$game_dir"/. "$work"/
printf '[\x82\xe0\x82\xd3\x90\xdd\x92\xe8]\r\nmidifile=\r\n\x8c\xf8\x89\xca\x89\xb9=0\r\n\x94\x77\x8c\x69\x89\xb9\x8a\x79=0\r\n\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68=0\r\n' >"$work/mofu.ini"
log=$work/stderr.txt
xvfb_pid=""
game_pid=""
xev_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xev_pid" ] && kill "$xev_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "replay_window_test: $*"
  [ -f "$log" ] && { echo "--- the game's standard error:"; cat "$log"; }
  exit 1
}

# shellcheck source=support/xvfb.sh
. "$(dirname "$0")/support/xvfb.sh"
start_xvfb

wait_for_line() {
  local count=${2:-1}
  for _ in $(seq 300); do
    [ "$(grep -c -- "$1" "$log" 2>/dev/null)" -ge "$count" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for: $1"
    sleep 0.1
  done
  fail "no line matching: $1"
}
wait_for_exit() {
  for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "the game is still running after the exit command"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" = 0 ] || fail "the game exited with $status"
}
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Recording a game in the window.
(cd "$work" && MOFU_DEBUG_WINDOW=1 SDL_AUDIODRIVER=dummy exec ./mofu --record window.mfr 2>"$log") &
game_pid=$!
wait_for_line "first frame"
wid=$(xdotool search --name '^mofu\^2$' | head -1)
[ -n "$wid" ] || fail "no window titled mofu^2"
xdotool windowfocus "$wid"
sleep 0.5
xdotool key z
sleep 1.8
for i in $(seq 40); do
  xdotool keydown z
  [ $((i % 10)) = 0 ] && xdotool keydown Left
  sleep 0.04
  xdotool keyup z
  [ $((i % 10)) = 5 ] && xdotool keyup Left
  sleep 0.04
done
xdotool keyup Left
xdotool key alt+h a
wait_for_line "About box open"
sleep 0.5
xdotool key Escape
wait_for_line "About box closed"
xev -geometry 60x60+0+0 >/dev/null 2>&1 &
xev_pid=$!
for _ in $(seq 50); do xdotool search --name 'Event Tester' >/dev/null 2>&1 && break; sleep 0.1; done
xdotool windowfocus "$(xdotool search --name 'Event Tester' | head -1)"
wait_for_line "mofu window: inactive"
sleep 0.5
xdotool windowfocus "$wid"
wait_for_line "mofu window: active"
kill "$xev_pid" 2>/dev/null || true
xev_pid=""
for i in $(seq 20); do xdotool keydown z; sleep 0.04; xdotool keyup z; sleep 0.04; done
xdotool key alt+f x
wait_for_exit
[ -f "$work/window.mfr" ] || fail "no recording was written"

# Played back headless, every checkpoint the same.
(cd "$work" && ./mofu-headless --replay window.mfr --verify >modes.txt 2>err.txt) ||
  fail "the window's recording does not verify headless: $(cat "$work/err.txt")"
grep -q ' 5 1$' "$work/modes.txt" || fail "the recorded game never reached play: $(cat "$work/modes.txt")"

# One key byte changed: a Z change after the game began becomes an X.
python3 "$source_dir/tools/replay_dump.py" "$work/window.mfr" >"$work/dump.txt"
start=$(awk '$3 == 1 { print $1; exit }' "$work/modes.txt")
offset=$(awk -v start="$start" '/ tick [0-9]+:/ { split($3, t, ":"); if (t[1] + 0 > start && match($0, /5a=toggled@[0-9]+/)) { print substr($0, RSTART + 11, RLENGTH - 11); exit } }' "$work/dump.txt")
[ -n "$offset" ] || fail "no key change of Z with its code in play: $(head -40 "$work/dump.txt")"
cp "$work/window.mfr" "$work/changed.mfr"
printf 'X' | dd of="$work/changed.mfr" bs=1 seek="$offset" conv=notrunc status=none
status=0
(cd "$work" && ./mofu-headless --replay changed.mfr --verify >/dev/null 2>err.txt) || status=$?
[ "$status" = 5 ] || fail "a changed key byte gave exit code $status: $(cat "$work/err.txt")"
grep -Eq '^desync at tick [0-9]+ \(checkpoint [0-9]+\)' "$work/err.txt" || fail "no desync line: $(cat "$work/err.txt")"

# Played in the window: a replay by its title until Escape, then the game is the player's.
: >"$log"
(cd "$work" && MOFU_DEBUG_WINDOW=1 SDL_AUDIODRIVER=dummy exec ./mofu --replay window.mfr 2>"$log") &
game_pid=$!
wait_for_line "first frame"
wid=$(xdotool search --name '^mofu\^2 - replay$' | head -1)
[ -n "$wid" ] || fail "no window titled as a replay: $(xdotool search --name mofu getwindowname %@ 2>/dev/null)"
xdotool windowfocus "$wid"
sleep 1.5
xdotool key Escape
for _ in $(seq 50); do [ "$(xdotool getwindowname "$wid")" = "mofu^2" ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$wid")" = "mofu^2" ] || fail "after Escape the title is '$(xdotool getwindowname "$wid")'"
xdotool key alt+f x
wait_for_exit
echo "replay_window_test: a game recorded in the window verifies headless, desyncs when changed, and plays in the window"
