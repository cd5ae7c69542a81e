#!/usr/bin/env bash
# Plays random whole games headless and reports games per second and any
# failure:   tests/soak.sh [--pixels] [GAMES] [SEED]   (default 100000 games,
# seed 1). With --pixels every screen is also held against the plain drawing
# of the same calls after every graphics call (far slower: start with 20000).
# Builds with optimisation into build-gcc first.
set -euo pipefail
cd "$(dirname "$0")/.."
pixels=()
if [ "${1:-}" = --pixels ]; then pixels=(--pixels); shift; fi
cmake -S . -B build-gcc -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-gcc --target soak morvikanta >/dev/null
cd build-gcc
exec ./soak "${pixels[@]}" "${1:-100000}" "${2:-1}"
