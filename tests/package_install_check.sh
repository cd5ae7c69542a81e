#!/usr/bin/env bash
# Installs the Debian package as a user would (apt-get install ./FILE.deb),
# plays it from a folder of no importance (headless, and started in a
# pseudo-terminal), purges it and checks that nothing of it is left behind:
# every file and folder it brought that was not there before is gone again. This changes the machine: run it as root where that
# is wanted (a throwaway machine, CI, a chroot); it refuses to touch a
# morvikanta that is installed already.
#   tests/package_install_check.sh FILE.deb
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
deb=$(realpath "$1")
[[ $(id -u) == 0 ]] || fail "installing needs root"
# installed, config-files (removed, not purged) or not-installed.
state() { dpkg-query -W -f='${db:Status-Status}' morvikanta 2>/dev/null || echo not-installed; }
[[ $(state) == not-installed ]] || fail "morvikanta is on this machine already ($(state)); this check would remove it"

# What the package holds, and which of those paths the machine has already
# (the folders it shares with others: /usr/share/icons/hicolor and the like).
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }')
declare -A before
for p in "${paths[@]}"; do [[ -e $p ]] && before[$p]=1; done

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install failed: $(tail -5 "$work/apt.log")"
[[ $(state) == installed ]] || fail "dpkg has it $(state)"
listed=$(dpkg -L morvikanta)
for p in "${paths[@]}"; do
  [[ -e $p ]] || fail "$p is not installed"
  grep -qx -- "$p" <<<"$listed" || fail "dpkg -L does not list $p"
done

# A whole game (the human wins) from another folder: the driver is found.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
/usr/games/morvikanta --version | grep -q '^morvikanta ' || fail "--version says: $(/usr/games/morvikanta --version)"
status=0
/usr/games/morvikanta --frontend=headless --clock 00:34:05.00 --keys '\rdfbdeg\r' --trace t.txt >out.txt 2>&1 || status=$?
[[ $status == 255 ]] || fail "the installed game ended with $status: $(cat out.txt)"
grep -qx 'InitGraph 0 0 "" -> 9 2' t.txt || fail "the installed game opened no graphics: $(grep InitGraph t.txt)"
grep -q 'OutTextXY 0 400 "Du vann, ren tur!!"' t.txt || fail "the installed game was not played to its end"
# Started from a terminal without a desktop, as in a shell over SSH: the
# menu, then 2 and Enter quit (status 1, the game's own way out). The guard
# only ends a program that never quits.
status=0
printf '2\r' | env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm timeout 120 script -qec /usr/games/morvikanta /dev/null \
  >pty.txt 2>&1 || status=$?
[[ $status == 1 ]] || fail "in a terminal the installed game ended with $status: $(cat pty.txt)"
grep -q 'Programmet spelar' pty.txt || fail "in a terminal the installed game showed no menu: $(cat pty.txt)"
cd /

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q morvikanta >"$work/apt.log" 2>&1 ||
  fail "apt-get purge failed: $(tail -5 "$work/apt.log")"
[[ $(state) == not-installed ]] || fail "after the purge dpkg has it $(state)"
for p in "${paths[@]}"; do
  if [[ -n ${before[$p]:-} ]]; then
    [[ -e $p ]] || fail "$p, there before the package, went with it"
  else
    [[ ! -e $p ]] || fail "$p is left behind"
  fi
done
echo "ok: installed with apt-get (${#paths[@]} paths), played from another folder and in a terminal, purged without a trace"
