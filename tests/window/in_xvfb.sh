#!/usr/bin/env bash
# Runs a test program on a virtual X server (Xvfb) of its own, one screen of
# WIDTHxHEIGHT, with nothing else on it:
#   in_xvfb.sh WIDTHxHEIGHT PROGRAM [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
seen() { :; }
# shellcheck source=tests/waiting.sh
. "$here/../waiting.sh"

size=$1
shift
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_until "Xvfb to start" test -s "$work/display"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
"$@"
