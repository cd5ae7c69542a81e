#!/usr/bin/env bash
# Sets up, builds and starts the game. Options go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
log=build/build.log
mkdir -p build
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIKANTA_TESTS=OFF -DMORVIKANTA_BENCHMARKS=OFF &&
       cmake --build build; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "play: the build failed (the log above is in $log)" >&2
  exit 1
fi
# The game reads its graphics driver EGAVGA.BGI from the current folder.
cd build
exec ./morvikanta "$@"
