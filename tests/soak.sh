#!/usr/bin/env bash
# Plays random whole games headless and reports games per second and any
# failure:   tests/soak.sh [GAMES] [SEED]   (default 100000 games, seed 1)
# Builds with optimisation into build-gcc first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-gcc -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-gcc --target soak morvikanta >/dev/null
cd build-gcc
exec ./soak "${1:-100000}" "${2:-1}"
