#!/usr/bin/env bash
# Runs every fuzz target for as long as one asks:
#   tests/fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]   (default 600 s, build-fuzz)
# Builds the targets (clang, sanitizers) if needed; the inputs found are kept
# in BUILD_DIR/tests/fuzz/found/TARGET, a failing input in BUILD_DIR/tests/fuzz/TARGET-crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
build=${2:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMORVIKANTA_SANITIZE=ON -DMORVIKANTA_FUZZ=ON \
  -DMORVIKANTA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target keyscript_fuzz driverfile_fuzz headless_run_fuzz $(
  grep -q terminal_decoder_fuzz "$build/build.ninja" 2>/dev/null && echo terminal_decoder_fuzz)
status=0
for fuzzer in "$build"/tests/fuzz/*_fuzz "$build"/*_fuzz; do
  [[ -x $fuzzer ]] || continue
  target=$(basename "$fuzzer" _fuzz)
  found="$build/tests/fuzz/found/$target"
  mkdir -p "$found"
  # A whole driver file is 2,110 bytes; the other inputs are short.
  max_len=512
  [[ $target == driverfile ]] && max_len=4096
  echo "== $target: $seconds s"
  # From the build folder, where the driver file is.
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "$OLDPWD/$fuzzer" -max_total_time="$seconds" -max_len=$max_len \
        -artifact_prefix="tests/fuzz/$target-" -print_final_stats=1 "$OLDPWD/$found" "$OLDPWD/tests/fuzz/corpus/$target" \
        2>&1 | grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|ERROR|SUMMARY|crash-|Test unit written" ); then
    :
  fi
  if ls "$build"/tests/fuzz/"$target"-crash-* >/dev/null 2>&1; then status=1; fi
done
exit $status
