#!/usr/bin/env bash
# Runs the test command (or COMMAND) with the machine kept busy beside it:
# two processes per core that only spin, at the same priority as the tests.
# The tests wait on the program's own state, so they pass on a machine this
# slow or slower. Prints the wall time at the end; the exit status is the
# command's.
#   tests/under_load.sh [COMMAND [ARG...]]     (default ./test.sh)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
if [ $# -eq 0 ]; then set -- ./test.sh; fi

busy=()
stop_busy() {
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null; wait "${busy[@]}" 2>/dev/null; fi
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

cores=$(nproc)
for ((i = 0; i < 2 * cores; i++)); do
  # A shell loop that does nothing but run: no output, no memory.
  bash -c 'while :; do :; done' &
  busy+=($!)
done
echo "under_load: $((2 * cores)) busy processes beside: $*"
start=$SECONDS
status=0
"$@" || status=$?
took=$((SECONDS - start))
stop_busy
echo "under_load: $* took $((took / 60))m$(printf '%02d' $((took % 60)))s (exit status $status), load $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
