# shellcheck shell=bash
# What the window's X server tests share, sourced by them: a virtual X server
# of the test's own, and the run's outputs checked whole. The test defines
# fail (ends the test with a message) and $work (its folder).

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
