#!/usr/bin/env bash
# Sets up and runs every test, in stages: built with g++ (optimised, as
# ./play.sh builds), with clang++ and AddressSanitizer and
# UndefinedBehaviorSanitizer (and the fuzz targets, each for a short fixed
# number of inputs), and once with only the headless front end (no graphics
# or sound library) by CMake's default generator, Unix Makefiles, as IDEs and
# packagers' tools build (the others by Ninja); warnings are errors in all.
# Then the Debian package, built and checked (tests/package_test.sh; as root
# also built, installed and played on a fresh Debian 12 root,
# tests/clean_root_check.sh), and the web page, built by Emscripten, played
# in headless Chromium.
#
# Every stage runs, whatever the one before it did. On the terminal: a line
# as each stage starts and ends, and each failing test (or build) with its
# output in full; everything else goes to the log file named at the start.
# Then one table: each stage's tests passed and failed, and its wall time.
# The exit status is 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
root=$PWD
logs=$root/build-logs
mkdir -p "$logs"
log=$logs/test.log
: >"$log"
echo "test: the whole output goes to $log"

# The builds share what ccache compiled, also across clones of this folder
# (paths inside it are taken as relative to it).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi

stages=() passed=() failed=() times=()
stage_failures=0 stage_passed=0
note() { echo "$*"; echo "$*" >>"$log"; }
# A failure on the terminal and in the log: one line, then its output in full.
report_failure() { # WHAT OUTPUT_FILE
  note "FAIL $current: $1"
  sed 's/^/    /' "$2" | tee -a "$log"
  stage_failures=$((stage_failures + 1))
}
begin() {
  current=$1 stage_failures=0 stage_passed=0 stage_start=$SECONDS
  note "== $current: started $(date '+%H:%M:%S')"
}
end() {
  local took=$((SECONDS - stage_start))
  stages+=("$current") passed+=("$stage_passed") failed+=("$stage_failures") times+=("$took")
  note "== $current: $stage_passed passed, $stage_failures failed, $((took / 60))m$(printf '%02d' $((took % 60)))s"
}

# A command whose output goes to the log; its failure is the stage's, named
# WHAT, with the output from the first failed build step on (or all of it).
step() { # WHAT COMMAND...
  local what=$1 out
  shift
  out=$(mktemp)
  echo "\$ $*" >>"$log"
  if "$@" >"$out" 2>&1; then
    cat "$out" >>"$log"
    rm -f "$out"
    return 0
  fi
  cat "$out" >>"$log"
  if grep -q '^FAILED: ' "$out"; then sed -n '/^FAILED: /,$p' "$out" >"$out.part" && mv "$out.part" "$out"; fi
  report_failure "$what" "$out"
  rm -f "$out"
  return 1
}

# The tests of a build folder: counted from ctest's JUnit file, each failing
# test's output in full from ctest's own log of the run.
run_tests() { # BUILD_FOLDER [CTEST ARGS...]
  local dir=$1 junit=$logs/$current.junit.xml out status=0
  shift
  rm -f "$junit" "$dir/Testing/Temporary/LastTestsFailed.log"
  out=$(mktemp)
  : >"$out.start"
  echo "\$ ctest --test-dir $dir $*" >>"$log"
  ctest --test-dir "$dir" --output-on-failure --output-junit "$junit" "$@" >"$out" 2>&1 || status=$?
  cat "$out" >>"$log"
  # No test may configure the build it runs from again: that writes the
  # build's own files anew, perhaps with other settings, under the tests
  # that run after it.
  find "$dir" -maxdepth 1 \( -name CMakeCache.txt -o -name build.ninja -o -name Makefile \) -newer "$out.start" \
       >"$out.written"
  if [ -s "$out.written" ]; then report_failure "the tests configured $dir again, writing these" "$out.written"; fi
  rm -f "$out.start" "$out.written"
  local total=0 skipped=0 name failing=$dir/Testing/Temporary/LastTestsFailed.log
  if [ -f "$junit" ]; then
    # The suite's attributes, one a line in ctest's file.
    total=$(sed -nE 's/^[[:space:]]*tests="([0-9]+)".*/\1/p' "$junit" | head -n1)
    skipped=$(sed -nE 's/^[[:space:]]*skipped="([0-9]+)".*/\1/p' "$junit" | head -n1)
  fi
  total=${total:-0} skipped=${skipped:-0}
  local before=$stage_failures
  if [ -f "$failing" ]; then
    while IFS=: read -r _ name; do
      # ctest's log of the run: from the test's header to the end of its output.
      awk -v name="$name" '
        !on && match($0, /^[0-9]+\/[0-9]+ Testing: /) && substr($0, RLENGTH + 1) == name { on = 1 }
        on { print }
        on && /^Test time = / { exit }
      ' "$dir/Testing/Temporary/LastTest.log" >"$out"
      report_failure "$name" "$out"
    done <"$failing"
  fi
  if [ "$status" -ne 0 ] && [ "$stage_failures" -eq "$before" ] || [ "$total" -eq 0 ]; then
    # ctest itself failed: no tests found, or a test list that cannot be read.
    report_failure "ctest in $dir (status $status, $total tests)" "$out"
  fi
  stage_passed=$((stage_passed + total - skipped - (stage_failures - before)))
  ((stage_passed >= 0)) || stage_passed=0
  rm -f "$out"
}

# One native build and its tests. A folder configured before by another
# generator is configured anew.
build_stage() { # NAME BUILD_FOLDER GENERATOR CMAKE ARGS...
  local name=$1 dir=$2 generator=$3 fresh=()
  shift 3
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
    fresh=(--fresh)
  fi
  begin "$name"
  if step "configure $dir" cmake "${fresh[@]}" -S . -B "$dir" -G "$generator" "${launcher[@]}" "$@" &&
     step "build $dir" cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"; then
    run_tests "$dir" -j2
  fi
  end
}

begin setup
step "./setup.sh tests" ./setup.sh tests
end

build_stage gcc build-gcc Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release  # as ./play.sh builds
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_stage sanitize build-sanitize Ninja -DCMAKE_CXX_COMPILER=clang++ -DMORVIKANTA_SANITIZE=ON -DMORVIKANTA_FUZZ=ON \
                                            -DMORVIKANTA_BENCHMARKS=OFF
build_stage headless build-headless "Unix Makefiles" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
                                                     -DMORVIKANTA_FRONTENDS=headless -DMORVIKANTA_BENCHMARKS=OFF

begin package
if step "tests/package_test.sh" tests/package_test.sh; then stage_passed=1; fi
# As root: also on a fresh Debian 12 root of its own, from nothing (on 2
# cores about 45 s once the fresh root is kept, 70 s the first time).
if [ "$(id -u)" -eq 0 ]; then
  if step "tests/clean_root_check.sh" tests/clean_root_check.sh; then stage_passed=$((stage_passed + 1)); fi
else
  note "package: tests/clean_root_check.sh left out (it needs root)"
fi
end

begin web
if step "./web.sh" ./web.sh; then run_tests build-web; fi
end

# --- the table ----------------------------------------------------------------
all_passed=0 all_failed=0
{
  echo
  printf '%-10s %7s %7s %9s\n' stage passed failed "wall time"
  for i in "${!stages[@]}"; do
    printf '%-10s %7d %7d %6dm%02ds\n' "${stages[i]}" "${passed[i]}" "${failed[i]}" $((times[i] / 60)) $((times[i] % 60))
    all_passed=$((all_passed + passed[i])) all_failed=$((all_failed + failed[i]))
  done
  printf '%-10s %7d %7d %6dm%02ds\n' all "$all_passed" "$all_failed" $((SECONDS / 60)) $((SECONDS % 60))
  echo
  echo "test: $all_passed passed, $all_failed failed"
} | tee -a "$log"
# The counts again, for this shell (the table ran in a pipeline's subshell).
all_failed=0
for f in "${failed[@]}"; do all_failed=$((all_failed + f)); done
[ "$all_failed" -eq 0 ]
