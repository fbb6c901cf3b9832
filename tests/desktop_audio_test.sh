#!/usr/bin/env bash
# Plays the real game under a virtual X server with SDL's file-writing audio driver and checks
# what it would have sounded like:
#   1. with the shipped settings the title screen plays the music (the stream is not silent),
#      which falls silent while another window has the focus and comes back with it;
#   2. with the music switched off the title screen is silent, and playing a stage (tapping
#      the fire key) makes the sound effects heard;
# and that the game still exits cleanly through its menu with sound running.
#
# The stream is 32-bit float stereo, written by SDL as the game's mixer produces it.
#
# Usage: desktop_audio_test.sh GAME_DIR [BUILD_DIR]
set -euo pipefail

game_dir=${1:?usage: desktop_audio_test.sh GAME_DIR [BUILD_DIR]}
for tool in Xvfb xdotool xdpyinfo xmessage python3; do
  command -v "$tool" >/dev/null || { echo "desktop_audio_test: $tool is missing (tools/install-deps installs it)"; exit 1; }
done
[ -x "$game_dir/mofu" ] || { echo "desktop_audio_test: no program $game_dir/mofu"; exit 1; }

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

display=""
for n in $(seq 161 230); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $display"

wait_for_line() {
  for _ in $(seq 150); do
    grep -q -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for: $1"
    sleep 0.1
  done
  fail "no line matching: $1"
}

# Starts the game in its own copy of the game folder ($1), its sound going to $1/sound.raw.
start_game() {
  local folder=$1
  log=$folder/stderr.txt
  (cd "$folder" && MOFU_DEBUG_WINDOW=1 SDL_AUDIODRIVER=${TEST_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE="$folder/sound.raw" \
     exec ./mofu 2>"$log") &
  game_pid=$!
  wait_for_line "first frame"
  wid=$(xdotool search --name '^mofu\^2$' | head -1)
  [ -n "$wid" ] || fail "no window titled mofu^2"
  xdotool windowfocus "$wid"
}

stop_game() {
  xdotool windowfocus "$wid"
  sleep 0.2
  xdotool key alt+f
  xdotool key x
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit through its menu with sound running"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" = 0 ] || fail "the game exited with $status"
}

bytes_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# Loudness (root mean square) of the stream from byte offset $2 to $3 (the end when empty).
loudness() {
  python3 - "$@" <<'PY'
import array, math, sys
path, start = sys.argv[1], int(sys.argv[2])
end = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else None
with open(path, "rb") as stream:
    data = stream.read()
data = data[start - start % 8:(end - end % 8) if end is not None else len(data) - len(data) % 8]
samples = array.array("f")
samples.frombytes(data)
if not samples:
    print("0.0")
else:
    print(f"{math.sqrt(sum(s * s for s in samples) / len(samples)):.6f}")
PY
}

above() { python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)" "$1" "$2"; }

# 1. The shipped settings: the title screen plays the music; it pauses while another window
#    has the focus and plays on when the game has it back.
run1=$work/shipped
mkdir "$run1"
cp -r "$game_dir"/. "$run1"/
start_game "$run1"
sleep 4
away_at=$(bytes_of "$run1/sound.raw")
xmessage -name mofu-elsewhere -geometry +0+0 "elsewhere" &
other_pid=$!
other=""
for _ in $(seq 50); do
  other=$(xdotool search --classname '^mofu-elsewhere$' 2>/dev/null | head -1) && [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "no second window to move the focus to"
xdotool windowfocus "$other"
sleep 2
back_at=$(bytes_of "$run1/sound.raw")
xdotool windowfocus "$wid"
sleep 2
kill "$other_pid" 2>/dev/null || true
other_pid=""
stop_game
size=$(bytes_of "$run1/sound.raw")
[ "$size" -gt 352800 ] || fail "less than a second of sound was written ($size bytes)"
music=$(loudness "$run1/sound.raw" 88200 "$away_at")
above "$music" 0.005 || fail "the title screen is silent with the music on (loudness $music)"
# A third of a second for the focus change to reach the game and its sound to drain.
paused=$(loudness "$run1/sound.raw" $((away_at + 117600)) "$back_at")
above 0.0005 "$paused" || fail "the music went on while the window was inactive (loudness $paused)"
resumed=$(loudness "$run1/sound.raw" $((back_at + 117600)) "")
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
start_game "$run2"
sleep 2
pressed_at=$(bytes_of "$run2/sound.raw")
title=$(loudness "$run2/sound.raw" 0 "$pressed_at")
above 0.0005 "$title" || fail "the title screen is not silent with the music off (loudness $title)"
# Z starts the stage; after its 100-tick opening each tap fires a shot.
for _ in $(seq 40); do
  xdotool key z
  sleep 0.1
done
stop_game
effects=$(loudness "$run2/sound.raw" "$pressed_at" "")
above "$effects" 0.002 || fail "playing a stage made no sound effects heard (loudness $effects)"

echo "desktop_audio_test: title music loudness $music, $paused while inactive, $resumed after; with the music off the title is silent ($title) and a stage sounds ($effects)"
