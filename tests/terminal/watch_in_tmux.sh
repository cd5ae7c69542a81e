#!/usr/bin/env bash
# A recording watched in a real terminal (tmux) with --replay: at 1x and at
# 16x it is the very run its headless replay is (the same call trace and
# last screen), and it takes the recording's own time at 1x (at least: the
# program's clock paced to real time) and far less at 16x (well under half
# of what 1x took: the proportion, never a time a slow machine could miss).
# Then a recording taken over: the person plays on from a move of it, and
# the recording of their own (--record) replays to the game they took over.
#   watch_in_tmux.sh MORVIKANTA
# Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
bin=$1
# shellcheck source=tests/terminal/shared.sh
. "$(dirname "$0")/shared.sh"

# A session of a few seconds: waits on the menu, in the moves and in the
# tune; its input ends in the second game.
"$bin" --frontend=headless --record "$work/rec" \
  --keys '{wait 900}1{wait 600}\r{wait 400}a{wait 700}b{wait 300}c{wait 500}d{wait 200}e{wait 600}f{wait 300}g{wait 400}a{wait 300}b{wait 500}c{wait 300}d{wait 1500}x\r{wait 700}\r{wait 300}a{wait 400}b' \
  >/dev/null || true
length=$(sed -n 's/^end //p' "$work/rec")
((length > 5000)) || fail "the recording is $length ms long"
"$bin" --frontend=headless --replay "$work/rec" --trace "$work/headless.trace" --screenshot "$work/headless.png" \
  >/dev/null || true

now_ms() { echo $(($(date +%s%N) / 1000000)); }
not() { ! "$@"; }
tmux_server 80x24

# watch SPEED_KEYS...: the recording watched, these keys typed once it
# shows; sets $took (ms, from its start to its end's line), then stops it.
watch() {
  local start
  start=$(now_ms)
  play_in_shell --sound=off --replay "$work/rec" --trace "$work/watched.trace" --screenshot "$work/watched.png"
  wait_for 'move 0 of [0-9]+, 1x'
  local key
  for key in "$@"; do T send-keys -l "$key"; done
  [ $# -eq 0 ] || wait_for ', 16x'
  wait_for 'the end of the recording'
  took=$(($(now_ms) - start))
  T send-keys -l q
  wait_for '^EXIT=255'
  cmp -s "$work/watched.trace" "$work/headless.trace" ||
    fail "the watched run's trace differs: $(diff "$work/watched.trace" "$work/headless.trace" | head -5)"
  cmp -s "$work/watched.png" "$work/headless.png" || fail "the watched run's last screen differs"
  T send-keys -l clear && T send-keys Enter
}

case_name=1x
watch
at1=$took
((at1 >= length)) || fail "at 1x it took $at1 ms, less than the recording's $length"
case_name=16x
watch + + + +
at16=$took
((at16 * 2 < at1)) || fail "at 16x it took $at16 ms, at 1x $at1 ms"
echo "ok: watched as its headless replay: at 1x in $at1 ms (the recording's $length), at 16x in $at16 ms"

# Taken over at its second move: the game played on by the person, then
# Ctrl-C; the recording of it replays to that game.
case_name="take over"
play_in_shell --sound=off --replay "$work/rec" --record "$work/mine" --trace "$work/live.trace" \
  --screenshot "$work/live.png"
wait_for 'move 2 of'
T send-keys -l t
watched() { on_screen 'move [0-9]+ of'; }
wait_until "the game taken over" not watched
result='Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'
for key in d e d e f g g f; do
  on_screen "$result" && break
  wait_for "Ditt drag\.\.\.|$result"
  T send-keys -l "$key"
done
T send-keys C-c
wait_for '^EXIT=255'
replays_the_same "$bin" "$work/mine" "$work/live"
cmp -s "$work/live.trace" "$work/headless.trace" && fail "the game taken over is the recording's own"
echo "ok: the game taken over replays the same from its own recording"
