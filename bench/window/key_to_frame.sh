#!/usr/bin/env bash
# The desktop window's time from a key to its frame: the menu's '1' (the
# strategy toggled, the menu drawn again) pressed 30 times with XTEST, the
# frame seen as the X server's DAMAGE event.
#   bench/window/key_to_frame.sh [PROGRAM]   (default build-gcc/morvikanta)
# Starts its own virtual X server. Needs xvfb, xdotool, gcc, libx11-dev,
# libxdamage-dev and libxtst-dev.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build-gcc/morvikanta}")
tmp=$(mktemp -d)
xvfb=
game=
cleanup() {
  if [ -n "$game" ]; then kill "$game" 2>/dev/null; wait "$game" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
cc -std=c11 -O2 -Wall -Wextra -Werror -o "$tmp/keyframe" "$here/keyframe.c" -lX11 -lXdamage -lXtst
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"
(cd "$(dirname "$program")" && exec "$program" --frontend=window --sound=off 2>/dev/null) &
game=$!
window=$(xdotool search --sync --onlyvisible --pid "$game" 2>/dev/null | head -1)
sleep 1
"$tmp/keyframe" "$window" 1 30 150
