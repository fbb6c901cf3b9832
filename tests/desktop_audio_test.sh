#!/usr/bin/env bash
# Plays the real game under a virtual X server with SDL's file-writing audio driver and checks
# what it would have sounded like:
#   1. with the shipped settings the title screen plays the music (the stream is not silent),
#      which falls silent while another window has the focus and comes back with it;
#   2. with the music switched off the title screen is silent, and playing a stage (tapping
#      the fire key) makes the sound effects heard;
# and that the game still exits cleanly through its menu with sound running.
#
# The stream is 32-bit float stereo at 44100 Hz, written by SDL as the game's mixer produces
# it and at the pace a sound card would take it, so stretches of it are measured in bytes of
# the stream rather than in seconds of the clock: a slow machine only makes the test wait.
# Xvfb chooses a free display itself, so this runs beside other tests that start their own.
#
# Usage: desktop_audio_test.sh GAME_DIR [BUILD_DIR]
set -euo pipefail

game_dir=${1:?usage: desktop_audio_test.sh GAME_DIR [BUILD_DIR]}
for tool in Xvfb xdotool xdpyinfo xmessage python3; do
  command -v "$tool" >/dev/null || { echo "desktop_audio_test: $tool is missing (tools/install-deps installs it)"; exit 1; }
done
[ -x "$game_dir/mofu" ] || { echo "desktop_audio_test: no program $game_dir/mofu"; exit 1; }

# Bytes of the stream in one second: 44100 frames of two 4-byte samples.
second=352800

work=$(mktemp -d)
log=""
# In a sanitizer build, the session bus library that SDL's video set-up uses may keep a read
# buffer at exit; that is not the game's memory.
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
xvfb_pid=""
game_pid=""
other_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "desktop_audio_test: $*"
  [ -n "$log" ] && [ -f "$log" ] && { echo "--- the game's standard error:"; cat "$log"; }
  exit 1
}

# shellcheck source=support/xvfb.sh
. "$(dirname "$0")/support/xvfb.sh"
start_xvfb

# Waits up to 30 s (a sanitizer build on a busy machine starts slowly) for a line matching
# the pattern on the game's standard error.
wait_for_line() {
  for _ in $(seq 300); do
    grep -q -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for: $1"
    sleep 0.1
  done
  fail "no line matching: $1"
}

bytes_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# Waits up to 30 s for the stream $1 to hold at least $2 bytes.
wait_for_bytes() {
  for _ in $(seq 300); do
    [ "$(bytes_of "$1")" -ge "$2" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while its sound was awaited"
    sleep 0.1
  done
  fail "the sound stream stopped short of $2 bytes ($(bytes_of "$1"))"
}

# Loudness (root mean square) of the stream $1 from byte offset $2 to $3 (the end when empty).
loudness() {
  python3 - "$@" <<'PY'
import array, math, sys
path, start = sys.argv[1], int(sys.argv[2])
end = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else None
start -= start % 8
with open(path, "rb") as stream:
    stream.seek(start)
    data = stream.read() if end is None else stream.read(max(0, end - start))
data = data[:len(data) - len(data) % 8]
samples = array.array("f")
samples.frombytes(data)
if not samples:
    print("0.0")
else:
    print(f"{math.sqrt(sum(s * s for s in samples) / len(samples)):.6f}")
PY
}

# The loudest second of the stream $1 from byte offset $2 on.
loudest_second() {
  python3 - "$@" <<'PY'
import array, math, sys
path, start = sys.argv[1], int(sys.argv[2])
with open(path, "rb") as stream:
    stream.seek(start - start % 8)
    data = stream.read()
samples = array.array("f")
samples.frombytes(data[:len(data) - len(data) % 8])
window = 2 * 44100
loudest = 0.0
for at in range(0, max(1, len(samples) - window + 1), window // 4):
    part = samples[at:at + window]
    if part:
        loudest = max(loudest, math.sqrt(sum(s * s for s in part) / len(part)))
print(f"{loudest:.6f}")
PY
}

above() { python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)" "$1" "$2"; }

# Waits up to 15 s for the last quarter second of the stream $1 to be quieter than $2
# ("quiet") or louder than it ("loud"); prints the stream's size at that moment.
wait_for_level() {
  local stream=$1 threshold=$2 wanted=$3 size level
  for _ in $(seq 75); do
    size=$(bytes_of "$stream")
    level=$(loudness "$stream" $((size > 88200 ? size - 88200 : 0)) "$size")
    if [ "$wanted" = quiet ]; then
      above "$threshold" "$level" && { echo "$size"; return 0; }
    else
      above "$level" "$threshold" && { echo "$size"; return 0; }
    fi
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Starts the game in its own copy of the game folder ($1), its sound going to $1/sound.raw.
start_game() {
  local folder=$1
  log=$folder/stderr.txt
  (cd "$folder" && MOFU_DEBUG_WINDOW=1 SDL_AUDIODRIVER=${TEST_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE="$folder/sound.raw" \
     exec ./mofu 2>"$log") &
  game_pid=$!
  wait_for_line "first frame"
  wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --name '^mofu\^2$' 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window titled mofu^2"
  xdotool windowfocus "$wid"
}

# Exit from the File menu (Alt+F, X); sent again should the keys have come before the focus.
stop_game() {
  for _ in 1 2 3; do
    xdotool windowfocus "$wid" 2>/dev/null || true
    sleep 0.2
    xdotool key alt+f
    xdotool key x
    for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null || break
    xdotool key Escape Escape 2>/dev/null || true
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit through its menu with sound running"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" = 0 ] || fail "the game exited with $status"
}

# 1. The shipped settings: the title screen plays the music; it pauses while another window
#    has the focus and plays on when the game has it back.
run1=$work/shipped
mkdir "$run1"
cp -r "$game_dir"/. "$run1"/
stream=$run1/sound.raw
start_game "$run1"
wait_for_bytes "$stream" $((4 * second))
away_at=$(bytes_of "$stream")
xmessage -name mofu-elsewhere -geometry +0+0 "elsewhere" &
other_pid=$!
other=""
for _ in $(seq 100); do
  other=$(xdotool search --classname '^mofu-elsewhere$' 2>/dev/null | head -1) && [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "no second window to move the focus to"
xdotool windowfocus "$other"
quiet_at=$(wait_for_level "$stream" 0.0005 quiet) || fail "the music went on while the window was inactive"
# It stays silent for a second and a half of the stream.
wait_for_bytes "$stream" $((quiet_at + 3 * second / 2))
back_at=$(bytes_of "$stream")
xdotool windowfocus "$wid"
loud_at=$(wait_for_level "$stream" 0.005 loud) || fail "the music did not come back with the focus"
wait_for_bytes "$stream" $((loud_at + 3 * second / 2))
kill "$other_pid" 2>/dev/null || true
other_pid=""
stop_game
size=$(bytes_of "$stream")
[ "$size" -gt "$second" ] || fail "less than a second of sound was written ($size bytes)"
music=$(loudness "$stream" 88200 "$away_at")
above "$music" 0.005 || fail "the title screen is silent with the music on (loudness $music)"
paused=$(loudness "$stream" "$quiet_at" "$back_at")
above 0.0005 "$paused" || fail "the music went on while the window was inactive (loudness $paused)"
resumed=$(loudness "$stream" "$loud_at" "")
above "$resumed" 0.005 || fail "the music did not come back with the focus (loudness $resumed)"
if grep -q "mofu: " "$log"; then fail "the game complained about its sound"; fi

# 2. Music off, sound effects on: the title is silent; a stage with shots is not.
run2=$work/effects
mkdir "$run2"
cp -r "$game_dir"/. "$run2"/
python3 - "$run2/mofu.ini" <<'PY'
import sys
lines = ["[もふ設定]", "midifile=music.mid", "効果音=1", "背景音楽=0", "無敵モード=1"]
open(sys.argv[1], "wb").write("".join(l + "\r\n" for l in lines).encode("cp932"))
PY
stream=$run2/sound.raw
start_game "$run2"
wait_for_bytes "$stream" $((2 * second))
pressed_at=$(bytes_of "$stream")
title=$(loudness "$stream" 0 "$pressed_at")
above 0.0005 "$title" || fail "the title screen is not silent with the music off (loudness $title)"
# Z starts the stage; after its 100-tick opening each tap fires a shot. Taps go on until the
# shots are heard, or for fifteen seconds.
for tap in $(seq 150); do
  xdotool key z
  sleep 0.1
  if [ $((tap % 10)) = 0 ] && [ "$tap" -ge 40 ]; then
    size=$(bytes_of "$stream")
    above "$(loudness "$stream" $((size - second)) "$size")" 0.002 && break
  fi
done
stop_game
effects=$(loudest_second "$stream" "$pressed_at")
above "$effects" 0.002 || fail "playing a stage made no sound effects heard (loudness $effects)"

echo "desktop_audio_test: title music loudness $music, $paused while inactive, $resumed after; with the music off the title is silent ($title) and a stage sounds ($effects)"
