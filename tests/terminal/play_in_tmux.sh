#!/usr/bin/env bash
# Plays the real program in a real terminal emulator (tmux) and reads what a
# person would see. Usage: play_in_tmux.sh MORVIKANTA COLUMNSxROWS [MODE]
#   play   (default) the menu, both options (by keys and by clicks), Ctrl-Z
#          and fg, too small a terminal (a key held until it grows) and back,
#          a whole game (the first move by a mouse click; started and left
#          by clicks where the terminal is wider than 80), quitting: status 1
#   break  started in a tiny terminal that then grows; Ctrl-C during a game:
#          "^C" on the normal screen and none of the board, status 255
#   term   SIGTERM while the menu waits: killed by it, terminal given back
# Every mode checks that the pane's title stays as it was.
# Run from the folder that holds EGAVGA.BGI. Each run has its own tmux server.
set -euo pipefail
bin=$1
size=$2
mode=${3:-play}
cols=${size%x*}
rows=${size#*x}
# shellcheck source=tests/terminal/shared.sh
. "$(dirname "$0")/shared.sh"
case_name="$size $mode"

# The keys the program has read, from its trace.
keys_read() { grep -c '^GetKey -> ' "$work/trace.txt" || true; }
read_since() { (($(keys_read) > $1)); }
normal_screen() { [[ $(T display -p '#{alternate_on}') == 0 ]]; }

# The 40-column text screen stands centred, one terminal column per cell:
# its lines read as whole words. True when a line holds $2 from the text
# screen's column $1 on.
left=$(((cols - 40) / 2))
expect_text40() {
  local pad
  printf -v pad '%*s' $((left + $1)) ''
  screen | grep -Fq -- "$pad$2" || fail "no line with '$2' at text column $1"
}

# The dim key line: the last line, at every size.
expect_hint() {
  wait_for "$1"
  [[ $(screen | tail -1) == *"$1"* ]] || fail "the last line is not the key line '$1'"
}

title() { T display -p '#{pane_title}'; }

# True when SGR parameter $2 is set somewhere on screen row $1.
has_sgr() {
  screen -e | sed -n "$(($1 + 1))p" | grep -Eq $'\e\\[([0-9;]*;)?'"$2"'(;[0-9;]*)?m'
}

tmux_server "$size"
title_before=$(title)
if [[ $mode == break ]]; then T resize-window -x 30 -y 10; fi
play_in_shell --trace "$work/trace.txt"
if [[ $mode == break ]]; then
  wait_for '^Needs 40x12\. Ctrl-C quits\.'
  T resize-window -x "$cols" -y "$rows"
fi

# The menu: whole words in the 40 columns centred. A terminal of fewer
# than 25 rows leaves out blank rows.
wait_for 'MORVIKANTA'
[[ $(T display -p '#{alternate_on}') == 1 ]] || fail "not on the alternate screen"
[[ $(title) == "$title_before" ]] || fail "the pane title changed to '$(title)'"
expect_text40 13 "MORVIKANTA"
expect_text40 0 "1 - Programmet spelar på försvar."
expect_text40 0 "2 - Jag vill spela MORVIKANTA."
expect_text40 0 "->"
expect_text40 0 "PROGRAM <=> SPELARE"
top=$(line_of 'MORVIKANTA$')
has_sgr "$top" 93 || fail "the title is not yellow (93)"
has_sgr "$top" 44 || fail "the menu background is not blue (44)"
arrow=$(line_of '^ *->')
[[ $(T display -p '#{cursor_x} #{cursor_y} #{cursor_flag}') == "$((left + 2)) $arrow 1" ]] ||
  fail "the cursor is not visible behind '->': $(T display -p '#{cursor_x} #{cursor_y} #{cursor_flag}')"
expect_hint '1/2 or click: change, Enter: choose'

if [[ $mode == term ]]; then
  kill -TERM "$(cat "$work/pid")"
  wait_for '^EXIT=143'
else
  # Both options there and back.
  T send-keys 1
  wait_for 'anfall\.'
  expect_text40 0 "1 - Programmet spelar på anfall."
  T send-keys 1
  wait_for 'försvar\.'
  T send-keys 2
  wait_for 'sluta'
  expect_text40 0 "2 - Jag vill sluta MORVIKANTA."
  T send-keys 2
  wait_for 'spela M'

  if [[ $mode == play ]]; then
    # Ctrl-Z suspends: the shell's screen and modes back; fg brings the
    # menu back whole, and it answers keys.
    T send-keys C-z
    wait_for 'Stopped'
    [[ $(T display -p '#{alternate_on}') == 0 ]] || fail "suspended, but still on the alternate screen"
    T send-keys -l fg
    T send-keys Enter
    wait_for '2 - Jag vill spela MORVIKANTA'
    [[ $(T display -p '#{alternate_on}') == 1 ]] || fail "resumed, but not on the alternate screen"
    T send-keys 1
    wait_for 'anfall\.'
    T send-keys 1
    wait_for 'försvar\.'

    # A click on an option's line is its key.
    click $((left + 5)) "$(line_of '1 - Programmet')"
    wait_for 'anfall\.'
    click $((left + 30)) "$(line_of '1 - Programmet')"
    wait_for 'försvar\.'
    click "$left" "$(line_of '2 - Jag vill')"
    wait_for 'sluta'
    click $((left + 39)) "$(line_of '2 - Jag vill')"
    wait_for 'spela M'

    # Too small a terminal says so in its width; a key typed meanwhile is
    # held, not played unseen, and counts once the menu comes back as the
    # terminal grows.
    T resize-window -x 30 -y 10
    wait_for '^Needs 40x12\. Ctrl-C quits\.'
    read=$(keys_read)
    T send-keys 1
    wait_for '^1 key held'
    (($(keys_read) == read)) || fail "a key was read while the terminal was too small"
    T resize-window -x "$cols" -y "$rows"
    wait_for '1 - Programmet spelar på anfall\.'
    T send-keys 1
    wait_for 'försvar\.'
  fi

  # A game: the board in blocks, its texts as text. Where the terminal is
  # wider than 80, started by a click on the arrow's line.
  if [[ $mode == play ]] && ((cols > 80)); then
    click "$left" "$(line_of '^ *->')"
  else
    T send-keys Enter
  fi
  wait_for 'A +B +C +D +E +F +G'
  wait_for 'Ditt drag\.\.\.'
  [[ $(T display -p '#{cursor_flag}') == 0 ]] || fail "the cursor shows on the graphics screen"
  expect_hint 'A-G or click: your move'

  if [[ $mode == break ]]; then
    T send-keys C-c
    wait_for '^EXIT=255'
    screen | grep -q '^\^C$' || fail "no ^C on the normal screen"
    ! screen | grep -q '[▀▄▌▐▖▗▘▝▁▂▃▅▆▇▏▎▍▋▊▉]' || fail "the board's blocks are left on the normal screen"
  else
    # The first move by the mouse: a press on the board above column D's
    # letter is the key D.
    above_column D
    read=$(keys_read)
    click "$x" "$y"
    wait_until "the click read" read_since "$read"
    grep -q '^GetKey -> 68$' "$work/trace.txt" || fail "the click on column D was no move there"
    wait_for 'Ditt drag\.\.\.'

    result='Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'
    readout=0
    keys=abcdefg
    for ((i = 0; i < 200; i++)); do
      # Each key once the program waits for one, and read before the next.
      wait_for "Ditt drag\.\.\.|$result"
      s=$(screen)
      # The read-out: the move's score and the program's column (or @).
      if grep -Eq -- '-?[0-9]+ +[A-G@] *$' <<<"$s"; then readout=1; fi
      if grep -Eq -- "$result" <<<"$s"; then break; fi
      read=$(keys_read)
      T send-keys "${keys:$((i % 7)):1}"
      wait_until "key $((i + 1)) of the game read" read_since "$read"
    done
    grep -Eq -- "$result" <<<"$(screen)" || fail "no result after 200 keys"
    ((readout)) || fail "the read-out was never seen"
    # The tune plays until a key, which stays for the line read after it:
    # one Enter (or a click) ends both.
    expect_hint 'Enter or click: back to the menu'
    if ((cols > 80)); then
      click $((cols / 2)) $((rows / 3))
    else
      T send-keys Enter
    fi
    # Taken at once, and said so: the tune's pass (about 1.4 s) still ends
    # before the menu comes.
    expect_hint 'the menu follows when the tune ends'
    wait_for 'MORVIKANTA'
    T send-keys 2
    wait_for 'sluta'
    T send-keys Enter
    # The job was stopped and continued: the shell tells its status after fg.
    wait_until "the normal screen" normal_screen
    T send-keys -l 'echo EXIT=$?'
    T send-keys Enter
    # Typed before the shell's prompt came back, the line is echoed early and
    # its answer then follows the prompt.
    wait_for '^(\$ )?EXIT=1$'
  fi
fi

# The terminal as it was: the normal screen, the cursor, line mode and echo.
[[ $(T display -p '#{alternate_on} #{cursor_flag}') == "0 1" ]] ||
  fail "alternate screen or hidden cursor left: $(T display -p '#{alternate_on} #{cursor_flag}')"
T send-keys -l "stty -a | tr ' ' '\n' | grep -E '^-?(icanon|echo|isig|icrnl|opost)\$' | sort | tr '\n' ' '; echo"
T send-keys Enter
wait_for "^echo icanon icrnl isig opost *$"
[[ $(title) == "$title_before" ]] || fail "the pane title changed to '$(title)'"
echo "ok ($size $mode)"
