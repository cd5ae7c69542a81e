#!/usr/bin/env bash
# The README's picture, dist/screenshot.png, drawn by the program itself
# (--screenshot): a headless game that the human wins, four blue discs in a
# row under "Du vann, ren tur!!", the screen as the run ends.
#   dist/screenshot.sh                  builds as ./play.sh does, then draws it anew
#   dist/screenshot.sh --check PROGRAM  fails when the picture is not what PROGRAM draws
set -euo pipefail
cd "$(dirname "$0")/.."
picture=dist/screenshot.png
draw() { # PROGRAM OUT
  cmake -DPROGRAM="$1" -DCLOCK=00:34:05.00 -DKEYS='\rdfbdeg' -DOUT="$2" -P dist/screenshot.cmake
}
if [[ ${1:-} == --check ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  draw "$2" "$work/screenshot.png"
  cmp -s "$work/screenshot.png" "$picture" ||
    { echo "FAIL: $picture is not what the program draws now: dist/screenshot.sh draws it anew"; exit 1; }
  echo "ok: $picture is what the program draws"
  exit 0
fi
./play.sh --version >/dev/null
draw "$PWD/build/morvikanta" "$picture"
echo "dist/screenshot.sh: wrote $picture"
