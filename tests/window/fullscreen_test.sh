#!/usr/bin/env bash
# Full screen and the remembered window, the same on a virtual X server (Xvfb,
# 1920x1440) with no window manager and with one (openbox):
#   fullscreen_test.sh MORVIKANTA WINDOW_TOOL
# Run from the folder that holds EGAVGA.BGI.
#   F11 covers the screen with the picture at three times its size, and
#   Alt+Enter gives back the window as it was (size, place, picture); a
#   window closed in full screen opens in full screen, and leaves it for its
#   size before; a size smaller than the game's 640x480 frame is not
#   remembered; and (without a window manager, whose work area is its own)
#   a work area smaller than that frame still opens a 640x480 window.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/window/shared.sh
. "$here/shared.sh"

bin=$1
tool=$2
work=$(mktemp -d)
xvfb=""
wm=""
prog=""
window=""
run=setup

cleanup() {
  [ -z "$prog" ] || kill -KILL "$prog" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($run): $*"
  for f in "$work/$run".{out,err}; do [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f"; done
  exit 1
}
# shellcheck source=tests/waiting.sh
. "$here/../waiting.sh"
seen() { echo "; the window is at $(place)"; }

command -v openbox >/dev/null || fail "openbox is not installed (./setup.sh tests)"
export XDG_STATE_HOME=$work/state
state=$XDG_STATE_HOME/morvikanta/window

# start NAME: the program in its window, with a screenshot of its own.
start() {
  run=$1
  "$bin" --frontend=window --sound=off --screenshot "$work/$run.png" >"$work/$run.out" 2>"$work/$run.err" &
  prog=$!
  window=""
  wait_until "the program's window" window_shown
  xdotool windowfocus --sync "$window"
}
# The window's size and place on the screen, as "WxH+X+Y".
place() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "${WIDTH}x$HEIGHT+$X+$Y"
}
at() { [ "$(place)" = "$1" ]; }
sized() { [[ $(place) == "$1+"* ]]; }

# The window's picture, once it has settled, into $work/$run.$1.ppm.
capture() {
  picture=""
  wait_until "the window's picture to settle" settled "$work/$run.$1.ppm"
  captures+=("$work/$run.$1.ppm")
}
settled() {
  local previous=$picture
  import -window "$window" -depth 8 "ppm:$1"
  picture=$(md5sum <"$1")
  [ "$picture" = "$previous" ]
}

# SIGTERM ends the run (the window's state kept as Ctrl+Q keeps it); each
# capture of it is the screenshot it leaves (the menu, every time) at the
# window's size.
end_run() {
  kill -TERM "$prog"
  local status=0
  wait "$prog" || status=$?
  prog=""
  [ "$status" -eq 143 ] || fail "SIGTERM ended the run with status $status"
  convert "$work/$run.png" -depth 8 "ppm:$work/$run.shot.ppm"
  for c in "${captures[@]}"; do
    "$tool" compare "$c" "$work/$run.shot.ppm" >"$work/compare" || fail "$(basename "$c"): $(cat "$work/compare")"
  done
  captures=()
}
captures=()

for desktop in bare openbox; do
  Xvfb -displayfd 3 -screen 0 1920x1440x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  wait_until "Xvfb to start" test -s "$work/display"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  rm -rf "$XDG_STATE_HOME" "$work/display"
  if [ "$desktop" = openbox ]; then
    # (Its settings as Debian gives them, none of the person's.)
    HOME=$work openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    wait_until "openbox to manage the screen" managed
  fi

  start "$desktop-first"
  wait_until "the first size" sized 1280x960
  windowed=$(place)
  capture window
  xdotool key F11
  wait_until "full screen" at 1920x1440+0+0
  capture full
  xdotool key alt+Return
  wait_until "the window as it was" at "$windowed"
  capture back
  xdotool key F11
  wait_until "full screen again" at 1920x1440+0+0
  end_run
  [ "$(cat "$state")" = "1280 960 full-screen" ] || fail "closed in full screen, remembered '$(cat "$state")'"

  start "$desktop-again"
  wait_until "full screen at once" at 1920x1440+0+0
  capture full
  xdotool key F11
  wait_until "the window's size before" sized 1280x960
  capture back
  xdotool windowsize --sync "$window" 500 400
  wait_until "the smaller size" sized 500x400
  end_run
  [ "$(cat "$state")" = "1280 960 window" ] || fail "after 500x400, remembered '$(cat "$state")'"

  if [ "$desktop" = bare ]; then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1,1
    echo "1000 700 window" >"$state"
    start "$desktop-small"
    wait_until "no window smaller than the frame" sized 640x480
    capture window
    end_run
    xprop -root -remove _NET_WORKAREA
  fi
  echo "$desktop: F11 and Alt+Enter to full screen and back, the window remembered at its own size"

  [ -z "$wm" ] || { kill "$wm"; wait "$wm" || true; wm=""; }
  kill "$xvfb"
  wait "$xvfb" || true
  xvfb=""
done
