#!/usr/bin/env bash
# A session played in the window on a virtual X server of its own, with
# --record, then the recording played headless with --replay: the same call
# trace, the same last screen. Keys go in quick runs (some come while the
# program thinks or sounds a move's click), the first move of each game is a
# mouse click, a key comes during the tune, two games, and closing the window
# ends it (the end of input).
#   record_in_xvfb.sh MORVIKANTA
# Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/window/shared.sh
. "$here/shared.sh"

bin=$1
tool=$2
work=$(mktemp -d)
xvfb=""
prog=""
cleanup() {
  if [ -n "$prog" ]; then kill -KILL "$prog" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# shellcheck source=tests/waiting.sh
. "$here/../waiting.sh"
seen() { echo "; the title says '$(title)'"; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_until "Xvfb to start" test -s "$work/display"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

"$bin" --frontend=window --sound=off --record "$work/rec" --trace "$work/live.trace" --screenshot "$work/live.png" \
  >"$work/live.out" 2>"$work/live.err" &
prog=$!
window=""
wait_until "the program's window" window_shown
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 640 480
xdotool windowfocus --sync "$window"
title() { xdotool getwindowname "$window" 2>/dev/null || true; }
title_says() { [[ $(title) == *"$1"* ]]; }
keys_read() { grep -c '^GetKey -> ' "$work/live.trace" 2>/dev/null || true; }
read_since() { (($(keys_read) > $1)); }
# The next move awaited (its keys read), or the result's tune playing.
waits_again() { title_says "tillbaka till menyn" || { (($(keys_read) > $1)) && title_says "ditt drag"; }; }

# One game: a click on column D, then runs of three keys 5 ms apart until
# the result.
play_game() {
  local letters=(a b c d e f g) i read
  xdotool key Return
  wait_until "the board" title_says "ditt drag"
  read=$(keys_read)
  xdotool mousemove --window "$window" 314 150 click 1
  wait_until "the click read" waits_again "$read"
  for ((i = 0; i < 60; i++)); do
    title_says "tillbaka till menyn" && return 0
    read=$(keys_read)
    xdotool key --delay 5 "${letters[i % 7]}" "${letters[(i + 1) % 7]}" "${letters[(i + 3) % 7]}"
    wait_until "the keys read" waits_again "$read"
  done
  fail "no result after 60 runs of keys"
}

wait_until "the menu" title_says "1/2: ändra"
xdotool key 1
play_game
# The result stands with the tune's first note: this key comes during the
# tune, which ends with it; it stays for the line read after the tune.
xdotool key x
xdotool key Return
wait_until "the menu again" title_says "1/2: ändra"
play_game
wait_until "the result's wait" title_says "tillbaka till menyn"
"$tool" close "$window"
status=0
wait "$prog" || status=$?
prog=""
((status == 255)) || fail "closing the window ended the run with status $status"

"$bin" --frontend=headless --replay "$work/rec" --trace "$work/again.trace" --screenshot "$work/again.png" >/dev/null 2>&1 || true
cmp -s "$work/live.trace" "$work/again.trace" ||
  fail "the replay's trace differs: $(diff "$work/live.trace" "$work/again.trace" | head -5)"
cmp -s "$work/live.png" "$work/again.png" || fail "the replay's last screen differs"
grep -q '^GetKey -> 68$' "$work/live.trace" || fail "the click on column D was no move there"
[[ $(tail -n1 "$work/rec") == "end "* ]] || fail "the recording does not end with its end line"
if [[ -n ${KEEP_RECORDING:-} ]]; then cp "$work/rec" "$work/live.png" "$KEEP_RECORDING"; fi
echo "ok: $(grep -c '^GetKey' "$work/live.trace") keys read, traces the same"
