#!/usr/bin/env bash
# Plays the same random key scripts headless with two builds of the program
# and reports every run whose exit status, call trace, screenshot or sound
# file differs: the check that a change kept the game exactly as it was.
#   tests/same_runs.sh BEFORE AFTER [COUNT] [SEED]
# BEFORE and AFTER are programs (each beside its EGAVGA.BGI); COUNT scripts
# (default 1000) are made from SEED (default 1). Screenshots that differ as
# files are compared by their pixels (ImageMagick's compare), so a change in
# how the PNG is packed is no difference.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
count=${3:-1000}
seed=${4:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One script a line: the clock, a tab, the keys. Mostly whole games of
# column letters with junk keys, two-code keys, keys during the think
# ({wait 0}), long waits in the tune and now and then a Ctrl-Break; some
# quit, some run out of keys.
awk -v n="$count" -v seed="$seed" 'BEGIN {
  srand(seed)
  split("1 x \\e \\b \\t H 0 å ö \\xFF \\x00\\x48 \\x00\\x3B \\n 2 \\r", junk, " ")
  for (s = 0; s < n; s++) {
    keys = rand() < 0.5 ? "1" : ""
    games = 1 + int(rand() * 3)
    for (g = 0; g < games; g++) {
      keys = keys "\\r"
      moves = 2 + int(rand() * 30)
      for (m = 0; m < moves; m++) {
        k = rand()
        if (k < 0.7) keys = keys substr(rand() < 0.5 ? "abcdefg" : "ABCDEFG", 1 + int(rand() * 7), 1)
        else if (k < 0.85) keys = keys junk[1 + int(rand() * length(junk))]
        else if (k < 0.97) keys = keys "{wait " (rand() < 0.25 ? int(rand() * 3000) : 0) "}" substr("abcdefg", 1 + int(rand() * 7), 1)
        else if (k < 0.99) keys = keys " "
        else keys = keys "{break}"
      }
      keys = keys "{wait " int(rand() * 3500) "}\\r"
    }
    if (rand() < 0.75) keys = keys "2\\r"
    printf "%02d:%02d:%02d.%02d\t%s\n", int(rand() * 24), int(rand() * 60), int(rand() * 60), int(rand() * 100), keys
  }
}' >"$work/scripts"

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
