#!/usr/bin/env bash
# Builds the Debian package build-package/morvikanta_<version>_<arch>.deb: an
# optimised build installed under /usr as Debian keeps games, the program in
# /usr/games and its graphics driver in /usr/share/games/morvikanta (where the
# program looks for it, from its own folder and as configured).
#   dist/package.sh    (prints the package's path as its last line)
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh package >&2
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Debian's build flags, as a Debian package's own build takes them: the
# functions that can be checked fortified, a stack protector, relocations
# read-only and bound at the start, and this folder's path kept out of the
# program. Given on every configure: an environment's flags count only at a
# build folder's first.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B build-package -G Ninja "${launcher[@]}" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
      -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games \
      -DMORVIKANTA_TESTS=OFF -DMORVIKANTA_BENCHMARKS=OFF >/dev/null
cmake --build build-package >&2
rm -f build-package/morvikanta_*.deb
(cd build-package && cpack -G DEB >&2)
ls "$PWD"/build-package/morvikanta_*.deb
