#!/usr/bin/env bash
# The window when its X server goes away, stops, or its window is closed at
# any moment: each run on a virtual X server (Xvfb) of its own.
#   xserver_test.sh MORVIKANTA WINDOW_TOOL [CLOSES]
# Run from the folder that holds EGAVGA.BGI.
#   lost    the server killed at the menu, in a move and in the tune after a
#           game: the run ends as a closed window does ("^C", status 255),
#           with one line that says why, the screenshot, the trace and the
#           sound file whole
#   stopped the server stopped (SIGSTOP) at the menu and in a move: SIGTERM
#           still ends the run, by the signal, with the outputs whole
#   nowhere a display named that no server serves, and no terminal: both
#           reasons said in the one line, the terminal's without ./play.sh
#   closed  the window closed CLOSES times (20 by default) a random 0 to 1.5 s
#           after Enter, by the window manager's close (WM_DELETE_WINDOW), by
#           another program destroying it (xdotool windowclose) or by Ctrl+C
#           in it: the run ends quietly every time ("^C", status 255)
set -euo pipefail
bin=$1
tool=$2
closes=${3:-20}
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"

# begin NAME [new|same]: the program in its window with a trace, a
# screenshot and a sound file, waiting at the menu; on a new server (its
# display in DISPLAY) unless the same is asked for.
begin() {
  case_name=$1
  rm -f "$work"/run.*
  if [ "${2:-new}" = new ] || [ -z "$x_server" ]; then
    [ -z "$x_server" ] || x_server_end
    x_server
  fi
  start_window --sound=off --sound-file "$work/run.wav"
  wait_title "1/2: ändra"
}

# To the board, and the human's move in column $1 under way: the title no
# longer asks for a move (the disc falls, then the program thinks).
title_asks_no_move() { ! title_says "ditt drag"; }
in_move() {
  xdotool key Return
  wait_title "ditt drag"
  xdotool key "$1"
  wait_until "the move to be taken" title_asks_no_move
}

# finish STATUS HOW [STDERR]: waits for the end that HOW brings, and checks
# the status, what was said, and that every output is whole.
finish() {
  local said=${3:-} err
  run_ends "$1" "$2"
  # (LeakSanitizer's table of the suppressions it used, in its build, follows.)
  err=$(sed '/^-----*$/,$d' "$work/run.err")
  [ "$err" = "$said" ] || fail "standard error: '$err', not '$said'"
  outputs_whole "$work/run"
}

# --- nowhere ----------------------------------------------------------------
case_name=nowhere
status=0
DISPLAY=:9876 "$bin" </dev/null >"$work/run.out" 2>"$work/run.err" || status=$?
# (What follows the display is SDL's own reason.)
if [ "$status" -ne 2 ] || ! grep -qF "morvikanta: cannot open a window on DISPLAY=':9876': " "$work/run.err" ||
  ! grep -qF "; standard input and output are not a terminal: run it in a terminal, or" "$work/run.err"; then
  fail "status $status"
fi
echo "nowhere: both reasons said"

# --- lost -------------------------------------------------------------------
for where in menu move tune; do
  begin "lost in the $where"
  case $where in
    move) in_move d ;;
    tune) play_a_game ;;
  esac
  kill -KILL "$x_server"
  x_server_end
  finish 255 "the server's end" "morvikanta: the window's X server went away (DISPLAY='$DISPLAY')"
  last=$(tail -n1 "$work/run.trace")
  case $where in
    menu) [ "$last" = "MoveCursor 3 8" ] || fail "not at the menu: $last" ;;
    # The tune's passes: tones and delays, and a look at the keyboard after each.
    tune)
      if ! grep -q '^KeyAvailable -> 0$' "$work/run.trace" || [[ ! $last =~ ^(ToneOn|ToneOff|DelayMs|KeyAvailable) ]]; then
        fail "not in the tune: $last"
      fi ;;
  esac
  echo "$case_name: ended as a closed window, the outputs whole"
done

# --- stopped ----------------------------------------------------------------
# The program blocked inside Xlib, waiting for the server's answer: its main
# thread in poll() on one descriptor (the program's own waits watch two).
case $(uname -m) in
  x86_64) polls="7|271" ;;
  aarch64) polls="73" ;;
  *) polls="" ;;
esac
in_xlib() {
  local call args
  read -r call args </proc/"$prog"/syscall 2>/dev/null || return 1
  [[ $call =~ ^($polls)$ && $(cut -d' ' -f2 <<<"$args") == 0x1 ]]
}

for where in menu move; do
  begin "stopped in the $where"
  [ "$where" = menu ] || in_move c
  kill -STOP "$x_server"
  # In a move, the next frame waits for the server.
  if [ "$where" = move ] && [ -n "$polls" ]; then
    wait_until "the program to wait for the stopped server" in_xlib
  fi
  sent=$(date +%s%N)
  kill -TERM "$prog"
  finish 143 SIGTERM
  echo "$case_name: SIGTERM ended the run in $((($(date +%s%N) - sent) / 1000000)) ms, the outputs whole"
  x_server_end
done

# --- closed -----------------------------------------------------------------
for ((i = 0; i < closes; i++)); do
  begin "closed, run $i" same
  xdotool key Return
  # The moment is the test's (not a wait for the program's state).
  ms=$((RANDOM % 1500))
  sleep "$((ms / 1000)).$(printf %03d $((ms % 1000)))"
  case $((i % 3)) in
    0) "$tool" close "$window" ;;
    1) xdotool windowclose "$window" ;;
    2) xdotool key ctrl+c ;;  # where the focus is, as a person's keys go
  esac || fail "the window was gone before it was closed"
  finish 255 "closing the window"
done
echo "closed: $closes runs, each ended quietly"
