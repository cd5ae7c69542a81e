#!/usr/bin/env bash
# Plays the real program in a real terminal emulator (tmux) and reads what a
# person would see. Usage: play_in_tmux.sh MORVIKANTA COLUMNSxROWS [MODE]
#   play   (default) the menu, both options, a whole game, quitting: status 1
#   break  Ctrl-C during a game: "^C" on the normal screen, status 255
#   term   SIGTERM while the menu waits: killed by it, terminal given back
# Run from the folder that holds EGAVGA.BGI. Each run has its own tmux server.
set -euo pipefail
export LC_ALL=C.UTF-8

bin=$1
size=$2
mode=${3:-play}
cols=${size%x*}
rows=${size#*x}
sock="mvk-test-$$-$RANDOM"
work=$(mktemp -d)
T() { tmux -L "$sock" "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($size $mode): $*"
  echo "--- the terminal:"
  T capture-pane -p -e 2>/dev/null | cat -v || true
  exit 1
}

screen() { T capture-pane -p; }
screen_sgr() { T capture-pane -p -e; }

# Waits (up to $2 seconds, 10 by default) until the screen matches the
# extended regular expression $1.
wait_for() {
  local deadline=$((SECONDS + ${2:-10}))
  while ((SECONDS < deadline)); do
    if screen | grep -Eq -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "waited for /$1/"
}

# Line $1 (0-based) of the screen.
line() { screen | sed -n "$(($1 + 1))p"; }

# The 40-column text screen's row $1, from column $2 on, $3 characters, read
# back from the terminal where every character takes two columns.
text40() {
  local l
  l=$(line $((top + $1)))
  local out="" i
  for ((i = 0; i < $3; i++)); do out+="${l:$((left + 2 * ($2 + i))):1}"; done
  printf '%s' "$out"
}

expect_text40() {
  local got
  got=$(text40 "$1" "$2" "${#3}")
  [[ "$got" == "$3" ]] || fail "row $1 column $2: expected '$3', read '$got'"
}

# True when SGR parameter $2 is set somewhere on screen row $1.
has_sgr() {
  screen_sgr | sed -n "$(($1 + 1))p" | grep -Eq $'\e\\[([0-9;]*;)?'"$2"'(;[0-9;]*)?m'
}

T -f /dev/null new-session -d -x "$cols" -y "$rows" "env PS1='$ ' sh"
T set-option -g status off
T resize-window -x "$cols" -y "$rows"
wait_for '^\$'
# The 16-colour form of the text screen, as most terminals are set up; the
# terminal, also on a desktop where a window would be the default.
T send-keys -l "cd '$PWD' && env -u COLORTERM -u DISPLAY -u WAYLAND_DISPLAY sh -c 'echo \$\$ > $work/pid; exec \"$bin\"'; echo EXIT=\$?"
T send-keys Enter

# The menu: 40 columns, each character two terminal columns wide, centred.
left=$(((cols - 80) / 2))
top=$(((rows - 25) / 2))
wait_for 'M O R V I K A N T A'
[[ $(T display -p '#{alternate_on}') == 1 ]] || fail "not on the alternate screen"
expect_text40 0 13 "MORVIKANTA"
expect_text40 3 0 "1 - Programmet spelar på försvar."
expect_text40 5 0 "2 - Jag vill spela MORVIKANTA."
expect_text40 7 0 "->"
expect_text40 14 0 "PROGRAM <=> SPELARE"
has_sgr "$top" 93 || fail "the title is not yellow (93)"
has_sgr "$top" 44 || fail "the menu background is not blue (44)"
[[ $(T display -p '#{cursor_x} #{cursor_y} #{cursor_flag}') == "$((left + 4)) $((top + 7)) 1" ]] ||
  fail "the cursor is not visible behind '->': $(T display -p '#{cursor_x} #{cursor_y} #{cursor_flag}')"

if [[ $mode == term ]]; then
  kill -TERM "$(cat "$work/pid")"
  wait_for '^EXIT=143'
else
  # Both options there and back.
  T send-keys 1
  wait_for 'a n f a l l \.'
  expect_text40 3 0 "1 - Programmet spelar på anfall."
  T send-keys 1
  wait_for 'f ö r s v a r \.'
  T send-keys 2
  wait_for 's l u t a'
  expect_text40 5 0 "2 - Jag vill sluta MORVIKANTA."
  T send-keys 2
  wait_for 's p e l a   M'

  if [[ $mode == play && $cols == 80 ]]; then
    # Too small a terminal says so, and the menu comes back as it grows.
    T resize-window -x 60 -y 20
    wait_for 'needs a terminal of at least 40x25'
    T resize-window -x "$cols" -y "$rows"
    wait_for 'M O R V I K A N T A'
    expect_text40 3 0 "1 - Programmet spelar på försvar."
  fi

  # A game: the board in blocks, its texts as text.
  T send-keys Enter
  wait_for 'A +B +C +D +E +F +G' 20
  wait_for 'Ditt drag\.\.\.' 30
  [[ $(T display -p '#{cursor_flag}') == 0 ]] || fail "the cursor shows on the graphics screen"

  if [[ $mode == break ]]; then
    T send-keys C-c
    wait_for '^EXIT=255'
    screen | grep -q '^\^C$' || fail "no ^C on the normal screen"
  else
    result='Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'
    readout=0
    keys=abcdefg
    for ((i = 0; i < 200; i++)); do
      s=$(screen)
      # The read-out: the move's score and the program's column (or @).
      if grep -Eq -- '-?[0-9]+ +[A-G@] *$' <<<"$s"; then readout=1; fi
      if grep -Eq -- "$result" <<<"$s"; then break; fi
      T send-keys "${keys:$((i % 7)):1}"
      sleep 0.15
    done
    grep -Eq -- "$result" <<<"$(screen)" || fail "no result after 200 keys"
    ((readout)) || fail "the read-out was never seen"
    # The tune plays until a key, which stays for the line read after it:
    # one Enter ends both.
    T send-keys Enter
    wait_for 'M O R V I K A N T A'
    T send-keys 2
    wait_for 's l u t a'
    T send-keys Enter
    wait_for '^EXIT=1$'
  fi
fi

# The terminal as it was: the normal screen, the cursor, line mode and echo.
[[ $(T display -p '#{alternate_on} #{cursor_flag}') == "0 1" ]] ||
  fail "alternate screen or hidden cursor left: $(T display -p '#{alternate_on} #{cursor_flag}')"
T send-keys -l "stty -a | tr ' ' '\n' | grep -E '^-?(icanon|echo|isig|icrnl|opost)\$' | sort | tr '\n' ' '; echo"
T send-keys Enter
wait_for "^echo icanon icrnl isig opost *$" 10
echo "ok ($size $mode)"
