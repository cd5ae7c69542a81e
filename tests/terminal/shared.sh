# shellcheck shell=bash
# What the terminal's tests in tmux share, on top of tests/lib.sh, sourced
# by them: the program started from the shell in the test's own tmux, the
# screen read by its lines, and the mouse. The test sets $bin (the program)
# before; a failure shows the terminal as it stands.
# shellcheck source=tests/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
export LC_ALL=C.UTF-8

failure_context() {
  echo "--- the terminal:"
  screen -e 2>/dev/null | cat -v || true
}

# wait_for REGEX: waits until a line of the screen matches the extended
# regular expression.
wait_for() { wait_until "/$1/" on_screen "$1"; }

# play_in_shell OPTION...: types into the shell the program with these
# options, as a person starts it there: in this folder, in the terminal (no
# display), in the 16 colours most terminals are set up for (no COLORTERM).
# Its process id goes into $work/pid, and "EXIT=STATUS" shows when it ends.
play_in_shell() {
  local command
  # shellcheck disable=SC2154  # the test's program
  printf -v command ' %q' "$bin" "$@"
  # shellcheck disable=SC2016  # expanded by the shell in the terminal
  T send-keys -l "cd '$PWD' && env -u COLORTERM -u DISPLAY -u WAYLAND_DISPLAY sh -c 'echo \$\$ >$work/pid; exec$command'; echo EXIT=\$?"
  T send-keys Enter
}

# Line $1 (0-based) of the screen, and the number (0-based) of the first
# line that matches $1.
line() { screen | sed -n "$(($1 + 1))p"; }
line_of() { screen | grep -En -- "$1" | head -1 | cut -d: -f1 | awk '{print $1 - 1}'; }

# click COLUMN ROW [released]: the mouse's left button pressed at that
# 0-based place, as terminals report it (SGR), and let go there too in the
# same write where asked.
click() {
  local at="$(($1 + 1));$(($2 + 1))" report
  report=$'\e[<0;'"${at}M"
  if [ -n "${3:-}" ]; then report+=$'\e[<0;'"${at}m"; fi
  T send-keys -l "$report"
}

# above_column LETTER: sets $x and $y to the place on the board three lines
# above that column's letter under the board.
above_column() {
  local letters before
  letters=$(line_of 'A +B +C +D +E +F +G')
  before=$(line "$letters")
  before=${before%%"$1"*}
  # shellcheck disable=SC2034  # for the test
  x=${#before} y=$((letters - 3))
}
