#!/usr/bin/env bash
# Sets up, builds and starts the game. Options go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIKANTA_TESTS=OFF -DMORVIKANTA_BENCHMARKS=OFF >/dev/null
cmake --build build >/dev/null
# The game reads its graphics driver EGAVGA.BGI from the current folder.
cd build
exec ./morvikanta "$@"
