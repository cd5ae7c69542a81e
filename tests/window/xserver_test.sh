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
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/window/shared.sh
. "$here/shared.sh"

bin=$1
tool=$2
closes=${3:-20}
work=$(mktemp -d)
server=""
prog=""
window=""
case_name=setup

# Ends the server, whatever its state.
end_server() {
  [ -n "$server" ] || return 0
  kill -CONT "$server" 2>/dev/null || true
  kill -KILL "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
}

cleanup() {
  [ -z "$prog" ] || kill -KILL "$prog" 2>/dev/null || true
  end_server
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*"
  for f in "$work"/run.{out,err}; do [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f"; done
  exit 1
}

# until SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.02
  done
  return 1
}

title() { xdotool getwindowname "$window" 2>/dev/null || true; }
ended() { ! kill -0 "$prog" 2>/dev/null; }
title_has() { [[ $(title) == *"$1"* ]]; }
title_lacks() { [[ $(title) != *"$1"* ]]; }

# begin NAME [new|same]: the program in its window with a trace, a
# screenshot and a sound file, waiting at the menu; on a new server (its
# display in DISPLAY) unless the same is asked for.
begin() {
  case_name=$1
  rm -f "$work"/run.*
  if [ "${2:-new}" = new ] || [ -z "$server" ]; then
    end_server
    new_server
  fi
  "$bin" --frontend=window --sound=off --trace "$work/run.trace" --screenshot "$work/run.png" \
    --sound-file "$work/run.wav" >"$work/run.out" 2>"$work/run.err" &
  prog=$!
  find_window() { window=$(xdotool search --onlyvisible --pid "$prog" 2>/dev/null | head -n1) && [ -n "$window" ]; }
  until_true 20 find_window || fail "no window"
  until_true 20 title_has "1/2: ändra" || fail "no menu: '$(title)'"
  xdotool windowfocus --sync "$window"
}

# To the board, and the human's move in column $1 under way: the title no
# longer asks for a move (the disc falls, then the program thinks).
in_move() {
  xdotool key Return
  until_true 30 title_has "ditt drag" || fail "no board: '$(title)'"
  xdotool key "$1"
  until_true 30 title_lacks "ditt drag" || fail "the move was not taken"
}

# A whole game, each move in the same column until it is full, then the
# next: waits until the tune after the game plays.
in_tune() {
  xdotool key Return
  until_true 30 title_has "ditt drag" || fail "no board: '$(title)'"
  local letters=(a b c d e f g) next=0 moves
  for ((moves = 0; moves < 60; moves++)); do
    title_has "tillbaka till menyn" && return 0
    xdotool key "${letters[next]}"
    # Taken when the title stops asking; a full column is not.
    if until_true 3 title_lacks "ditt drag"; then
      until_true 60 title_has "ditt drag" || title_has "tillbaka till menyn" || fail "no answer to the move"
    else
      next=$(((next + 1) % 7))
    fi
  done
  title_has "tillbaka till menyn" || fail "no end of the game in 60 moves"
}

# finish STATUS [STDERR]: waits for the end (30 s at most), and checks the
# status, what was said, and that every output is whole.
finish() {
  local want=$1 said=${2:-} status=0
  until_true 30 ended || fail "the run did not end"
  wait "$prog" || status=$?
  prog=""
  [ "$status" -eq "$want" ] || fail "status $status, not $want"
  # (LeakSanitizer's table of the suppressions it used, in its build, follows.)
  local err
  err=$(sed '/^-----*$/,$d' "$work/run.err")
  [ "$err" = "$said" ] || fail "standard error: '$err', not '$said'"
  if [ "$want" -eq 255 ]; then
    [ "$(cat "$work/run.out")" = "^C" ] || fail "standard output: '$(cat "$work/run.out")'"
  fi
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
    tune) in_tune ;;
  esac
  end_server
  finish 255 "morvikanta: the window's X server went away (DISPLAY='$DISPLAY')"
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
  kill -STOP "$server"
  # In a move, the next frame waits for the server.
  if [ "$where" = move ] && [ -n "$polls" ]; then
    until_true 10 in_xlib || fail "the program did not wait for the stopped server"
  fi
  sent=$(date +%s%N)
  kill -TERM "$prog"
  finish 143
  echo "$case_name: SIGTERM ended the run in $((($(date +%s%N) - sent) / 1000000)) ms, the outputs whole"
  end_server
done

# --- closed -----------------------------------------------------------------
for ((run = 0; run < closes; run++)); do
  begin "closed, run $run" same
  xdotool key Return
  ms=$((RANDOM % 1500))
  sleep "$((ms / 1000)).$(printf %03d $((ms % 1000)))"
  case $((run % 3)) in
    0) "$tool" close "$window" ;;
    1) xdotool windowclose "$window" ;;
    2) xdotool key ctrl+c ;;  # where the focus is, as a person's keys go
  esac || fail "the window was gone before it was closed"
  finish 255
done
echo "closed: $closes runs, each ended quietly"
