#!/usr/bin/env bash
# Plays the same random key scripts headless with two builds of the program
# and reports every run whose exit status, call trace, screenshot or sound
# file differs: the check that a change kept the game exactly as it was.
#   tests/same_runs.sh BEFORE AFTER [COUNT] [SEED]
# BEFORE and AFTER are programs (each beside its EGAVGA.BGI); the scripts
# are COUNT (default 1000) of the random runs that print_random_runs, the
# one beside AFTER (its build's tests), prints from SEED (default 1).
# Screenshots that differ as files are compared by their pixels
# (ImageMagick's compare), so a change in how the PNG is packed is no
# difference.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
before=$(realpath "$1")
after=$(realpath "$2")
count=${3:-1000}
runs=$(dirname "$after")/print_random_runs
[ -x "$runs" ] || fail "no $runs: build AFTER's tests (cmake --build $(dirname "$after") --target print_random_runs)"
"$runs" "$count" "${4:-1}" >"$work/scripts"

play() {  # program, folder, number, clock, keys
  local out=$2/$3
  set +e
  (cd "$(dirname "$1")" && "$1" --frontend=headless --clock "$4" --keys "$5" --trace "$out.trace" \
    --screenshot "$out.png" --sound-file "$out.wav" >"$out.stdout" 2>"$out.stderr")
  echo $? >"$out.status"
  set -e
}

compare_one() {  # number, clock, keys
  mkdir -p "$work/b" "$work/a"
  play "$before" "$work/b" "$1" "$2" "$3"
  play "$after" "$work/a" "$1" "$2" "$3"
  local what=""
  for part in status stdout stderr trace wav; do
    cmp -s "$work/b/$1.$part" "$work/a/$1.$part" || what+=" $part"
  done
  if ! cmp -s "$work/b/$1.png" "$work/a/$1.png"; then
    local differ
    differ=$(compare -metric AE "$work/b/$1.png" "$work/a/$1.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || what+=" screenshot($differ pixels)"
  fi
  if [ -n "$what" ]; then
    printf 'DIFFERS in%s: --clock %s --keys '"'"'%s'"'"'\n' "$what" "$2" "$3"
  else
    rm -f "$work"/[ab]/"$1".*
  fi
}
export -f play compare_one
export before after work

n=0
while IFS=$'\t' read -r clock keys; do
  n=$((n + 1))
  printf '%s\t%s\t%s\0' "$n" "$clock" "$keys"
done <"$work/scripts" |
  xargs -0 -P "$(nproc)" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r n c k <<<"$1"; compare_one "$n" "$c" "$k"' _ {} \
  | tee "$work/report"
differ=$(grep -c '^DIFFERS' "$work/report" || true)
echo "$count scripts: $((count - differ)) the same, $differ different"
[ "$differ" -eq 0 ]
