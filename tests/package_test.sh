#!/usr/bin/env bash
# The Debian package, built by dist/package.sh and checked as Debian checks
# one: the files it holds, its fields, lintian (no tag at all), the desktop entry
# and the AppStream metadata validated, and the program run from the
# unpacked package in another folder. Where asked (MORVIKANTA_TEST_INSTALL=1)
# or as root on CI (CI=true), also installed with apt-get and purged, and
# nothing may be left: that part changes the machine, so it runs nowhere else.
#   tests/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tests/lib.sh
. tests/lib.sh
deb=$(dist/package.sh | tail -1)

# Exactly these files, the program executable and the rest plain files.
sizes=(16 22 24 32 48 64 128 256 512)
expected=(/usr/games/morvikanta /usr/share/games/morvikanta/EGAVGA.BGI /usr/share/man/man6/morvikanta.6.gz
          /usr/share/man/sv/man6/morvikanta.6.gz /usr/share/locale/en/LC_MESSAGES/morvikanta.mo
          /usr/share/locale/sv/LC_MESSAGES/morvikanta.mo
          /usr/share/applications/io.github.morvikanta.morvikanta.desktop
          /usr/share/metainfo/io.github.morvikanta.morvikanta.metainfo.xml
          /usr/share/doc/morvikanta/copyright /usr/share/doc/morvikanta/changelog.gz
          /usr/share/lintian/overrides/morvikanta
          /usr/share/icons/hicolor/scalable/apps/morvikanta.svg)
for s in "${sizes[@]}"; do expected+=("/usr/share/icons/hicolor/${s}x$s/apps/morvikanta.png"); done
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $2, $6 }' <<<"$listing" | sort)
want=$(for f in "${expected[@]}"; do
         if [[ $f == /usr/games/* ]]; then echo "-rwxr-xr-x root/root $f"; else echo "-rw-r--r-- root/root $f"; fi
       done | sort -k3)
[[ $(sort -k3 <<<"$files") == "$want" ]] || fail "the package's files differ from these:$(diff <(echo "$want") <(sort -k3 <<<"$files"))"
echo "ok: $(wc -l <<<"$files") files, each where Debian keeps it"

# Its fields: the dependencies of what the program links; SDL2 and ALSA, loaded
# when needed, recommended; one version everywhere it is written.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Depends) == *libc6* && $(field Depends) == *zlib1g* ]] || fail "Depends: $(field Depends)"
[[ $(field Recommends) == "libsdl2-2.0-0, libasound2" ]] || fail "Recommends: $(field Recommends)"
dpkg -x "$deb" "$work/root"
version=$(field Version)
[[ $deb == */morvikanta_${version}_$(dpkg --print-architecture).deb ]] || fail "the package is called $deb"
[[ $("$work/root/usr/games/morvikanta" --version) == "morvikanta $version" ]] || fail "the program is not version $version"
zcat "$work/root/usr/share/doc/morvikanta/changelog.gz" | head -1 | grep -q "^morvikanta ($version) " ||
  fail "the changelog's newest entry is not $version"
# The metadata's newest release is the changelog's newest entry, its date
# that entry's, and the manual page is dated the same.
released=$(date -u -d "$(zcat "$work/root/usr/share/doc/morvikanta/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -1)" +%F)
grep -q "<release version=\"$version\" date=\"$released\"/>" "$work/root/usr/share/metainfo/"*.xml ||
  fail "the metainfo names no release $version of $released: $(grep '<release ' "$work/root/usr/share/metainfo/"*.xml)"
zcat "$work/root/usr/share/man/man6/morvikanta.6.gz" | head -1 | grep -qF ".TH MORVIKANTA 6 \"$released\"" ||
  fail "the manual page is not dated $released: $(zcat "$work/root/usr/share/man/man6/morvikanta.6.gz" | head -1)"

# Every icon the size its folder says: a PNG's width and height stand at
# bytes 16 to 23.
for s in "${sizes[@]}"; do
  read -r -a header < <(od -An -tu1 -j16 -N8 "$work/root/usr/share/icons/hicolor/${s}x$s/apps/morvikanta.png")
  (( header[3] + 256 * header[2] == s && header[7] + 256 * header[6] == s )) || fail "the ${s}x$s icon is not $s pixels square"
done

# Debian's checkers. Lintian at its most thorough (experimental, info and
# pedantic tags) reports none: a tag that has to stay is explained where
# Debian looks for that, in a lintian override the package carries.
status=0
lintian -EvI --pedantic "$deb" >"$work/lintian.txt" 2>&1 || status=$?
tags=$(grep -E '^[EWIPXC]: ' "$work/lintian.txt" || true)
[[ -z $tags ]] || fail "lintian -EvI --pedantic reports:"$'\n'"$tags"
[[ $status == 0 ]] || fail "lintian ended with $status: $(cat "$work/lintian.txt")"
# The desktop entry, named for the application's id, starts the program
# where the package puts it.
entry=$work/root/usr/share/applications/io.github.morvikanta.morvikanta.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=/usr/games/morvikanta' "$entry" || fail "the desktop entry starts $(grep '^Exec=' "$entry")"
# The metadata's screenshots and home page are addresses on the network: not
# looked up here. Debian 12's appstreamcli (0.16) predates the <developer>
# element that replaced <developer_name>: its one note on that is expected,
# any other is a fault.
status=0
appstreamcli validate-tree --no-net --pedantic "$work/root" >"$work/appstream.txt" 2>&1 || status=$?
issues=$(grep -E '^ *[EWIP]: ' "$work/appstream.txt" | grep -vE '^ *I: [^ ]+:[0-9]+: unknown-tag developer$' || true)
[[ $status == 0 && -z $issues ]] || fail "appstreamcli validate-tree --pedantic: $(cat "$work/appstream.txt")"
echo "ok: lintian, desktop-file-validate and appstreamcli find no fault"

# Played from another folder: the driver is found beside the program's
# folder, where the package puts it.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$work/root/usr/games/morvikanta" --frontend=headless --keys '\r' --trace t.txt >/dev/null 2>&1) || true
grep -qx 'InitGraph 0 0 "" -> 9 2' "$work/elsewhere/t.txt" || fail "the unpacked program opened no graphics"
echo "ok: the unpacked program plays from another folder"
# The README's picture is what this program draws.
dist/screenshot.sh --check "$work/root/usr/games/morvikanta"

if [[ ${MORVIKANTA_TEST_INSTALL:-} == 1 || ( ${CI:-} == true && $(id -u) == 0 ) ]]; then
  tests/package_install_check.sh "$deb"
fi
