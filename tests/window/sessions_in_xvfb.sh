#!/usr/bin/env bash
# Random sessions played in the window (on a virtual X server of the test's
# own) with --record, each then played headless with --replay: the same call
# trace and the same last screen, however the session went and however it
# ended (tests/lib.sh's random sessions: keys at random moments, clicks on
# columns, keys of no use, keys during the tune), ended by the window
# closed, Ctrl+Break, quitting from the menu, SIGTERM or SIGHUP. Then the
# first session's recording that holds moves and does not quit is watched
# in the window (--replay): its title names the viewer's keys and where it
# stands, and to its end it is the run its headless replay is.
#   sessions_in_xvfb.sh MORVIKANTA WINDOW_TOOL [COUNT] [SEED]
# COUNT sessions (3 unless told; CONTRIBUTING.md names the long form) from
# SEED (1). Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
bin=$1
tool=$2
count=${3:-3}
seed=${4:-1}
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"

ends=(close break quit term hup)
reads() { count '^GetKey -> \|^KeyAvailable -> 1\|^ConsoleReadLine'; }
press() { xdotool key "${1/Enter/Return}"; }
click_column() {
  local letters=abcdefg
  letters=${letters%%"$1"*}
  xdotool mousemove --window "$window" $((62 + 84 * ${#letters})) 150 click 1
}
menu_shown() { title_says "1/2: change"; }
board_shown() { title_says "your move"; }
result_shown() { title_says "back to the menu"; }
finish() {
  case $1 in
    close) "$tool" close "$window" ;;
    break) xdotool key ctrl+Pause ;;
    quit) xdotool key 2 Return ;;
    term) kill -TERM "$prog" ;;
    hup) kill -HUP "$prog" ;;
  esac
}

x_server 1280x1024
for ((n = 1; n <= count; n++)); do
  random_session_start "$n"
  run=live
  rm -f "$work/rec" "$work/live."*
  start_window --sound=off --record "$work/rec"
  xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 640 480
  random_session_play
  wait_until "the session to end" program_ended
  wait "$prog" 2>/dev/null || true
  prog=""
  [ -s "$work/rec" ] || fail "no recording"
  replays_the_same "$bin" "$work/rec" "$work/live"
  if [ "$end" != quit ] && [ ! -e "$work/watch.rec" ] && (($(count '"Ditt drag\.\.\."') > 0)); then
    cp "$work/rec" "$work/watch.rec"
    cp "$work/live.trace" "$work/watch.trace"
  fi
  echo "ok: session $n ($end, $(grep -c '' "$work/live.trace") calls) replays the same"
done
echo "ok: $count sessions replayed the same"

[ -e "$work/watch.rec" ] || { echo "ok: no session to watch"; exit 0; }
case_name="watched"
run=watched
start_window --sound=off --replay "$work/watch.rec"
wait_title "move 0 of"
title_says "Space: pause" || fail "the title names no viewer's keys"
xdotool key e
wait_title "the end of the recording"
xdotool key q
wait_until "the watched run to end" program_ended
wait "$prog" 2>/dev/null || true
prog=""
replays_the_same "$bin" "$work/watch.rec" "$work/watched"
echo "ok: the last session watched in the window is its headless replay's run"
