# Shared by the desktop tests: starts Xvfb on a display number it picks itself (so parallel
# runs never collide), sets DISPLAY and xvfb_pid, and waits until the server answers.
# Needs $work (a scratch folder) and a fail function.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display.txt" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
  [ -s "$work/display.txt" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display.txt")"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"
}
