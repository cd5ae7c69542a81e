#!/usr/bin/env bash
# Every figure the benchmarks measure, in one table:   bench/report.sh
#
#                                       bench/report.sh --before REV
#
# Builds with optimisation (build-gcc, and the web page in build-web), sets up
# what the measuring needs (./setup.sh bench: Xvfb's tools, the X
# extensions' headers, Chromium, and the four-in-a-row games Debian ships for
# the side-by-side figures), runs each benchmark and prints one Markdown table
# with the date, the machine, its processor's clock as measured (bench/
# cpuclock.cpp) and its load, as the report starts and as it ends, and the
# share of the processors' time that the host took for others meanwhile
# (steal). Takes a few minutes. A shared or virtual machine's clock moves
# with its host's load, and the figures with it: compare runs made at the
# same clock.
#
# The headless figures and those of the game's code are each the median of
# seven rounds, with the lowest and highest round in brackets. Figures marked
# "(before; after)" are measured in this one run for the program as it was at
# REV (default 88c6d48) and as it is now, in turns, round by round, so that
# the machine's load weighs on both alike. REV is built once, with
# optimisation and without tests or benchmarks, into build-before/ and kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
before_rev=88c6d48
while [ $# -gt 0 ]; do
  case $1 in
    --before) [ $# -ge 2 ] || { echo "report.sh: --before needs a revision" >&2; exit 2; }; before_rev=$2; shift 2 ;;
    --before=*) before_rev=${1#--before=}; shift ;;
    *) echo "usage: bench/report.sh [--before REV]" >&2; exit 2 ;;
  esac
done
git rev-parse --verify --quiet "$before_rev^{commit}" >/dev/null ||
  { echo "report.sh: no such revision: $before_rev" >&2; exit 2; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
./setup.sh tests bench >&2
# The processors' time so far, all of it and what the host stole (fields 2
# to 9 of the first line of /proc/stat, the eighth being steal).
cpu_times() { awk '/^cpu / { t = 0; for (i = 2; i <= 9; i++) t += $i; print t, $9 }' /proc/stat; }

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-gcc -G Ninja "${launcher[@]}" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-gcc >/dev/null
./web.sh >/dev/null
build=$root/build-gcc
# The clock as the report starts, and its time accounts (taken after the
# build, whose work is not the report's).
clock_before=$("$build/cpuclock" || true)
times_before=$(cpu_times)
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

rows=()
row() { rows+=("| $1 | $2 |"); }
say() { echo "report: $*" >&2; }

# --- before and after -----------------------------------------------------------
# build_before REV: the build folder of the program as it was at REV (its
# files taken from git, built with optimisation, no tests, no benchmarks),
# made on the first call and reused by every later report.
build_before() {
  local rev dir
  rev=$(git -C "$root" rev-parse --short=12 "$1^{commit}")
  dir=$root/build-before/$rev
  if [ ! -x "$dir/build/morvikanta" ]; then
    say "building $rev, the program before, into ${dir#"$root"/}"
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    git -C "$root" archive "$rev" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" -G Ninja "${launcher[@]}" -DCMAKE_CXX_COMPILER=g++ \
      -DCMAKE_BUILD_TYPE=Release -DMORVIKANTA_TESTS=OFF -DMORVIKANTA_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir/build" --target morvikanta graphics_driver -j "$(nproc)" >/dev/null
  fi
  echo "$dir/build"
}
# stats_both ROUNDS RUNS ARG...: runstats of `morvikanta ARG...` before (from
# the folder $before) and after (from $build), in turns for ROUNDS rounds;
# each round's line ("wall_ms=... cpu_ms=... max_rss_kb=...", the median of
# its RUNS runs) goes into $stats_before[] and $stats_after[].
stats_both() {
  local rounds=$1 runs=$2 round
  shift 2
  stats_before=() stats_after=()
  for ((round = 0; round < rounds; round++)); do
    stats_before+=("$(cd "$before" && "$build/runstats" "$runs" ./morvikanta "$@")")
    stats_after+=("$(cd "$build" && ./runstats "$runs" ./morvikanta "$@")")
  done
}
# spread FORMAT VALUE...: the median of the values (an odd number of them),
# then the lowest and the highest in brackets, each in FORMAT (a number's).
spread() {
  local format=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v f="$format" '
    { v[NR] = $1 }
    END { printf f " (" f "-" f ")", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
# over FORMAT EXPRESSION LINE...: the spread of EXPRESSION (awk, of the
# fields of runstats' line: wall_ms, cpu_ms, max_rss_kb) over the lines.
over() {
  local format=$1 expression=$2
  shift 2
  # shellcheck disable=SC2046  # one value a line
  spread "$format" $(printf '%s\n' "$@" | awk '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      wall_ms = v["wall_ms"]; cpu_ms = v["cpu_ms"]; max_rss_kb = v["max_rss_kb"]
      printf "%f\n", '"$expression"' }')
}
# both FORMAT EXPRESSION: "before; after" from the last stats_both's rounds.
both() { echo "$(over "$1" "$2" "${stats_before[@]}"); $(over "$1" "$2" "${stats_after[@]}")"; }

# --- the game's own code, in one process (Google Benchmark) -----------------
cd "$build"
# reps NAME MIN_TIME: the benchmark's wall and processor time per iteration
# (its CSV fields 3 and 4) in seven repetitions, "WALL PROCESSOR" a line.
reps() {
  ./benchmarks --benchmark_filter="^$1\$" --benchmark_format=csv --benchmark_min_time="$2" \
    --benchmark_repetitions=7 2>/dev/null | grep "^\"$1\"," | cut -d, -f3,4 | tr , ' '
}
# scaled EXPRESSION: EXPRESSION (awk, of $1 the wall and $2 the processor
# time) of each line.
scaled() { awk "{ printf \"%f\\n\", $1 }"; }
say "the game's code"
# shellcheck disable=SC2046,SC2016  # one value a line; the expressions are awk's
{
  row "EvaluateMove, per call" "$(spread '%.2f' $(reps BM_EvaluateMove 0.3 | scaled '$2 / 1000')) µs"
  row "ChooseProgramMove, per call" "$(spread '%.1f' $(reps BM_ChooseProgramMove 0.3 | scaled '$2 / 1000')) µs"
  row "StartNewGame + DrawBoard" "$(spread '%.1f' $(reps BM_StartNewGameAndDrawBoard 0.3 | scaled '$2 / 1000')) µs"
  row "FloodFill of the whole screen (640x480)" \
    "$(spread '%.0f' $(reps BM_FloodFillWholeScreen 0.3 | scaled '$2 / 1000')) µs"
  row "A recorded whole game played again from its start, as a watched recording goes back" \
    "$(spread '%.0f' $(reps BM_RecordedGameAgain 0.5 | scaled '$1')) µs"
  # Five games an iteration; the times are in milliseconds.
  whole=$(reps BM_WholeGames 1)
  row "Headless whole games per second, one process, every picture drawn, five games a round (Google Benchmark; after only; per second of processor time; of wall time)" \
    "$(spread '%.0f' $(scaled '5000 / $2' <<<"$whole")); $(spread '%.0f' $(scaled '5000 / $1' <<<"$whole"))"
}

# --- whole processes ----------------------------------------------------------
say "whole processes"
before=$(build_before "$before_rev")
stats() { ./runstats "$@"; }
value() { sed -E "s/.*$1=([0-9.]+).*/\\1/" <<<"$2"; }
# One process playing 200 whole games from one key script: the human drops
# discs column by column (keys that find a full column are ignored), each
# game ends with its tune and Enter, then the menu quits.
keys=$log/200games.keys
for ((g = 0; g < 200; g++)); do printf '%s' '\r' abcdefg abcdefg abcdefg abcdefg abcdefg abcdefg '\r'; done >"$keys"
printf '%s' '2\r' >>"$keys"
stats_both 7 10 --frontend=headless --clock 10:00:00.00 --keys-file "$keys"
row "Headless, 200 whole games in one process from one key script: games per second of wall time (before; after)" \
  "$(both '%.0f' '200000 / wall_ms')"
row "Headless, 200 whole games in one process from one key script: games per second of processor time (before; after)" \
  "$(both '%.0f' '200000 / cpu_ms')"
stats_both 7 35 --frontend=headless --clock 00:34:05.00 --keys '\rdfbdeg{wait 3000}\r2\r'
row "Headless whole games per second, one process per game, per second of wall time (before; after)" \
  "$(both '%.0f' '1000 / wall_ms')"
row "Headless whole games per second, one process per game, per second of processor time (before; after)" \
  "$(both '%.0f' '1000 / cpu_ms')"
row "Headless whole game: memory, kB resident at most (before; after)" "$(both '%d' 'max_rss_kb')"
true_line=$(stats 300 /bin/true)
stats_both 7 100 --version
row "Start-up: \`morvikanta --version\` against \`/bin/true\`, wall time (before; after)" \
  "$(both '%.3f' 'wall_ms') ms against $(value wall_ms "$true_line") ms"

# --- the terminal -------------------------------------------------------------
say "the terminal"
./terminal_bench >"$log/terminal.txt"
while IFS= read -r summary; do
  # "  blocks 80x25: 6 moves; per key: frames median 4, processor time median 1.684 ms, max 1.775 ms, wall time
  #  median 325.7 ms; per changed frame: bytes median 172, max 186, processor time median 0.421 ms, max 0.444 ms;
  #  key to its first frame median 0.36 ms; a waiting menu used 0.0 ms of processor time in 1 s; start to the
  #  menu 27.9 ms, 2800 kB resident at most"
  form=$(awk '{print $1, $2}' <<<"$summary" | tr -d ':')
  key_cpu=$(sed -E 's/.*per key: frames median ([0-9]+), processor time median ([0-9.]+) ms, max ([0-9.]+) ms.*/\2 ms (max \3) in \1 frames/' <<<"$summary")
  key_wall=$(sed -E 's/.*wall time median ([0-9.]+) ms;.*/\1 ms/' <<<"$summary")
  bytes=$(sed -E 's/.*per changed frame: bytes median ([0-9]+), max ([0-9]+).*/\1 (max \2)/' <<<"$summary")
  frame_cpu=$(sed -E 's/.*per changed frame: .*processor time median ([0-9.]+) ms, max ([0-9.]+) ms;.*/\1 ms (max \2)/' <<<"$summary")
  first=$(sed -E 's/.*key to its first frame median ([0-9.]+) ms.*/\1 ms/' <<<"$summary")
  idle=$(sed -E 's/.*a waiting menu used ([0-9.]+) ms of processor time in 1 s.*/\1 ms per s/' <<<"$summary")
  start=$(sed -E 's/.*start to the menu ([0-9.]+) ms, ([0-9]+) kB.*/\1 ms, \2 kB/' <<<"$summary")
  row "Terminal, $form: a key's whole work (its disc, the think, the reply), processor time, median" "$key_cpu"
  row "Terminal, $form: a key's whole work, wall time (with the two clicks' 320 ms), median" "$key_wall"
  row "Terminal, $form: bytes per changed frame, median" "$bytes"
  row "Terminal, $form: processor time per changed frame (a key's whole work over its frames), median" "$frame_cpu"
  row "Terminal, $form: key to its first frame (the disc shown), median" "$first"
  if [[ $form == "blocks 80x25" ]]; then
    row "Terminal: idle CPU on the menu" "$idle"
    row "Terminal: start to the menu, memory" "$start resident at most"
  fi
done < <(grep -E '^  (blocks|sixel|kitty) [0-9]+x[0-9]+: ' "$log/terminal.txt")

# --- the desktop window -------------------------------------------------------
say "the window"
key=$("$root/bench/window/key_to_frame.sh" "$build/morvikanta" 2>/dev/null || echo "key to frame: not measured")
row "Window: key to frame (the menu redrawn)" "$(sed -E 's/key to frame: //' <<<"$key")"
BEFORE="$before/morvikanta" "$root/bench/compare/window_compare.sh" "$build/morvikanta" --frontend=window --sound=off \
  >"$log/window.txt" 2>&1 || true
declare -A w  # our two programs' figures: w[NAME:FIELD]
while IFS= read -r line; do
  read -r name start map shown rss pss cpu rest <<<"$line"
  case $name in
    morvikanta | morvikanta-before)
      w[$name:start]=$start w[$name:map]=$map w[$name:shown]=$shown w[$name:rss]=$rss w[$name:pss]=$pss w[$name:cpu]=$cpu ;;
    bare-xlib|four-in-a-row|xvier|explosive-c4|kfourinline)
      if [[ $start =~ ^[0-9] ]]; then
        read -r startx rssx pssx cpux <<<"$rest"
        row "Beside us: $name (start to the first picture, RSS, PSS, idle CPU; ratio to ours)" \
          "$start ms (${startx}x), $rss MB (${rssx}x), $pss MB (${pssx}x), $cpu % (${cpux})"
      else
        row "Beside us: $name" "$start $map $shown $rss $pss $cpu $rest"
      fi ;;
  esac
done < <(sed -n '/^program/,/^$/p' "$log/window.txt" | tail -n +2)
# "BEFORE; AFTER": FORMAT filled with the FIELDs of each of our programs.
window_both() { # FORMAT FIELD...
  local format=$1 name field out=""
  shift
  for name in morvikanta-before morvikanta; do
    local values=()
    for field in "$@"; do values+=("${w[$name:$field]:--}"); done
    # shellcheck disable=SC2059  # the format is the caller's
    out+="${out:+; }$(printf "$format" "${values[@]}")"
  done
  echo "$out"
}
row "Window: start to its first picture (to the window mapped; from the map to the picture) (before; after)" \
  "$(window_both '%s ms (%s ms; %s ms)' start map shown)"
row "Window: memory, RSS and PSS (before; after)" "$(window_both '%s MB, %s MB' rss pss)"
row "Window: idle CPU on the menu (before; after)" "$(window_both '%s %%' cpu)"
xvier_ratio() { sed -nE "s/^$1: start to the first picture ([0-9.]+) times xvier's$/\1/p" "$log/window.txt"; }
row "Window: start to its first picture against xvier's, in the same run (before; after)" \
  "$(xvier_ratio morvikanta-before)x; $(xvier_ratio morvikanta)x"

# --- the web page ---------------------------------------------------------------
say "the web page"
(cd "$root" && NODE_PATH="$root/tests/web/node_modules" node bench/web/page_bench.mjs build-web/page) >"$log/web.txt" 2>&1 || true
size=$(grep -E '^  loaded before the first menu' "$log/web.txt" | awk '{ print $(NF-3), $(NF-2), "served,", $(NF-1), $NF, "gzipped" }')
row "Web page: what it loads before its first menu" "${size:-not measured}"
row "Web page: time to the first menu (empty cache)" \
  "$(sed -nE 's/^Time to the first menu, empty cache: median ([0-9]+) ms.*/\1 ms/p' "$log/web.txt")"
row "Web page: time to the first menu on a phone's link (1.6 Mbit/s, 150 ms round trip, processor 4x slower; empty cache)" \
  "$(sed -nE "s/^Time to the first menu on a phone's link .*: median ([0-9]+) ms.*/\1 ms/p" "$log/web.txt")"
row "Web page: key to frame (the menu redrawn)" \
  "$(sed -nE 's/^Key to frame \(the menu redrawn\): median ([0-9.]+) ms.*/\1 ms/p' "$log/web.txt")"
row "Web page: idle work on the menu" \
  "$(sed -nE 's/^While the menu waits for a key: ([0-9.]+) ms of main-thread tasks per second.*/\1 ms of main-thread tasks per s/p' "$log/web.txt")"

# --- the table ------------------------------------------------------------------
# The processor's name, and its family and model numbers: a virtual
# machine's name ("AMD EPYC") may stand for processors of different
# generations, which the numbers tell apart.
cpu=$(awk -F': *' '/^model name/ && !n { n = $2 } /^cpu family/ && !f { f = $2 } /^model\t/ && !m { m = $2 }
                  END { printf "%s (family %s, model %s)", n, f, m }' /proc/cpuinfo)
clock_after=$("$build/cpuclock" || true)
# "at 4480 MHz (measured; 4470 as it ended; 5.9 independent additions a cycle)"
if [ -n "$clock_before" ] && [ -n "$clock_after" ]; then
  clock="at $(value clock_mhz "$clock_before") MHz (measured by a timed chain of additions; $(value clock_mhz "$clock_after") as it ended; $(value adds_per_cycle "$clock_before") and $(value adds_per_cycle "$clock_after") independent additions a cycle)"
else
  clock="at $(awk -F: '/^cpu MHz/ { printf "%.0f", $2; exit }' /proc/cpuinfo) MHz (as /proc/cpuinfo says; not measured on this processor)"
fi
steal=$(awk -v b="$times_before" -v a="$(cpu_times)" 'BEGIN {
  split(b, x, " "); split(a, y, " "); printf "%.1f", (y[1] > x[1] ? 100 * (y[2] - x[2]) / (y[1] - x[1]) : 0) }')
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores of $cpu $clock, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(. /etc/os-release && echo "$PRETTY_NAME"), load $load_before as it started and $(cut -d' ' -f1-3 /proc/loadavg) as it ended, $steal% of the processors' time taken by the host (steal):"
echo
echo "| what | figure |"
echo "|---|---|"
printf '%s\n' "${rows[@]}"
