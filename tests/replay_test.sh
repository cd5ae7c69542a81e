#!/usr/bin/env bash
# Recorded sessions played again: random headless runs (keys during the
# think, in the tune, Ctrl-Break, several games, runs that end by quitting
# or by running out of keys) each recorded with --record, then played with
# --replay: the same exit status, the same call trace, the same screenshot.
# Then the recording file as an output (written through a descriptor, a
# write that fails) and --replay's refusals of malformed files.
#   tests/replay_test.sh MORVIKANTA PRINT_RANDOM_RUNS [COUNT] [SEED]
# Run from the folder that holds EGAVGA.BGI. The runs are COUNT (200 unless
# told) of those print_random_runs prints from SEED (7 unless told).
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
count=${3:-200}
"$2" "$count" "${4:-7}" >"$work/scripts"

run() {  # name, options...
  local out=$work/$1
  shift
  set +e
  "$bin" "$@" --trace "$out.trace" --screenshot "$out.png" >"$out.stdout" 2>"$out.stderr"
  echo $? >"$out.status"
  set -e
}

n=0
differ=0
while IFS=$'\t' read -r clock keys; do
  n=$((n + 1))
  run live --frontend=headless --clock "$clock" --keys "$keys" --record "$work/rec"
  run again --frontend=headless --replay "$work/rec"
  what=""
  for part in status stdout stderr trace png; do
    cmp -s "$work/live.$part" "$work/again.$part" || what+=" $part"
  done
  # The recording starts at the run's clock.
  [[ $(head -1 "$work/rec") == "clock $clock" ]] || what+=" clock-line"
  if [[ -n $what ]]; then
    differ=$((differ + 1))
    echo "DIFFERS in$what: --clock $clock --keys '$keys'"
    cp "$work/rec" "$work/differs.$n"
  fi
done <"$work/scripts"
echo "$count recorded runs: $((count - differ)) replayed the same, $differ not"
((differ == 0)) || exit 1

# A recording through a descriptor is appended where it stands; one that
# cannot be written whole is exit status 74, named on standard error.
echo "before" >"$work/appended"
"$bin" --frontend=headless --keys '2\r' --record /dev/stdout >>"$work/appended" || true
[[ $(head -1 "$work/appended") == before && $(sed -n 2p "$work/appended") == "clock 00:00:00.00" ]] ||
  fail "the recording did not follow what the file held: $(cat "$work/appended")"
set +e
"$bin" --frontend=headless --keys '2\r' --record /dev/full 2>"$work/full.err"
status=$?
set -e
((status == 74)) || fail "a recording to a full disk ended with status $status, not 74"
grep -q 'recording' "$work/full.err" || fail "the failed recording was not named: $(cat "$work/full.err")"
# A recording cut by a limit on file sizes keeps every whole key before the
# cut: it is the start of the whole recording, up to a line's end.
long='\r'
for ((i = 0; i < 40; i++)); do long+='{wait 120}a{wait 3}b{wait 40}c{wait 1}d'; done
"$bin" --frontend=headless --keys "$long" --record "$work/whole" >/dev/null 2>&1 || true
set +e
(ulimit -f 1 && exec "$bin" --frontend=headless --keys "$long" --record "$work/cut" >/dev/null 2>"$work/cut.err")
status=$?
set -e
((status == 74)) || fail "a recording past the limit on file sizes ended with status $status, not 74"
cut=$(wc -c <"$work/cut")
(($(wc -l <"$work/cut") > 50)) || fail "the cut recording kept $(wc -l <"$work/cut") lines"
[[ $(tail -c 1 "$work/cut" | od -An -c | tr -d ' ') == '\n' ]] || fail "the cut recording ends inside a line"
cmp -s "$work/cut" <(head -c "$cut" "$work/whole") || fail "the cut recording is not the start of the whole one"

# Malformed recordings, and options that do not go with --replay: one line,
# status 2, nothing run.
printf 'clock 25:00:00.00\n2\\r\nend 0\n' >"$work/bad-clock"
printf '2\\r\n' >"$work/no-clock"
printf 'clock 10:00:00.00\n{wait}2\nend 5\n' >"$work/bad-script"
printf 'clock 10:00:00.00\n2\\r\nend five\n' >"$work/bad-end"
printf 'clock 10:00:00.00\n2\\r\nend 5\nmore\n' >"$work/trailing"
printf 'clock 10:00:00.00\n2\\r\nend 999999999999999\n' >"$work/far-end"
: >"$work/empty"
printf 'clock 10:00:00.00\n{wait 5}2{wait 5}\\r\nend 10\n' >"$work/good"
while IFS='|' read -r what args; do
  read -ra argv <<<"$args"
  set +e
  "$bin" "${argv[@]}" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  ((status == 2)) || fail "$what: status $status, not 2"
  (($(wc -l <"$work/err") == 1)) || fail "$what: not one line: $(cat "$work/err")"
  [[ ! -s $work/out ]] || fail "$what: something on standard output"
done <<EOF
a clock out of range|--frontend=headless --replay $work/bad-clock
no clock line|--frontend=headless --replay $work/no-clock
an empty file|--frontend=headless --replay $work/empty
a malformed key script|--frontend=headless --replay $work/bad-script
an end that is no number|--frontend=headless --replay $work/bad-end
lines after the end|--frontend=headless --replay $work/trailing
an end long after its last key|--frontend=headless --replay $work/far-end
no such file|--frontend=headless --replay $work/missing
with --keys|--replay $work/good --keys 2
with --clock|--replay $work/good --clock 10:00:00.00
watched where there is no terminal|--replay $work/good --frontend=terminal
the recording as the trace|--frontend=headless --replay $work/good --trace $work/good
EOF
# A recording with no end line ends where its keys run out; with one,
# where it says.
printf 'clock 10:00:00.00\n{wait 5}2{wait 5}\\r' >"$work/no-end"
set +e
"$bin" --frontend=headless --replay "$work/no-end" >/dev/null 2>&1
status=$?
set -e
((status == 1)) || fail "a recording without its end line: status $status, not 1"
echo "ok"
