#!/usr/bin/env bash
# A session played in a real terminal (tmux) with --record, then the
# recording played headless with --replay: the same call trace, the same
# last screen. The session has keys typed in bursts (so that some come
# during the think and during a move's click), a mouse click on a column,
# keys during the tune, several games and a Ctrl-C to end.
#   record_in_tmux.sh MORVIKANTA
# Run from the folder that holds EGAVGA.BGI. The tmux server is the test's own.
set -euo pipefail
export LC_ALL=C.UTF-8

bin=$1
sock="mvk-rec-$$-$RANDOM"
work=$(mktemp -d)
T() { tmux -L "$sock" "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  T capture-pane -p 2>/dev/null || true
  exit 1
}
# shellcheck source=tests/waiting.sh
. "$(dirname "$0")/../waiting.sh"
seen() { :; }

screen() { T capture-pane -p; }
on_screen() { screen | grep -Eq -- "$1"; }
keys_read() { grep -c '^GetKey -> \|^KeyAvailable -> 1\|^ConsoleReadLine' "$work/live.trace" 2>/dev/null || true; }
read_since() { (($(keys_read) > $1)); }
line_of() { screen | grep -En -- "$1" | head -1 | cut -d: -f1 | awk '{print $1 - 1}'; }

T -f /dev/null new-session -d -x 80 -y 24 "env PS1='$ ' sh"
T set-option -g status off
wait_until "the shell" on_screen '^\$'
T send-keys -l "env -u COLORTERM -u DISPLAY -u WAYLAND_DISPLAY '$bin' --sound=off --record $work/rec --trace $work/live.trace --screenshot $work/live.png; echo EXIT=\$?"
T send-keys Enter
wait_until "the menu" on_screen 'MORVIKANTA'

result='Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!'
# Plays one game: bursts of three keys at each prompt, the first move by a
# click on column D. Stops at the result, or after `moves` bursts.
play_game() {
  local moves=$1 keys=gfedcbaabcdefg i read
  T send-keys Enter
  wait_until "the board" on_screen 'Ditt drag\.\.\.'
  local letters before
  letters=$(line_of 'A +B +C +D +E +F +G')
  before=$(screen | sed -n "$((letters + 1))p")
  before=${before%%D*}
  read=$(keys_read)
  T send-keys -l $'\e[<0;'"$((${#before} + 1));$((letters - 2))M"$'\e[<0;'"$((${#before} + 1));$((letters - 2))m"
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

"$bin" --frontend=headless --replay "$work/rec" --trace "$work/again.trace" --screenshot "$work/again.png" >/dev/null 2>&1 || true
cmp -s "$work/live.trace" "$work/again.trace" ||
  fail "the replay's trace differs: $(diff "$work/live.trace" "$work/again.trace" | head -5)"
cmp -s "$work/live.png" "$work/again.png" || fail "the replay's last screen differs"
grep -q '{break}' "$work/rec" || fail "no Ctrl-Break in the recording"
grep -q '^GetKey -> 68$' "$work/live.trace" || fail "the click on column D was no move there"

# A session ended by SIGTERM leaves its recording whole, up to the read
# where the signal ended it; the replay ends there too.
T send-keys -l "env -u DISPLAY sh -c 'echo \$\$ > $work/pid; exec \"$bin\" --sound=off --record $work/rec2 --trace $work/live2.trace'; echo EXIT=\$?"
T send-keys Enter
wait_until "the menu" on_screen 'MORVIKANTA'
T send-keys -l 1
wait_until "attack chosen" on_screen 'anfall\.'
kill -TERM "$(cat "$work/pid")"
wait_until "the end by SIGTERM" on_screen '^EXIT=143'
[[ $(head -c 6 "$work/rec2") == "clock " && $(tail -n1 "$work/rec2") =~ ^end\ [0-9]+$ ]] ||
  fail "the recording of a session ended by SIGTERM is not whole: $(cat "$work/rec2")"
"$bin" --frontend=headless --replay "$work/rec2" --trace "$work/again2.trace" >/dev/null 2>&1 || true
cmp -s "$work/live2.trace" "$work/again2.trace" || fail "the replay of the session ended by SIGTERM differs"
echo "ok: $(grep -c '^GetKey' "$work/live.trace") keys read, traces the same; SIGTERM left a whole recording"
if [[ -n ${KEEP_RECORDING:-} ]]; then cp "$work/rec" "$work/live.png" "$KEEP_RECORDING"; fi
