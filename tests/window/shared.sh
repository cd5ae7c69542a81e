# shellcheck shell=bash
# What the window's end-to-end tests share, on top of tests/lib.sh, sourced
# by them: the runs' settings, the program started in its window and the
# window found, its title, the human's move made and answered, a whole game,
# the window's picture, the end of a run, and a run's outputs checked whole.
# The test sets $bin (the program) before; each run's files are
# $work/$run.* ("run" unless the test names its runs), and a failure shows
# the run's standard output and error.
window_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/lib.sh
. "$window_tests/../lib.sh"

export LC_ALL=C.UTF-8
# In the sanitizers' build: what SDL2 and D-Bus keep to the end is theirs.
export LSAN_OPTIONS="suppressions=$window_tests/leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The window on the test's X server, through SDL's X11 driver.
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# The window's size and full screen are remembered in a state folder of the
# test's own (a run may name another), never in the person's.
export XDG_STATE_HOME=$work/state

run=run
prog=""
window=""
at_exit 'reap "$prog"'
failure_context() {
  local f
  for f in "$work/$run".{out,err}; do
    if [ -s "$f" ]; then sed "s|^|  $(basename "$f"): |" "$f"; fi
  done
}

# launch [OPTION...]: the program in its window, with these options, a trace
# and a screenshot; its standard output and error in files. Sets $prog.
launch() {
  # shellcheck disable=SC2154  # the test's program
  "$bin" --frontend=window --trace "$work/$run.trace" --screenshot "$work/$run.png" "$@" \
    >"$work/$run.out" 2>"$work/$run.err" &
  prog=$!
  window=""
}
# start_window [OPTION...]: the same, and waits for its window, which gets
# the focus: keys go where the focus is, as a person's do. Sets $window.
start_window() {
  launch "$@"
  wait_until "the program's window" window_of "$prog" "the program"
  xdotool windowfocus --sync "$window"
}

title() { xdotool getwindowname "$window" 2>/dev/null || true; }
# What a failed wait says of the window (a test may say more).
seen() { echo "; the title says '$(title)'"; }
title_says() { [[ $(title) == *"$1"* ]]; }
wait_title() { wait_until "the title to say '$1'" title_says "$1"; }

# The run's trace: how many lines match $1, and its last line once whole.
count() { grep -c -- "$1" "$work/$run.trace" 2>/dev/null || true; }
last_line() {
  [ -s "$work/$run.trace" ] && [ -z "$(tail -c1 "$work/$run.trace")" ] && tail -n1 "$work/$run.trace"
}
keys_read_over() { (($(count '^GetKey -> ') > $1)); }

# move COMMAND...: makes the human's move with the command (a key, keys, or
# a click), and waits until the program has read it and answered: true
# once the move was taken (the program waits for the next one, or the game
# is over), false when it refused it (a full column) and waits for another.
move() {
  local read moves
  read=$(count '^GetKey -> ')
  moves=$(count '"Ditt drag\.\.\."')
  "$@"
  wait_until "the move to be read" keys_read_over "$read"
  wait_until "the answer to the move" answered "$moves"
  [ "$answer" = taken ]
}
answered() { # MOVES_BEFORE: sets answer
  if title_says "back to the menu"; then
    answer=taken
  elif title_says "your move" && (($(count '"Ditt drag\.\.\."') > $1)); then
    answer=taken
  elif title_says "your move" && [[ $(last_line) == "GetKey -> "* ]]; then
    answer=refused
  else
    return 1
  fi
}

# play_a_game: from the menu, a game to its result, each move in the same
# column until it is full, then the next; waits until the result's tune
# plays.
play_a_game() {
  wait_title "1/2: change"
  xdotool key Return
  wait_title "A-G: your move"
  local letters=(a b c d e f g) next=0 moves
  for ((moves = 0; moves < 60; moves++)); do
    title_says "back to the menu" && break
    move xdotool key "${letters[next]}" || next=$(((next + 1) % 7))
  done
  wait_title "Enter: back to the menu"
}

# capture FILE: the window's picture into FILE (PPM) once it has settled:
# two captures alike (the program waits for a key by now; the text screen's
# cursor may blink).
capture() {
  picture=""
  wait_until "the window's picture to settle" settled "$1"
}
settled() {
  local previous=$picture
  import -window "$window" -depth 8 "ppm:$1"
  picture=$(md5sum <"$1")
  [ "$picture" = "$previous" ]
}

program_ended() { ! kill -0 "$prog" 2>/dev/null; }
# run_ends STATUS HOW: waits for the end of the run, which HOW ended (or
# ends by itself); its status must be STATUS, and a run that ends as a
# closed window does (255) prints "^C", and nothing else.
run_ends() {
  local status=0
  wait_until "the run to end" program_ended
  wait "$prog" || status=$?
  prog=""
  [ "$status" -eq "$1" ] || fail "$2 ended the run with status $status, not $1"
  if [ "$1" -eq 255 ] && [ "$(cat "$work/$run.out")" != "^C" ]; then
    fail "$2 ended the run printing '$(cat "$work/$run.out")'"
  fi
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
  # (It ends where its input ended, or where a signal stopped the session.)
  local last
  last=$(tail -n1 "$p.rec" 2>/dev/null || true)
  if [ -e "$p.rec" ] && { [[ $(head -n1 "$p.rec") != "clock "* ]] || [[ $last != "end "* && $last != "stop "* ]]; }; then
    fail "the recording is cut: $(head -c 200 "$p.rec")"
  fi
}
