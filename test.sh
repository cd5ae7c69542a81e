#!/usr/bin/env bash
# Sets up and runs every test: built with g++, with clang++, and once more with
# AddressSanitizer and UndefinedBehaviorSanitizer; warnings are errors in all.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

run() {
  local dir=$1; shift
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j2
}

run build-gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release  # as ./play.sh builds
run build-clang -DCMAKE_CXX_COMPILER=clang++
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DMORVIKANTA_SANITIZE=ON -DMORVIKANTA_BENCHMARKS=OFF
