#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays a headless game with
# the installed copy from a folder that holds no driver file: the program,
# its driver file, its catalogues of words and its manual pages (English and
# Swedish) where a Linux user expects them, the driver found from wherever the
# program runs, and its words in Swedish from there too.
# Usage: install_test.sh BUILD_FOLDER
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
build=$1

cmake --install "$build" --prefix "$work/usr" >/dev/null
for f in bin/morvikanta share/morvikanta/EGAVGA.BGI share/man/man6/morvikanta.6 share/man/sv/man6/morvikanta.6 \
         share/locale/sv/LC_MESSAGES/morvikanta.mo share/locale/en/LC_MESSAGES/morvikanta.mo; do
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
localedir=$(setting CMAKE_INSTALL_LOCALEDIR)
for file in "$prefix/${bindir:-bin}/morvikanta" "$prefix/${datadir:-share}/morvikanta/EGAVGA.BGI" \
            "$prefix/${localedir:-share/locale}/*/LC_MESSAGES/morvikanta.mo"; do
  grep -qxF ".I ${file//-/\\-}" "$page" || fail "the manual page's FILES do not name $file"
done
# The Swedish page: the same sections in Swedish (man -L sv 6 morvikanta).
svpage=$work/usr/share/man/sv/man6/morvikanta.6
for section in NAMN SYNOPSIS BESKRIVNING FLAGGOR TANGENTER SLUTSTATUS MILJÖ FILER EXEMPEL; do
  grep -qE "^\.SH \"?$section\"?\$" "$svpage" || fail "the Swedish manual page has no $section"
done
grep -qF 'morvikanta \- fyra i rad mot datorn, på svenska' "$svpage" || fail "the Swedish page's NAME: $(sed -n 5p "$svpage")"
# man finds each by the language asked for.
if command -v man >/dev/null; then
  for language in sv en; do
    heading=$(MANPATH=$work/usr/share/man MANWIDTH=80 LANG=C.UTF-8 man -L "$language" 6 morvikanta 2>/dev/null | sed -n 3p)
    [[ $heading == "$([[ $language == sv ]] && echo NAMN || echo NAME)" ]] || fail "man -L $language shows '$heading'"
  done
fi
if command -v groff >/dev/null; then
  for p in "$page" "$svpage"; do
    # In UTF-8, as man reads a page (preconv).
    complaints=$(groff -k -man -ww -z "$p" 2>&1)
    [[ -z $complaints ]] || fail "groff reads $p with complaints: $complaints"
    # No word (an option's name above all) broken across two lines, at any
    # width man may set it at.
    for width in 40 50 60 65 70 75 80 100; do
      broken=$(groff -k -man -Tutf8 -rLL="${width}n" "$p" 2>/dev/null | grep -E '[[:alpha:]](-|‐)$' || true)
      [[ -z $broken ]] || fail "at $width columns $p breaks words across lines: $broken"
    done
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
# The installed copy's words, from its own catalogues, in Swedish.
said=$(LC_ALL=C.UTF-8 LANGUAGE=sv "$work/usr/bin/morvikanta" --nonsense 2>&1 || true)
[[ $said == "morvikanta: okänd flagga '--nonsense' (prova --help)" ]] || fail "the installed copy says in Swedish: $said"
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
