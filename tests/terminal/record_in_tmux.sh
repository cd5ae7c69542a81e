#!/usr/bin/env bash
# A session played in a real terminal (tmux) with --record, then the
# recording played headless with --replay: the same call trace, the same
# last screen. The session has keys typed in bursts (so that some come
# during the think and during a move's click), a mouse click on a column,
# keys during the tune, several games and a Ctrl-C to end.
#   record_in_tmux.sh MORVIKANTA
# Run from the folder that holds EGAVGA.BGI. The tmux server is the test's own.
set -euo pipefail
bin=$1
# shellcheck source=tests/terminal/shared.sh
. "$(dirname "$0")/shared.sh"

keys_read() { grep -c '^GetKey -> \|^KeyAvailable -> 1\|^ConsoleReadLine' "$work/live.trace" 2>/dev/null || true; }
read_since() { (($(keys_read) > $1)); }

tmux_server 80x24
play_in_shell --sound=off --record "$work/rec" --trace "$work/live.trace" --screenshot "$work/live.png"
wait_until "the menu" on_screen 'MORVIKANTA'

result='Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'
# Plays one game: bursts of three keys at each prompt, the first move by a
# click on column D. Stops at the result, or after `moves` bursts.
play_game() {
  local moves=$1 keys=gfedcbaabcdefg i read
  T send-keys Enter
  wait_until "the board" on_screen 'Ditt drag\.\.\.'
  above_column D
  read=$(keys_read)
  click "$x" "$y" released
  wait_until "the click read" read_since "$read"
  for ((i = 0; i < moves; i++)); do
    wait_until "a prompt or the result" on_screen "Ditt drag\.\.\.|$result"
    if on_screen "$result"; then return 0; fi
    read=$(keys_read)
    # One at a time: the later ones come while the program works.
    T send-keys -l "${keys:$((i % 12)):1}"
    T send-keys -l "${keys:$((i % 12 + 1)):1}"
    T send-keys -l "${keys:$((i % 12 + 2)):1}"
    wait_until "a burst read" read_since "$read"
  done
}

play_game 200
on_screen "$result" || fail "no result in the first game"
# The result is shown by the tune's first delay: a key now comes during
# the tune, which plays until it; the key stays for the line read after it.
T send-keys -l x
T send-keys Enter
wait_until "the menu again" on_screen 'MORVIKANTA'
T send-keys -l 1
wait_until "attack chosen" on_screen 'anfall\.'
play_game 3
T send-keys C-c
wait_until "the end" on_screen '^EXIT=255'

replays_the_same "$bin" "$work/rec" "$work/live"
grep -q '{break}' "$work/rec" || fail "no Ctrl-Break in the recording"
grep -q '^GetKey -> 68$' "$work/live.trace" || fail "the click on column D was no move there"

# A session ended by SIGTERM leaves its recording whole, up to the read
# where the signal ended it; the replay ends there too.
play_in_shell --sound=off --record "$work/rec2" --trace "$work/live2.trace"
wait_until "the menu" on_screen 'MORVIKANTA'
T send-keys -l 1
wait_until "attack chosen" on_screen 'anfall\.'
kill -TERM "$(cat "$work/pid")"
wait_until "the end by SIGTERM" on_screen '^EXIT=143'
[[ $(head -c 6 "$work/rec2") == "clock " && $(tail -n1 "$work/rec2") =~ ^stop\ [0-9]+$ ]] ||
  fail "the recording of a session ended by SIGTERM is not whole: $(cat "$work/rec2")"
replays_the_same "$bin" "$work/rec2" "$work/live2"
echo "ok: $(grep -c '^GetKey' "$work/live.trace") keys read, traces the same; SIGTERM left a whole recording"
if [[ -n ${KEEP_RECORDING:-} ]]; then cp "$work/rec" "$work/live.png" "$KEEP_RECORDING"; fi
