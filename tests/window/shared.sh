# shellcheck shell=bash
# What the window's end-to-end tests share, sourced by them: the runs'
# settings, a virtual X server of the test's own, the program's window found,
# and a run's outputs checked whole. The test sets $here (its folder) before,
# and defines fail (ends the test with a message), $work (its files) and
# $prog (the program's process).

export LC_ALL=C.UTF-8
# In the sanitizers' build: what SDL2 and D-Bus keep to the end is theirs.
export LSAN_OPTIONS="suppressions=$here/leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The window on the test's X server, through SDL's X11 driver.
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# new_server [WIDTHxHEIGHT]: an Xvfb (1024x768 unless told) with nothing on
# it, its display number its own (-displayfd), kept as it is between clients
# (-noreset); sets $server and DISPLAY.
new_server() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  server=$!
  local waited
  for ((waited = 0; waited < 1000; waited++)); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.02
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# Sets $window to the program's visible window, when it has one.
window_shown() {
  window=$(xdotool search --onlyvisible --pid "$prog" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && return 0
  kill -0 "$prog" 2>/dev/null || fail "the program ended without a window"
  return 1
}

# outputs_whole PREFIX: the trace (PREFIX.trace), screenshot (.png), sound
# file (.wav) and, where there is one, recording (.rec) of a run that
# started, each whole.
outputs_whole() {
  local p=$1
  [ "$(tail -c1 "$p.trace" | od -An -c | tr -d ' ')" = '\n' ] || fail "the trace is cut"
  [ "$(head -c8 "$p.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no whole screenshot"
  # The WAV header's two lengths against the file's.
  local size riff data
  size=$(stat -c %s "$p.wav")
  riff=$(od -An -tu4 -j4 -N4 "$p.wav" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$p.wav" | tr -d ' ')
  if [ "$riff" -ne $((size - 8)) ] || [ "$data" -ne $((size - 44)) ]; then
    fail "the sound file's header says $riff and $data bytes, the file has $size"
  fi
  if [ -e "$p.rec" ] && { [[ $(head -n1 "$p.rec") != "clock "* ]] || [[ $(tail -n1 "$p.rec") != "end "* ]]; }; then
    fail "the recording is cut: $(head -c 200 "$p.rec")"
  fi
}
