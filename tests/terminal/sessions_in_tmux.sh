#!/usr/bin/env bash
# Random sessions played in a real terminal (tmux) with --record, each then
# played headless with --replay: the same call trace and the same last
# screen, however the session went and however it ended. Keys come at
# random moments: in bursts (the later ones while the program thinks or
# sounds a move's click), clicks on columns, keys of no use, keys during the
# tune at once or later; each session ends one of the ways a session ends:
# Ctrl-C, quitting from the menu, SIGTERM, SIGHUP, or its pane killed (the
# terminal gone), often during a delay (a move's click, the tune).
#   sessions_in_tmux.sh MORVIKANTA [COUNT] [SEED]
# COUNT sessions (8 unless told; CONTRIBUTING.md names the long form) from
# SEED (1). Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
bin=$1
count=${2:-8}
seed=${3:-1}
# shellcheck source=tests/terminal/shared.sh
. "$(dirname "$0")/shared.sh"

result='Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'
ends=(ctrl-c quit term hup pane)
reads() { grep -c '^GetKey -> \|^KeyAvailable -> 1\|^ConsoleReadLine' "$work/live.trace" 2>/dev/null || true; }
read_since() { (($(reads) > $1)); }
program_gone() { ! kill -0 "$(cat "$work/pid")" 2>/dev/null; }
# A pause of up to $1 hundredths of a second: when a key comes.
pause() { sleep "0.$(printf '%02d' $((RANDOM % ($1 + 1))))"; }

tmux_server 80x24

# The session's end, at once (a key or a signal).
finish() {
  case $1 in
    ctrl-c) T send-keys C-c ;;
    quit) T send-keys -l 2 && T send-keys Enter ;;
    term) kill -TERM "$(cat "$work/pid")" ;;
    hup) kill -HUP "$(cat "$work/pid")" ;;
    pane) T kill-pane -t "$window" ;;
  esac
}

# One random move: a letter, or a click on a column, and now and then more
# keys right after it (a burst), some of them of no use.
random_move() {
  if ((RANDOM % 4 == 0)); then
    above_column "${letters:$((RANDOM % 7)):1}"
    click "$x" "$y" released
  else
    T send-keys -l "${letters:$((RANDOM % 7)):1}"
  fi
  local more
  for ((more = RANDOM % 4; more > 0; more--)); do
    pause 15
    case $((RANDOM % 6)) in
      0) T send-keys -l x ;;
      1) T send-keys Up ;;
      *) T send-keys -l "${letters:$((RANDOM % 7)):1}" ;;
    esac
  done
}

letters=abcdefg
for ((n = 1; n <= count; n++)); do
  RANDOM=$((seed * 1000 + n))
  end=${ends[RANDOM % ${#ends[@]}]}
  # Where it ends: on the menu (0), a move's click or think (1), the tune (2).
  where=$((RANDOM % 3))
  [ "$end" != quit ] || where=0
  case_name="session $n, $end"
  rm -f "$work/rec" "$work/live.trace" "$work/live.png" "$work/pid"
  window=$(T new-window -P -F '#{window_id}' "env PS1='$ ' sh")
  wait_until "the shell's prompt" on_screen '^\$'
  play_in_shell --sound=off --record "$work/rec" --trace "$work/live.trace" --screenshot "$work/live.png"
  wait_for 'MORVIKANTA'
  for ((i = RANDOM % 3; i > 0; i--)); do T send-keys -l 1; pause 20; done
  games=$((1 + RANDOM % 2))
  for ((g = 0; g < games; g++)); do
    ((where != 0 || g < games - 1)) || break
    T send-keys Enter
    wait_for 'Ditt drag\.\.\.'
    stop_after=$((where == 1 ? RANDOM % 8 : 1000))
    for ((m = 0; m < 60; m++)); do
      wait_until "a prompt or the result" on_screen "Ditt drag\.\.\.|$result"
      on_screen "$result" && break
      before=$(reads)
      random_move
      if ((g == games - 1 && m == stop_after)); then
        pause 30
        break 2
      fi
      wait_until "the keys read" read_since "$before"
    done
    # The tune: keys at once, a little later, or none before Enter.
    wait_for "$result"
    if ((where == 2 && g == games - 1)); then
      pause 90
      break
    fi
    case $((RANDOM % 3)) in
      0) T send-keys -l x ;;
      1) pause 60 && T send-keys -l y ;;
      *) ;;
    esac
    T send-keys Enter
    wait_for 'MORVIKANTA'
  done
  finish "$end"
  wait_until "the session to end" program_gone
  [ -s "$work/rec" ] || fail "no recording"
  replays_the_same "$bin" "$work/rec" "$work/live"
  T kill-window -t "$window" 2>/dev/null || true
  echo "ok: session $n ($end, $(grep -c '' "$work/live.trace") calls) replays the same"
done
echo "ok: $count sessions replayed the same"
