#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays a headless game with
# the installed copy from a folder that holds no driver file: the program,
# its driver file and its manual page where a Linux user expects them, and
# the driver found from wherever the program runs.
# Usage: install_test.sh BUILD_FOLDER
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
build=$1

cmake --install "$build" --prefix "$work/usr" >/dev/null
for f in bin/morvikanta share/morvikanta/EGAVGA.BGI share/man/man6/morvikanta.6; do
  [[ -f $work/usr/$f ]] || fail "the install has no $f"
done
grep -q '^\.TH MORVIKANTA 6' "$work/usr/share/man/man6/morvikanta.6" || fail "the manual page has no title line"
grep -q 'frontend=NAME' "$work/usr/share/man/man6/morvikanta.6" || fail "the manual page names no option"
# Its sections, the files where this build installs them (as roff writes a
# minus), and a page that groff reads without a complaint.
page=$work/usr/share/man/man6/morvikanta.6
for section in OPTIONS KEYS 'SWEDISH WORDS' 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES; do
  grep -qE "^\.SH \"?$section\"?\$" "$page" || fail "the manual page has no $section"
done
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(setting CMAKE_INSTALL_PREFIX) bindir=$(setting CMAKE_INSTALL_BINDIR) datadir=$(setting CMAKE_INSTALL_DATADIR)
for file in "$prefix/${bindir:-bin}/morvikanta" "$prefix/${datadir:-share}/morvikanta/EGAVGA.BGI"; do
  grep -qxF ".I ${file//-/\\-}" "$page" || fail "the manual page's FILES do not name $file"
done
if command -v groff >/dev/null; then
  complaints=$(groff -man -ww -z "$page" 2>&1)
  [[ -z $complaints ]] || fail "groff reads the manual page with complaints: $complaints"
  # No word (an option's name above all) broken across two lines, at any
  # width man may set it at.
  for width in 40 50 60 65 70 75 80 100; do
    broken=$(groff -man -Tutf8 -rLL="${width}n" "$page" 2>/dev/null | grep -E '[[:alpha:]](-|‐)$' || true)
    [[ -z $broken ]] || fail "at $width columns the manual page breaks words across lines: $broken"
  done
fi
if command -v lexgrog >/dev/null; then
  lexgrog "$page" >/dev/null || fail "lexgrog finds no NAME line in the manual page"
fi
grep -qE '^\.TH MORVIKANTA 6 "[0-9]{4}-[0-9]{2}-[0-9]{2}" ' "$page" || fail "the manual page has no date: $(head -1 "$page")"
# The desktop entry, named for the application's id, starts the installed
# program by its full path: a desktop finds it whether or not the install's
# bin/ is on its PATH.
entry=$work/usr/share/applications/io.github.morvikanta.morvikanta.desktop
[[ -f $entry ]] || fail "the install has no $entry"
grep -qxF "Exec=$work/usr/bin/morvikanta" "$entry" || fail "the desktop entry starts $(grep '^Exec=' "$entry")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate finds faults in the desktop entry"
fi

# A whole game (the human wins) and back to the menu, where the script ends.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
status=0
"$work/usr/bin/morvikanta" --frontend=headless --clock 00:34:05.00 --keys '\rdfbdeg\r' --trace t.txt >out.txt 2>err.txt ||
  status=$?
[[ $status == 255 ]] || fail "status $status, not 255 (the script ran out on the menu): $(cat err.txt out.txt)"
grep -qx 'InitGraph 0 0 "" -> 9 2' t.txt || fail "graphics did not open: $(grep InitGraph t.txt)"
grep -q 'OutTextXY 0 400 "Du vann, ren tur!!"' t.txt || fail "the game was not played to its end"
[[ ! -e EGAVGA.BGI ]] || fail "a driver file was left in the current folder"
# Without a terminal, the installed program says what to do in words that
# hold for it (no build folder's ./play.sh).
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$work/usr/bin/morvikanta" </dev/null >out.txt 2>err.txt || status=$?
if [[ $status != 2 ]] || grep -q 'play\.sh' err.txt; then fail "without a terminal: status $status, $(cat err.txt)"; fi
# Removed again as the README says, from the list CMake keeps of what it
# installed: no file is left.
cd /
xargs -d '\n' rm -f <"$build/install_manifest.txt"
left=$(find "$work/usr" ! -type d)
[[ -z $left ]] || fail "the README's removal leaves: $left"
echo "ok: installed under $work/usr, played from another folder, removed again"
