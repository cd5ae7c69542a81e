#!/usr/bin/env bash
# The package as a new user on a fresh Debian 12 meets it: in a minimal
# Debian 12 root (debootstrap --variant=minbase bookworm) with this checkout
# copied in, dist/package.sh installs what it needs (./setup.sh package) and
# builds the package, which is then installed with apt-get, played
# (headless, and started in a pseudo-terminal) and purged without a trace
# (tests/package_install_check.sh). Needs root, debootstrap and Debian's
# mirror. The fresh root is made once and kept, untouched, in
# $MORVIKANTA_ROOTS (by default /var/cache/morvikanta-roots), outside any
# checkout; each run works in a copy of it, removed at the end. The first run
# on a machine takes about a minute longer.
#   tests/clean_root_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
# shellcheck source=tests/lib.sh
. tests/lib.sh
[[ $(id -u) == 0 ]] || fail "a root of its own needs root"
command -v debootstrap >/dev/null || fail "debootstrap is not installed (apt-get install debootstrap)"
roots=${MORVIKANTA_ROOTS:-/var/cache/morvikanta-roots}
mirror=${MORVIKANTA_MIRROR:-http://deb.debian.org/debian}
fresh=$roots/bookworm-minbase
start=$SECONDS

# The fresh root, made whole or not at all, by one run at a time.
mkdir -p "$roots"
exec 9>"$roots/.lock"
flock 9
if [[ ! -e $fresh/.complete ]]; then
  rm -rf "$fresh.partial"
  debootstrap --variant=minbase bookworm "$fresh.partial" "$mirror" >"$roots/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: $(tail -5 "$roots/debootstrap.log")"
  touch "$fresh.partial/.complete"
  rm -rf "$fresh"
  mv "$fresh.partial" "$fresh"
fi

flock -u 9
root=$(mktemp -d "$roots/run.XXXXXX")
unmount() {
  for m in dev/pts proc; do
    if mountpoint -q "$root/$m"; then umount "$root/$m"; fi
  done
  rm -rf --one-file-system "$root"
}
at_exit unmount
cp -a "$fresh/." "$root/"
rm -f "$root/.complete"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
ln -sf pts/ptmx "$root/dev/ptmx"
# The checkout as it stands (its uncommitted changes too), without its
# history, builds and npm packages: what the build folders leave out.
mkdir -p "$root/root/morvikanta"
tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./tests/web/node_modules -cf - . |
  tar -C "$root/root/morvikanta" -xf -

in_root() { chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
                   LANG=C.UTF-8 bash -c "cd /root/morvikanta && $1"; }
out=$root/root/out.txt
in_root 'dist/package.sh' >"$out" 2>&1 || fail "dist/package.sh failed on a fresh Debian 12:"$'\n'"$(tail -30 "$out")"
deb=$(tail -1 "$out")
built=$((SECONDS - start))
in_root "tests/package_install_check.sh $deb" >"$out" 2>&1 || fail "the package on a fresh Debian 12: $(cat "$out")"
cat "$out"
echo "ok: on a fresh Debian 12, dist/package.sh built $(basename "$deb") (set-up and build ${built}s)," \
     "which installs, plays and purges ($((SECONDS - start))s in all)"
