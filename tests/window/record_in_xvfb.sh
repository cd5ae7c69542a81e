#!/usr/bin/env bash
# A session played in the window on a virtual X server of its own, with
# --record, then the recording played headless with --replay: the same call
# trace, the same last screen. Keys go in quick runs (some come while the
# program thinks or sounds a move's click), the first move of each game is a
# mouse click, a key comes during the tune, two games, and closing the window
# ends it (the end of input).
#   record_in_xvfb.sh MORVIKANTA WINDOW_TOOL
# Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
bin=$1
tool=$2
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"

x_server 1280x1024
run=live
start_window --sound=off --record "$work/rec"
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 640 480

# The next move awaited (a key read since $1 were), or the result's tune
# playing: the next run of keys goes at once, while the program may still
# think or sound the click.
waits_again() { title_says "tillbaka till menyn" || { keys_read_over "$1" && title_says "ditt drag"; }; }

# One game: a click on column D, then runs of three keys 5 ms apart until
# the result.
play_game() {
  local letters=(a b c d e f g) i read
  xdotool key Return
  wait_title "ditt drag"
  read=$(count '^GetKey -> ')
  xdotool mousemove --window "$window" 314 150 click 1
  wait_until "the click read" waits_again "$read"
  for ((i = 0; i < 60; i++)); do
    title_says "tillbaka till menyn" && return 0
    read=$(count '^GetKey -> ')
    xdotool key --delay 5 "${letters[i % 7]}" "${letters[(i + 1) % 7]}" "${letters[(i + 3) % 7]}"
    wait_until "the keys read" waits_again "$read"
  done
  fail "no result after 60 runs of keys"
}

wait_title "1/2: ändra"
xdotool key 1
play_game
# The result stands with the tune's first note: this key comes during the
# tune, which ends with it; it stays for the line read after the tune.
xdotool key x
xdotool key Return
wait_title "1/2: ändra"
play_game
wait_title "tillbaka till menyn"
"$tool" close "$window"
run_ends 255 "closing the window"

replays_the_same "$bin" "$work/rec" "$work/live"
grep -q '^GetKey -> 68$' "$work/live.trace" || fail "the click on column D was no move there"
[[ $(tail -n1 "$work/rec") == "end "* ]] || fail "the recording does not end with its end line"
if [[ -n ${KEEP_RECORDING:-} ]]; then cp "$work/rec" "$work/live.png" "$KEEP_RECORDING"; fi
echo "ok: $(grep -c '^GetKey' "$work/live.trace") keys read, traces the same"
