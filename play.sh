#!/usr/bin/env bash
# Sets up, builds and starts the game. Options go to the game (try --help).
# Only what building and playing need is installed (./setup.sh alone). A
# start with nothing changed neither configures nor builds again: it costs
# one look at the installed packages and one at the build's files.
set -euo pipefail
case $0 in */*) cd "${0%/*}" ;; esac  # this folder, without a process for dirname
./setup.sh
log=build/build.log
[ -d build ] || mkdir build
configure=(cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIKANTA_TESTS=OFF -DMORVIKANTA_BENCHMARKS=OFF)
cache=build/CMakeCache.txt
if [ -f "$cache" ] && [ -f build/build.ninja ]; then
  configure=()  # ninja itself configures again when a CMakeLists.txt changed
elif [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  configure+=(--fresh)  # configured by hand with another generator: made anew with Ninja
fi
if [ ${#configure[@]} -gt 0 ] || ! ninja -C build -n 2>/dev/null | grep -qx 'ninja: no work to do.'; then
  # A build folder this account cannot write in (made by another, as by
  # `sudo ./play.sh`) builds nothing: the program in it would be an old one.
  if ! : 2>/dev/null >>"$log"; then
    echo "play: cannot write in build/ (made by another account, as by sudo ./play.sh?): remove it, or give it to this account, and start again" >&2
    exit 1
  fi
  echo "play: building (the first time takes a minute or two) ..."
  # As many jobs as CMake's own builds take when told (CMAKE_BUILD_PARALLEL_LEVEL), else Ninja's choice.
  # The status is taken apart from the redirection: `if ! { ...; } >log`
  # would take a log that cannot be opened for a build that went well.
  status=0
  { if [ ${#configure[@]} -gt 0 ]; then "${configure[@]}"; fi &&
    ninja -C build ${CMAKE_BUILD_PARALLEL_LEVEL:+-j "$CMAKE_BUILD_PARALLEL_LEVEL"}; } >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    cat "$log" >&2
    echo "play: the build failed (the log above is in $log)" >&2
    exit 1
  fi
fi
# The game reads its graphics driver EGAVGA.BGI from the current folder.
cd build
exec ./morvikanta "$@"
