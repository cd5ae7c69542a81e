#!/usr/bin/env bash
# A front end is added in one place: a copy of platform/frontends/template/
# under a name of its own, and that name as a line in the list of front ends
# (platform/frontends/CMakeLists.txt). The test does just that in a scratch
# copy of the tree, builds the program with that part and the headless one,
# finds the part in --help and plays the menu in it with --frontend=NAME,
# and takes the copy away again.
#   new_frontend_test.sh SOURCE_DIR BUILD_DIR
# The scratch build takes the compiler of BUILD_DIR, and ccache where it is
# installed (then, once its cache holds the objects, it takes seconds).
set -euo pipefail
src=$1
build=$2
. "$(dirname "$0")/lib.sh"

# The tree without its build folders: the test's own build folder is left out
# by its path, whatever its name, since other tests write in it meanwhile.
mkdir "$work/src"
build_in_tree=$(realpath --relative-to="$src" "$build")
tar -C "$src" --exclude=./.git --exclude='./build*' --exclude="./$build_in_tree" --exclude=node_modules -c . |
  tar -C "$work/src" -x

# The recipe: the copy, its names, its line in the list.
name=scratchpad
frontends=$work/src/platform/frontends
cp -r "$frontends/template" "$frontends/$name"
for file in "$frontends/$name"/template.*; do mv "$file" "$frontends/$name/$name.${file##*.}"; done
sed -i "s/template/$name/g; s/Template/Scratchpad/g" "$frontends/$name"/*
sed -i "/^    headless$/a\\    $name" "$frontends/CMakeLists.txt"
grep -qx "    $name" "$frontends/CMakeLists.txt" || fail "the list of front ends has no line to add to"

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
launcher=()
if command -v ccache >/dev/null; then
  # The scratch tree's paths, relative: its objects are the cache's the next time.
  export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$work/src" -B "$work/build" "${launcher[@]}" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release \
  -DMORVIKANTA_TESTS=OFF -DMORVIKANTA_BENCHMARKS=OFF -DMORVIKANTA_FRONTENDS=$name >"$work/configure.log" 2>&1 ||
  fail "the configure failed: $(cat "$work/configure.log")"
grep -q "Front ends: .*$name" "$work/configure.log" || fail "the $name part is not built: $(grep 'Front ends' "$work/configure.log")"
cmake --build "$work/build" --target morvikanta -j "$(nproc)" >"$work/build.log" 2>&1 ||
  fail "the build failed: $(tail -n 30 "$work/build.log")"

program=$work/build/morvikanta
help=$("$program" --help)
grep -q "^      $name  *keys from standard input" <<<"$help" || fail "--help does not list $name: $help"
grep -q "^      headless " <<<"$help" || fail "--help lost the headless part"
# The template's keys are standard input's bytes: 2 and Enter quit from the menu.
status=0
printf '2\r' | "$program" --frontend=$name --trace "$work/trace" >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "--frontend=$name ended with status $status: $(cat "$work/err")"
[ "$(tail -n 1 "$work/trace")" = "ExitProgram 1" ] || fail "the menu was not played: $(tail -n 3 "$work/trace")"
echo "a new front end: a copy of the template and one line in the list, in --help and playing"
