#!/usr/bin/env bash
# The shape of the code that the build does not check by itself:
#   check_architecture.sh SOURCE_DIR BUILD_DIR
# - the project's own targets link in one direction only (CMake's dependency
#   graph has no cycle);
# - no file of the game or the platform includes a front end's headers from
#   outside that front end's folder (only the program's main picks them);
# - the folders include one another in one direction only, as the tree reads
#   from the top (app down to the machine), and the game's folders reach the
#   platform only through its services' headers (and the PC's character set);
# - a build without the terminal and window front ends links none of their
#   libraries.
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
src=$1
build=$2

# 1. No cycle among the targets (libraries and programs): the graph of a
# configure in a scratch folder with the build's own choices (its compiler
# and its MORVIKANTA_ settings). Run in the build itself, cmake would write
# that build's files again under the tests that run from it.
settings=()
while IFS= read -r setting; do settings+=("-D$setting"); done < <(
  grep -E '^(MORVIKANTA_[A-Z_]+|CMAKE_CXX_COMPILER):[A-Z]+=' "$build/CMakeCache.txt" | grep -v ':INTERNAL=')
cmake -S "$src" -B "$work/build" --graphviz="$work/graph.dot" "${settings[@]}" >"$work/configure.log" 2>&1 ||
  fail "the scratch configure failed: $(cat "$work/configure.log")"
declare -A name edges
while IFS= read -r line; do
  if [[ $line =~ ^[[:space:]]*\"(node[0-9]+)\"[[:space:]]*\[[[:space:]]*label[[:space:]]*=[[:space:]]*\"([^\"]+)\" ]]; then
    name[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  elif [[ $line =~ ^[[:space:]]*\"(node[0-9]+)\"[[:space:]]*-\>[[:space:]]*\"(node[0-9]+)\" ]]; then
    # A target named as its own dependency (the test discovery does that) is
    # no cycle between targets.
    if [[ ${BASH_REMATCH[1]} != "${BASH_REMATCH[2]}" ]]; then edges[${BASH_REMATCH[1]}]+=" ${BASH_REMATCH[2]}"; fi
  fi
done < "$work/graph.dot"
declare -A state  # 1: on the current path, 2: done
visit() {
  local n=$1
  state[$n]=1
  local m
  for m in ${edges[$n]:-}; do
    if [[ ${state[$m]:-0} == 1 ]]; then fail "a link cycle through ${name[$n]} and ${name[$m]}"; fi
    if [[ ${state[$m]:-0} == 0 ]]; then visit "$m"; fi
  done
  state[$n]=2
}
for n in "${!name[@]}"; do
  if [[ ${state[$n]:-0} == 0 ]]; then visit "$n"; fi
done
echo "link graph: ${#name[@]} targets, no cycle"

# 2. Front end headers only inside their own folder and in the program's main.
cd "$src"
for part in platform/frontends/*/; do
  part=${part%/}
  hits=$(grep -rln --include='*.cpp' --include='*.h' "#include \"$part/" app menu game player pictures-and-sounds board platform |
         grep -v "^$part/" | grep -v '^app/main.cpp$' || true)
  [[ -z $hits ]] || fail "outside $part, these include its headers: $hits"
done
echo "front end headers: only in their own folders and app/main.cpp"

# 4. The folders, from the top: each may include from those below it and from
# itself only.
declare -A rank=([platform/machine]=0 [platform/os]=1 [platform/files]=2 [platform/driver]=2 [platform/speaker]=3
                 [platform/frontends]=4 [platform/host]=5 [platform]=6 [board]=7 [pictures-and-sounds]=8 [player]=9
                 [game]=10 [menu]=11 [app]=12)
room() { # PATH: the folder of the table it is in
  local p=$1
  case $p in
    platform/machine/*|platform/os/*|platform/files/*|platform/driver/*|platform/speaker/*|platform/frontends/*|platform/host/*)
      cut -d/ -f1-2 <<<"$p" ;;
    *) cut -d/ -f1 <<<"$p" ;;
  esac
}
while IFS= read -r file; do
  from=$(room "$file")
  [[ -n ${rank[$from]:-} ]] || continue
  while IFS= read -r included; do
    to=$(room "$included")
    [[ -n ${rank[$to]:-} ]] || continue
    if [[ $to != "$from" ]] && ((rank[$to] >= rank[$from])); then fail "$file includes $included, which is not below it"; fi
    # The game's folders: the services' headers, and the PC's character set.
    if ((rank[$from] >= 7 && rank[$from] < 12)) && [[ $included == platform/*/* ]] &&
       [[ $included != platform/machine/cp437.h ]]; then
      fail "$file includes $included: the game reaches the platform through its services' headers only"
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find app menu game player pictures-and-sounds board platform -name '*.cpp' -o -name '*.h' | sort)
echo "folders: each includes only from those below it"

# 3. What the program links, in a build with only the headless front end.
if ! grep -q 'terminal\|window' <<<"$(grep -o 'MORVIKANTA_BUILT_FRONTENDS:INTERNAL=.*' "$build/CMakeCache.txt")"; then
  libs=$(ldd "$build/morvikanta" | grep -Ei 'chafa|glib|asound|SDL|X11|wayland|pulse' || true)
  [[ -z $libs ]] || fail "a headless-only program links: $libs"
  echo "headless-only program: no graphics or sound library"
fi
