#!/usr/bin/env bash
# The catalogues of our words (everything around the machine's screen, which
# is the old program's and never changes): morvikanta.pot, the template that
# xgettext makes from the sources, and one catalogue a language (LINGUAS):
# sv.po, translated by hand, and en.po, English as the sources write it (or
# mended).
#   po/update.sh          the template made anew, every catalogue merged with
#                         it (a new text untranslated, a changed one fuzzy),
#                         the English one filled in with the sources' words
#   po/update.sh --check  changes nothing: fails, naming them, where the
#                         template is not the sources' or a catalogue lacks a
#                         translation, has a fuzzy one or one msgfmt refuses
# Needs Debian's gettext (./setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-update}
case $mode in
  update|--check) ;;
  *) sed -n '8,12p' "$0" | sed 's/^#  */usage: /;1!s/^usage: /       /' >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every source of words: the program's (the C++ of every folder but the
# tests' and the benchmarks'), the page's script and manifest, and the
# manual page's own words.
sources=$work/sources
{
  find app menu game player pictures-and-sounds board platform -name '*.cpp' -o -name '*.h'
} | LC_ALL=C sort >"$sources"
version=$(sed -n 's/^project(morvikanta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
common=(--from-code=UTF-8 --add-location=file --sort-by-file --package-name=morvikanta --package-version="$version"
        --copyright-holder="the MORVIKANTA team" --msgid-bugs-address=maintainers@users.noreply.c-seed-eb96d5f9.example --force-po --add-comments=TRANSLATORS: --width=100)
xgettext "${common[@]}" --language=C++ --keyword=Tr --keyword=TrPlural:1,2 --keyword=TrLater \
         --files-from="$sources" -o "$work/program.pot"
xgettext "${common[@]}" --language=JavaScript --keyword=tr --keyword=trPlural:1,2 \
         platform/frontends/web/page.js po/pagewords.mjs -o "$work/page.pot"
xgettext "${common[@]}" --language=Shell app/manwords.sh -o "$work/manual.pot"
msgcat --use-first --width=100 --sort-by-file "$work/program.pot" "$work/page.pot" "$work/manual.pot" -o "$work/fresh.pot"
# The header as Debian's tools want it in a template of ours.
sed -i -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
       -e '/^"POT-Creation-Date: /d' "$work/fresh.pot"

failed=0
problem() { echo "po: $*" >&2; failed=1; }
if [[ $mode == --check ]]; then
  cmp -s "$work/fresh.pot" po/morvikanta.pot || {
    problem "po/morvikanta.pot is not what the sources hold (po/update.sh makes it anew):"
    diff -u po/morvikanta.pot "$work/fresh.pot" | sed -n '3,60p' >&2 || true
  }
else
  cp "$work/fresh.pot" po/morvikanta.pot
fi
while read -r lang; do
  [[ -n $lang ]] || continue
  po=po/$lang.po
  merged=$work/$lang.po
  if [[ $lang == en ]]; then
    # English: a text the sources change is the sources' again (no fuzzy
    # guess at the old one), and a new one its own English.
    msgmerge --quiet --add-location=file --sort-by-file --width=100 --no-fuzzy-matching "$po" "$work/fresh.pot" \
             -o "$merged"
    msgen --width=100 "$merged" -o "$merged"
  else
    msgmerge --quiet --add-location=file --sort-by-file --width=100 --previous "$po" "$work/fresh.pot" -o "$merged"
  fi
  if [[ $mode == --check ]]; then
    cmp -s "$merged" "$po" || problem "$po is not merged with the sources' words (po/update.sh merges it)"
  else
    cp "$merged" "$po"
  fi
  statistics=$(msgfmt --check --statistics -o /dev/null "$merged" 2>&1) || problem "msgfmt refuses $po: $statistics"
  if [[ $statistics == *untranslated* || $statistics == *fuzzy* ]]; then
    problem "$po: $statistics; these are the texts:"
    for which in --untranslated --only-fuzzy; do
      # Each text's first line (the header, the first, is none of them).
      msgattrib "$which" --no-obsolete --no-wrap "$merged" |
        awk '/^msgid / && n++ { if ($0 == "msgid \"\"") getline; print "  " $0 }' | head -40 >&2 || true
    done
  fi
done <po/LINGUAS
if ((failed)); then exit 1; fi
if [[ $mode == --check ]]; then echo "po: the template is the sources', and every catalogue translates all of it"; fi
