#!/usr/bin/env bash
# Sets up and runs every test: built with g++ (optimised, as ./play.sh
# builds), with clang++ and AddressSanitizer and UndefinedBehaviorSanitizer
# (and the fuzz targets, each for a short fixed number of inputs), and once
# with only the headless front end (no graphics or sound library); warnings
# are errors in all. Then the Debian package, built and checked
# (tests/package_test.sh), and the web page, built by Emscripten, played in
# headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh tests

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

run() {
  local dir=$1; shift
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j2
}

run build-gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release  # as ./play.sh builds
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DMORVIKANTA_SANITIZE=ON -DMORVIKANTA_FUZZ=ON -DMORVIKANTA_BENCHMARKS=OFF
run build-headless -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DMORVIKANTA_FRONTENDS=headless -DMORVIKANTA_BENCHMARKS=OFF
echo "== package"
tests/package_test.sh
echo "== build-web"
./web.sh
ctest --test-dir build-web --output-on-failure
