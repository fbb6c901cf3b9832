#!/usr/bin/env bash
# Starts the real game under a virtual X server with SDL's dummy audio driver, checks the
# window as a player sees it (title, a 256 x 362 client area below the menu bar, centred on
# the screen, stretching when resized), opens and closes the About box from the keyboard, and
# ends the game through the menu's exit command: the process must exit 0 after its teardown.
# The frame reaches the window through the computed colour conversion on this 24-bit screen.
# Without a display the game must fail with a clear line instead of running unseen.
#
# The client area's size is read from the line the game writes on standard error when
# MOFU_DEBUG_WINDOW is set ("mofu window: ... client 256x362, menu bar 20, window 256x382 ..."),
# and checked against the X window's real size: window height = menu bar + client height.
#
# Usage: desktop_window_test.sh GAME_DIR [BUILD_DIR]
set -euo pipefail

game_dir=${1:?usage: desktop_window_test.sh GAME_DIR [BUILD_DIR]}
for tool in Xvfb xdotool xwininfo xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "desktop_window_test: $tool is missing (tools/install-deps installs it)"; exit 1; }
done
[ -x "$game_dir/mofu" ] || { echo "desktop_window_test: no program $game_dir/mofu"; exit 1; }

# The game writes its settings file into its folder: run it from a copy.
work=$(mktemp -d)
cp -r "$game_dir"/. "$work"/
log=$work/stderr.txt
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "desktop_window_test: $*"
  [ -f "$log" ] && { echo "--- the game's standard error:"; cat "$log"; }
  exit 1
}

# shellcheck source=support/xvfb.sh
. "$(dirname "$0")/support/xvfb.sh"
start_xvfb

# Waits up to 30 s (a sanitizer build on a busy machine starts slowly) for a line matching the pattern on the game's standard error (or for the
# given number of such lines).
wait_for_line() {
  local count=${2:-1}
  for _ in $(seq 300); do
    [ "$(grep -c -- "$1" "$log" 2>/dev/null)" -ge "$count" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for: $1"
    sleep 0.1
  done
  fail "no line matching: $1"
}

# In a sanitizer build, the desktop bus library SDL opens keeps a buffer to the end: not ours.
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Without any display the game says so and fails, rather than run where nobody sees it.
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 ./mofu \
  >/dev/null 2>"$work/nodisplay.txt") || status=$?
[ "$status" != 0 ] && [ "$status" != 124 ] || fail "without a display the game exited with $status"
grep -q "no display" "$work/nodisplay.txt" || fail "without a display: $(cat "$work/nodisplay.txt")"

(cd "$work" && MOFU_DEBUG_WINDOW=1 SDL_AUDIODRIVER=dummy exec ./mofu 2>"$log") &
game_pid=$!

wait_for_line "first frame"
# On this 24-bit screen the frame's 5-5-5 pixels are worked out, not looked up in a table:
# the game checks the working against the window format's own mapping for every colour
# first and falls back to the table on any difference.
wait_for_line "frame pixels "
grep -q "frame pixels worked out for the window format SDL_PIXELFORMAT_RGB888" "$log" ||
  fail "the frame's pixels are not worked out for this screen: $(grep -m1 'frame pixels' "$log")"
wid=$(xdotool search --name '^mofu\^2$' | head -1)
[ -n "$wid" ] || fail "no window titled mofu^2"
title=$(xdotool getwindowname "$wid")
[ "$title" = "mofu^2" ] || fail "window title is '$title'"

line=$(grep -m1 'mofu window: "' "$log")
[[ $line =~ client\ ([0-9]+)x([0-9]+),\ menu\ bar\ ([0-9]+) ]] || fail "no client size in: $line"
client_w=${BASH_REMATCH[1]} client_h=${BASH_REMATCH[2]} bar=${BASH_REMATCH[3]}
[ "$client_w" = 256 ] && [ "$client_h" = 362 ] || fail "client area is ${client_w}x${client_h}, not 256x362"

info=$(xwininfo -id "$wid")
width=$(sed -n 's/^ *Width: *//p' <<<"$info")
height=$(sed -n 's/^ *Height: *//p' <<<"$info")
left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
[ "$width" = 256 ] || fail "window is $width wide"
[ "$height" = $((362 + bar)) ] || fail "window is $height high, not menu bar $bar + 362"
[ "$left" = $(((1024 - width) / 2)) ] && [ "$top" = $(((768 - height) / 2)) ] ||
  fail "window at $left,$top is not centred on the 1024 x 768 screen"

# Enlarging the window stretches the frame; the menu bar keeps its height.
xdotool windowsize "$wid" 512 $((724 + bar))
wait_for_line "client 512x724, menu bar $bar"

# The About box with the mouse: a click on the Help title opens its popup, a click on the
# item opens the box; Enter closes it.
xdotool mousemove $((left + 100)) $((top + 200))
xdotool windowfocus "$wid"
sleep 0.2
xdotool mousemove $((left + 100)) $((top + 10)) click 1
sleep 0.2
xdotool mousemove $((left + 110)) $((top + bar + 12)) click 1
wait_for_line "About box open"
xdotool key Return
wait_for_line "About box closed"

# And with the keyboard, typed at once: Alt+H, A opens it, Escape closes it.
sleep 0.2
xdotool key alt+h a
wait_for_line "About box open" 2
kill -0 "$game_pid" 2>/dev/null || fail "the game ended with the About box"
xdotool key Escape
wait_for_line "About box closed" 2

# Alt alone lights the menu bar; Right moves to Help, Enter opens it, Enter chooses About.
sleep 0.2
xdotool key alt Right Return Return
wait_for_line "About box open" 3
xdotool key Escape
wait_for_line "About box closed" 3

# Exit (105) from the File menu: Alt+F, then X.
sleep 0.2
xdotool key alt+f x
for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "the game is still running after the exit command"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" = 0 ] || fail "the game exited with $status"
echo "desktop_window_test: window 256x362 below a ${bar}-pixel menu bar, About box and exit command work"
