#!/usr/bin/env bash
# Random sessions played in a real terminal (tmux) with --record, each then
# played headless with --replay: the same call trace and the same last
# screen, however the session went and however it ended (tests/lib.sh's
# random sessions: keys at random moments, clicks on columns, keys of no
# use, keys during the tune), ended by Ctrl-C, quitting from the menu,
# SIGTERM, SIGHUP, or its pane killed (the terminal gone).
#   sessions_in_tmux.sh MORVIKANTA [COUNT] [SEED]
# COUNT sessions (8 unless told; CONTRIBUTING.md names the long form) from
# SEED (1). Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
bin=$1
count=${2:-8}
seed=${3:-1}
# shellcheck source=tests/terminal/shared.sh
. "$(dirname "$0")/shared.sh"

ends=(ctrl-c quit term hup pane)
reads() { grep -c '^GetKey -> \|^KeyAvailable -> 1\|^ConsoleReadLine' "$work/live.trace" 2>/dev/null || true; }
program_gone() { ! kill -0 "$(cat "$work/pid")" 2>/dev/null; }
press() {
  case $1 in
    Enter|Up) T send-keys "$1" ;;
    *) T send-keys -l "$1" ;;
  esac
}
click_column() {
  above_column "${1^^}"
  click "$x" "$y" released
}
menu_shown() { on_screen 'MORVIKANTA'; }
board_shown() { on_screen 'Ditt drag\.\.\.'; }
result_shown() { on_screen 'Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'; }
finish() {
  case $1 in
    ctrl-c) T send-keys C-c ;;
    quit) T send-keys -l 2 && T send-keys Enter ;;
    term) kill -TERM "$(cat "$work/pid")" ;;
    hup) kill -HUP "$(cat "$work/pid")" ;;
    pane) T kill-pane -t "$window" ;;
  esac
}

tmux_server 80x24
for ((n = 1; n <= count; n++)); do
  random_session_start "$n"
  rm -f "$work/rec" "$work/live.trace" "$work/live.png" "$work/pid"
  window=$(T new-window -P -F '#{window_id}' "env PS1='$ ' sh")
  wait_until "the shell's prompt" on_screen '^\$'
  play_in_shell --sound=off --record "$work/rec" --trace "$work/live.trace" --screenshot "$work/live.png"
  random_session_play
  wait_until "the session to end" program_gone
  [ -s "$work/rec" ] || fail "no recording"
  replays_the_same "$bin" "$work/rec" "$work/live"
  T kill-window -t "$window" 2>/dev/null || true
  echo "ok: session $n ($end, $(grep -c '' "$work/live.trace") calls) replays the same"
done
echo "ok: $count sessions replayed the same"
