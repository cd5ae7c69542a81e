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
bin=$1
tool=$2
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"
seen() { echo "; the window is at $(place)"; }

command -v openbox >/dev/null || fail "openbox is not installed (./setup.sh tests)"
state=$XDG_STATE_HOME/morvikanta/window
wm=""
at_exit 'reap "$wm"'

# start NAME: the program in its window, with a trace and a screenshot of
# its own.
start() {
  run=$1 case_name=$1
  start_window --sound=off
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
captures=()
capture_as() {
  capture "$work/$run.$1.ppm"
  captures+=("$work/$run.$1.ppm")
}

# SIGTERM ends the run (the window's state kept as Ctrl+Q keeps it); each
# capture of it is the screenshot it leaves (the menu, every time) at the
# window's size.
end_run() {
  kill -TERM "$prog"
  run_ends 143 SIGTERM
  convert "$work/$run.png" -depth 8 "ppm:$work/$run.shot.ppm"
  for c in "${captures[@]}"; do
    "$tool" compare "$c" "$work/$run.shot.ppm" >"$work/compare" || fail "$(basename "$c"): $(cat "$work/compare")"
  done
  captures=()
}

for desktop in bare openbox; do
  x_server 1920x1440
  rm -rf "$XDG_STATE_HOME"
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
  capture_as window
  xdotool key F11
  wait_until "full screen" at 1920x1440+0+0
  capture_as full
  xdotool key alt+Return
  wait_until "the window as it was" at "$windowed"
  capture_as back
  xdotool key F11
  wait_until "full screen again" at 1920x1440+0+0
  end_run
  [ "$(cat "$state")" = "1280 960 full-screen" ] || fail "closed in full screen, remembered '$(cat "$state")'"

  start "$desktop-again"
  wait_until "full screen at once" at 1920x1440+0+0
  capture_as full
  xdotool key F11
  wait_until "the window's size before" sized 1280x960
  capture_as back
  xdotool windowsize --sync "$window" 500 400
  wait_until "the smaller size" sized 500x400
  end_run
  [ "$(cat "$state")" = "1280 960 window" ] || fail "after 500x400, remembered '$(cat "$state")'"

  if [ "$desktop" = bare ]; then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1,1
    echo "1000 700 window" >"$state"
    start "$desktop-small"
    wait_until "no window smaller than the frame" sized 640x480
    capture_as window
    end_run
    xprop -root -remove _NET_WORKAREA
  fi
  echo "$desktop: F11 and Alt+Enter to full screen and back, the window remembered at its own size"

  reap "$wm"
  wm=""
  x_server_end
done
