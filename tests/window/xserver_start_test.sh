#!/usr/bin/env bash
# The window's X server killed, or stopped, at a given moment of the
# program's start, from its exec to the menu's first key: each run on a
# virtual X server (Xvfb) of its own.
#   xserver_start_test.sh MORVIKANTA [--long]
# Run from the folder that holds EGAVGA.BGI. The short form (the test
# command's) takes the moments 0, 5, 10, 15, 20, 30, 50 and 100 ms after the
# start, twice each; --long every 5 ms from 0 to 200, ten times each, and says
# how long the slowest SIGTERM took.
#   killed  the server killed (SIGKILL): the run ends with one line on
#           standard error and a status that is not 1 (quitting's): the
#           window refused (status 2, nothing made: none of the outputs is
#           there), or the window closed as its server went away ("^C",
#           status 255, every output whole)
#   stopped the server stopped (SIGSTOP), then SIGTERM sent to the program
#           (as soon as it notes the signal):
#           the run ends by the signal (status 143), quietly, with every
#           output whole or, where the window had not yet opened, none made
set -euo pipefail
bin=$1
moments=(0 5 10 15 20 30 50 100)
runs=2
if [ "${2:-}" = --long ]; then
  mapfile -t moments < <(seq 0 5 200)
  runs=10
fi
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"

outputs=(trace png wav rec)
# Either none of the run's outputs is there (it never started), or all are,
# each whole.
none_or_whole() {
  local made=0 kind
  for kind in "${outputs[@]}"; do [ -e "$work/run.$kind" ] && made=$((made + 1)); done
  [ "$made" -eq 0 ] && return 0
  [ "$made" -eq ${#outputs[@]} ] || fail "only $made of the ${#outputs[@]} outputs are there: $(ls "$work")"
  outputs_whole "$work/run"
}

# Whether the program catches SIGTERM now (its bit, 15 - 1, in the mask of
# the signals it catches).
catches_term() {
  local mask
  mask=$(awk '$1 == "SigCgt:" { print $2 }' "/proc/$prog/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}

# one_run KIND MS: the program started on a new server, which is killed or
# stopped MS ms later.
slowest=0
program_notes_term() { catches_term || program_ended; }
one_run() {
  local kind=$1 ms=$2 status=0 sent
  x_server
  rm -f "$work"/run.*
  launch --sound=off --sound-file "$work/run.wav" --record "$work/run.rec"
  # The moment is the test's (not a wait for the program's state).
  sleep "0.$(printf %03d "$ms")"
  if [ "$kind" = killed ]; then
    # (Waited for at once, the shell has no word on the server it killed.)
    kill -KILL "$x_server"
    x_server_end
  else
    kill -STOP "$x_server"
    # SIGTERM once the program notes it (before, in its first moments, the
    # signal's default action ends it outright, as any program's).
    wait_until "the program to catch SIGTERM" program_notes_term
    sent=$(date +%s%N)
    kill -TERM "$prog" 2>/dev/null || true
  fi
  wait_until "the run to end" program_ended
  wait "$prog" || status=$?
  prog=""
  if [ "$kind" = stopped ]; then
    local took=$((($(date +%s%N) - sent) / 1000000))
    ((took > slowest)) && slowest=$took
    x_server_end
  fi
  # (LeakSanitizer's table of the suppressions it used, in its build, follows.)
  local err lines
  err=$(sed '/^-----*$/,$d' "$work/run.err")
  lines=$(grep -c '' <<<"$err" || true)
  case $kind-$status in
    killed-2)
      [[ $lines -eq 1 && $err == "morvikanta: "* ]] || fail "status 2, with '$err'"
      for kind in "${outputs[@]}"; do [ ! -e "$work/run.$kind" ] || fail "a refused start left run.$kind"; done ;;
    killed-255)
      [ "$err" = "morvikanta: the window's X server went away (DISPLAY='$DISPLAY')" ] || fail "status 255, with '$err'"
      [ "$(cat "$work/run.out")" = "^C" ] || fail "standard output: '$(cat "$work/run.out")'"
      outputs_whole "$work/run" ;;
    stopped-143)
      [ -z "$err" ] || fail "SIGTERM's end said '$err'"
      none_or_whole ;;
    *) fail "status $status, standard error '$err'" ;;
  esac
}

for kind in killed stopped; do
  for ms in "${moments[@]}"; do
    for ((i = 0; i < runs; i++)); do
      case_name="$kind $ms ms after the start, run $i"
      one_run "$kind" "$ms"
    done
  done
  echo "$kind: ${#moments[@]} moments from ${moments[0]} to ${moments[-1]} ms, $runs runs each, each whole"
done
echo "stopped: SIGTERM ended the slowest run in $slowest ms"
