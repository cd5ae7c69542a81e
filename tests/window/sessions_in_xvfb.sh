#!/usr/bin/env bash
# Random sessions played in the window (on a virtual X server of the test's
# own) with --record, each then played headless with --replay: the same call
# trace and the same last screen, however the session went and however it
# ended. Keys come at random moments: in quick runs (the later ones while
# the program thinks or sounds a move's click), clicks on columns, keys of
# no use, keys during the tune at once or later; each session ends one of
# the ways a session ends: the window closed, Ctrl+Break, quitting from the
# menu, SIGTERM or SIGHUP, often during a delay (a move's click, the tune).
# Then the first session's recording that holds moves and does not quit is
# watched in the window (--replay): its title names the viewer's keys and
# where it stands, and to its end it is the run its headless replay is.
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
read_since() { (($(reads) > $1)); }
pause() { sleep "0.$(printf '%02d' $((RANDOM % ($1 + 1))))"; }
letters=(a b c d e f g)
prompt_or_result() { title_says "your move" || title_says "back to the menu"; }

# The session's end, at once.
finish() {
  case $1 in
    close) "$tool" close "$window" ;;
    break) xdotool key ctrl+Pause ;;
    quit) xdotool key 2 Return ;;
    term) kill -TERM "$prog" ;;
    hup) kill -HUP "$prog" ;;
  esac
}

# One random move: a letter, or a click on a column, and now and then more
# keys right after it, some of them of no use.
random_move() {
  if ((RANDOM % 4 == 0)); then
    xdotool mousemove --window "$window" $((62 + 84 * (RANDOM % 7))) 150 click 1
  else
    xdotool key "${letters[RANDOM % 7]}"
  fi
  local more
  for ((more = RANDOM % 4; more > 0; more--)); do
    pause 15
    case $((RANDOM % 6)) in
      0) xdotool key x ;;
      1) xdotool key Up ;;
      *) xdotool key "${letters[RANDOM % 7]}" ;;
    esac
  done
}

x_server 1280x1024
for ((n = 1; n <= count; n++)); do
  RANDOM=$((seed * 1000 + n))
  end=${ends[RANDOM % ${#ends[@]}]}
  # Where it ends: on the menu (0), a move's click or think (1), the tune (2).
  where=$((RANDOM % 3))
  [ "$end" != quit ] || where=0
  case_name="session $n, $end"
  run=live
  rm -f "$work/rec" "$work/live."*
  start_window --sound=off --record "$work/rec"
  xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 640 480
  wait_title "1/2: change"
  for ((i = RANDOM % 3; i > 0; i--)); do xdotool key 1; pause 20; done
  games=$((1 + RANDOM % 2))
  for ((g = 0; g < games; g++)); do
    ((where != 0 || g < games - 1)) || break
    xdotool key Return
    wait_title "your move"
    stop_after=$((where == 1 ? RANDOM % 8 : 1000))
    for ((m = 0; m < 60; m++)); do
      title_says "back to the menu" && break
      before=$(reads)
      random_move
      if ((g == games - 1 && m == stop_after)); then
        pause 30
        break 2
      fi
      wait_until "the keys read" read_since "$before"
      wait_until "a prompt or the result" prompt_or_result
    done
    wait_title "back to the menu"
    if ((where == 2 && g == games - 1)); then
      pause 90
      break
    fi
    case $((RANDOM % 3)) in
      0) xdotool key x ;;
      1) pause 60 && xdotool key y ;;
      *) ;;
    esac
    xdotool key Return
    wait_title "1/2: change"
  done
  finish "$end"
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
