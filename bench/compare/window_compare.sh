#!/usr/bin/env bash
# Our window beside the four-in-a-row games Debian ships, on one virtual X
# server in one run: how long each takes from its start to its window's
# first picture (and to its window being mapped), the memory it holds once started (RSS and PSS), and the CPU it uses
# while it waits for the player. Each figure is the median of several runs and
# is also given as a ratio to ours (to the bare Xlib window while ours cannot
# run). bench/compare/README.md tells what is measured and how.
#
#   bench/compare/window_compare.sh [OUR_PROGRAM [ARGS...]]
#
# Our program: the arguments, else $MORVIKANTA_WINDOW_CMD (split at blanks),
# else build/morvikanta --frontend=window. Settings from the environment:
#   RUNS=5       measured runs per program, after one unmeasured warm-up run
#   TIMEOUT_S=20 a program that has no window by then is reported so
#   SETTLE_S=2   wait after the window is mapped before the memory is read
#   IDLE_S=5     the idle span over which CPU time is counted
#   PROGRAMS=    a subset of: morvikanta bare-xlib four-in-a-row xvier
#                explosive-c4 kfourinline (all by default)
#   BEFORE=      another build of our program (say, of an earlier commit), run
#                with the same arguments as morvikanta-before, in the same
#                turns
#   SHOT_DIR=    when set, a screenshot of each window from the warm-up run
#                lands there as compare-<name>.png
#   DISPLAY=     when set, that X server is used (it should have no window
#                manager); else an Xvfb of our own, 1280x1024x24
# Needs: Xvfb (xvfb), xdpyinfo (x11-utils), cc and libx11-dev, dbus-daemon, ps (procps),
# import (imagemagick) only for SHOT_DIR.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=tests/lib.sh
. "$top/tests/lib.sh"

RUNS=${RUNS:-5}
TIMEOUT_S=${TIMEOUT_S:-20}
SETTLE_S=${SETTLE_S:-2}
IDLE_S=${IDLE_S:-5}
SHOT_DIR=${SHOT_DIR:-}
BEFORE=${BEFORE:-}

if [ $# -gt 0 ]; then
  ours=("$@")
elif [ -n "${MORVIKANTA_WINDOW_CMD:-}" ]; then
  read -ra ours <<<"$MORVIKANTA_WINDOW_CMD"
else
  ours=("$top/build/morvikanta" --frontend=window)
fi

# Every process a run starts carries MORVIKANTA_BENCH_RUN=<tag>-<run> in its
# environment, and so do the processes they start in turn, whether their own
# children, detached daemons or services the session bus starts for them.
# That is how a run's processes are found, counted and, at the end, killed.
tag="wc$$"
run_no=0
bus_pid=

# The run's processes that are still alive (a zombie's environment is empty).
marked_pids() { # EXTENDED-REGEX of the marker's value
  grep -lzsxE "MORVIKANTA_BENCH_RUN=$1" /proc/[0-9]*/environ 2>/dev/null |
    sed -E 's|/proc/([0-9]+)/environ|\1|'
}

alive() { # PID: running, not a zombie
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Asks the processes to end, and kills those still there after two seconds.
end_pids() { # PID...
  [ $# -eq 0 ] && return 0
  kill -TERM "$@" 2>/dev/null
  local left i
  for ((i = 0; i < 40; ++i)); do
    left=()
    for p in "$@"; do alive "$p" && left+=("$p"); done
    [ ${#left[@]} -eq 0 ] && return 0
    sleep 0.05
  done
  kill -KILL "${left[@]}" 2>/dev/null
}

# Ends a run's processes: the programs first, then the watchers, which reap
# them (this machine's init may not reap orphans).
end_marked() { # EXTENDED-REGEX of the marker's value
  local p programs=() watchers=()
  for p in $(marked_pids "$1"); do
    if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = mapwatch ]; then watchers+=("$p"); else programs+=("$p"); fi
  done
  end_pids "${programs[@]}"
  end_pids "${watchers[@]}"
}

at_exit 'end_marked "$tag-[0-9]+"; [ -z "$bus_pid" ] || end_pids "$bus_pid"'

die() { echo "window_compare: $*" >&2; exit 1; }

# --- the helpers, built for this run -------------------------------------
command -v cc >/dev/null || die "cc is missing (apt-get install gcc)"
cflags=(-std=c11 -O2 -Wall -Wextra -Wpedantic -Wshadow -Werror)
cc "${cflags[@]}" -o "$work/mapwatch" "$here/mapwatch.c" -lX11 -lXext -lXdamage ||
  die "cannot build mapwatch (are libx11-dev, libxext-dev and libxdamage-dev installed?)"
bare_built=yes
cc "${cflags[@]}" -o "$work/bare_window" "$here/bare_window.c" -lX11 || bare_built=no

# --- the X server ------------------------------------------------------------
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || die "Xvfb is missing (apt-get install xvfb)"
  # -br: a black root, which a window mapped before its first picture shows.
  x_server 1280x1024 -br
fi
xdpyinfo >/dev/null 2>&1 || die "cannot reach the X server $DISPLAY"

# --- the programs' surroundings ------------------------------------------
# The same for every program, ours included, and the same in every run:
# - a HOME of its own, kept across the runs of this benchmark, so that no
#   setting of the person running it changes a program, and so that caches a
#   program writes on its first start (the unmeasured warm-up run) are there
#   for the measured runs, as they are on a desktop where it ran before;
# - XDG_RUNTIME_DIR of our own: GTK, Qt and dconf put sockets and locks
#   there and complain or fail without one;
# - GSETTINGS_BACKEND=memory: GNOME's game reads and writes its settings in
#   memory instead of starting the dconf service;
# - NO_AT_BRIDGE=1: GTK does not start the accessibility bus, which a
#   headless server has nobody to use, and whose processes would be counted;
# - QT_QPA_PLATFORM=xcb, GDK_BACKEND=x11, SDL_VIDEODRIVER=x11 and no
#   WAYLAND_DISPLAY: every program draws on this X server;
# - KDE_DEBUG=1: a KDE program that crashes ends instead of starting the
#   crash dialog, which would be a window of its own;
# - LC_ALL=C.UTF-8: the same texts and fonts for every run;
# - PATH as Debian gives it to a user (/etc/login.defs), with /usr/games:
#   KDE's game looks for its computer player there and, without it, shows
#   an error message in place of its window.
# A session bus is started afresh for each run, before the clock starts
# (KDE's programs register a name on it, and end when there is no bus).
mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
prog_env=(
  -u WAYLAND_DISPLAY -u SESSION_MANAGER -u XDG_SESSION_TYPE
  HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  XDG_DATA_HOME="$work/home/.local/share"
  GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
  QT_QPA_PLATFORM=xcb GDK_BACKEND=x11 SDL_VIDEODRIVER=x11
  KDE_DEBUG=1 LC_ALL=C.UTF-8
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
)

# --- measuring one run -----------------------------------------------------
hz=$(getconf CLK_TCK)

# PID and its descendants, from one listing of every process.
tree_pids() { # PID
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { kids[$2] = kids[$2] " " $1 }
    END {
      queue[1] = root; n = 1
      for (i = 1; i <= n; ++i) {
        print queue[i]
        m = split(kids[queue[i]], k, " ")
        for (j = 1; j <= m; ++j) queue[++n] = k[j]
      }
    }'
}

# "RSS_KB PSS_KB" summed over the processes.
memory_kb() { # PID...
  local p
  for p in "$@"; do cat "/proc/$p/smaps_rollup" 2>/dev/null; done |
    awk '$1 == "Rss:" { rss += $2 } $1 == "Pss:" { pss += $2 }
         END { printf "%d %d\n", rss, pss }'
}

# CPU clock ticks of the processes (user and system time) and of their
# children that ended and were waited for; of the first one (the watcher)
# only the latter, for it reaps what the program leaves behind.
cpu_ticks() { # WATCHER_PID PID...
  local total=0 first=yes p stat f
  for p in "$@"; do
    stat=$(cat "/proc/$p/stat" 2>/dev/null) || continue
    read -ra f <<<"${stat##*) }" # f[0] is field 3, the state
    if [ $first = yes ]; then
      total=$((total + f[13] + f[14]))
    else
      total=$((total + f[11] + f[12] + f[13] + f[14]))
    fi
    first=no
  done
  echo "$total"
}

comm_of() { cat "/proc/$1/comm" 2>/dev/null; }

# One run of a program. Sets r_status ("ok" or what went wrong) and, when
# ok: r_ms (to the first picture), r_map_ms, r_title, r_rss_kb, r_pss_kb, r_cpu_pct, r_help_pss_kb, r_help_names.
run_once() { # NAME SHOT_FILE_OR_EMPTY COMMAND...
  local name=$1 shot=$2
  shift 2
  run_no=$((run_no + 1))
  local id="$tag-$run_no" res="$work/result.$run_no" addr_file="$work/bus.$run_no"
  r_status="" r_ms="" r_map_ms="" r_title="" r_rss_kb="" r_pss_kb="" r_cpu_pct="" r_help_pss_kb=0 r_help_names=""

  # The session bus, started and ready before the clock starts: on a desktop
  # it is there before any game is. Not --fork: this shell owns and reaps it.
  env "${prog_env[@]}" MORVIKANTA_BENCH_RUN="$id" dbus-daemon --session --nofork --nopidfile \
    --address="unix:tmpdir=$work" --print-address=3 3>"$addr_file" >/dev/null 2>&1 &
  bus_pid=$!
  wait_until "the session bus" test -s "$addr_file"
  local i addr
  addr=$(head -n1 "$addr_file")

  env "${prog_env[@]}" MORVIKANTA_BENCH_RUN="$id" DBUS_SESSION_BUS_ADDRESS="$addr" \
    "$work/mapwatch" $((TIMEOUT_S * 1000)) "$work/$name.log" "$@" >"$res" &
  local watcher=$!

  # The watcher answers within TIMEOUT_S; the margin is for a loaded machine.
  local line=""
  for ((i = 0; i < (TIMEOUT_S + 10) * 20; ++i)); do
    [ -s "$res" ] && { line=$(head -n1 "$res"); break; }
    alive "$watcher" || { line=$(head -n1 "$res"); break; }
    sleep 0.05
  done
  local kind pid win map ms title
  read -r kind pid win map ms title <<<"$line"
  case $kind in
    mapped) if [ "$ms" = - ]; then r_status="no picture in ${TIMEOUT_S} s"; else r_status=ok; fi ;;
    timeout) r_status="no window in ${TIMEOUT_S} s" ;;
    exited) r_status="ended (status $win) without a window" ;;
    noexec) r_status="cannot start: $pid${win:+ $win}${map:+ $map}${ms:+ $ms}${title:+ $title}" ;;
    *) r_status="no answer from the watcher" ;;
  esac

  if [ "$r_status" = ok ]; then
    r_ms=$ms r_map_ms=$map r_title=$title
    sleep "$SETTLE_S"
    local own=() helpers=() p
    mapfile -t own < <(tree_pids "$watcher" | tail -n +2)
    # Processes started for the program outside its own tree: services the
    # bus started on its behalf. The bus itself and the watcher are ours.
    for p in $(marked_pids "$id"); do
      [ "$p" = "$watcher" ] || [ "$p" = "$bus_pid" ] && continue
      [[ " ${own[*]} " == *" $p "* ]] && continue
      helpers+=("$p")
    done
    read -r r_rss_kb r_pss_kb <<<"$(memory_kb "${own[@]}")"
    if [ ${#helpers[@]} -gt 0 ]; then
      read -r _ r_help_pss_kb <<<"$(memory_kb "${helpers[@]}")"
      for p in "${helpers[@]}"; do r_help_names+="$(comm_of "$p") "; done
    fi
    local t0 t1
    t0=$(cpu_ticks "$watcher" "${own[@]}")
    sleep "$IDLE_S"
    mapfile -t own < <(tree_pids "$watcher" | tail -n +2)
    t1=$(cpu_ticks "$watcher" "${own[@]}")
    r_cpu_pct=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$IDLE_S" \
      'BEGIN { printf "%.2f", 100 * d / hz / s }')
    if [ -n "$shot" ]; then
      import -window "$win" "$shot" 2>>"$work/$name.log" ||
        echo "window_compare: no screenshot of $name" >&2
    fi
  fi

  end_marked "$id"
  end_pids "$bus_pid"
  wait "$watcher" "$bus_pid" 2>/dev/null
  bus_pid=
}

median() { # NUMBER...
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 }
    END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# --- the programs ----------------------------------------------------------
names=(morvikanta bare-xlib four-in-a-row xvier explosive-c4 kfourinline)
if [ -n "${PROGRAMS:-}" ]; then read -ra names <<<"$PROGRAMS"; fi
# Our program as it was, beside it as it is: the same arguments.
if [ -n "$BEFORE" ]; then names=(morvikanta-before "${names[@]}"); fi
declare -A status ms map_ms shown_ms rss pss cpu help_pss help_names version title
declare -A l_ms l_map l_shown l_rss l_pss l_cpu l_help fails last_fail

command_of() { # NAME: sets cmd
  case $1 in
    morvikanta) cmd=("${ours[@]}") ;;
    morvikanta-before) cmd=("$BEFORE" "${ours[@]:1}") ;;
    bare-xlib) cmd=("$work/bare_window") ;;
    # The Debian packages put their games in /usr/games.
    *) cmd=("/usr/games/$1") ;;
  esac
}

# The warm-up run of each program, in turn: it fills the caches, takes the
# screenshot and finds the programs that show no window, which are left out.
measured=()
for name in "${names[@]}"; do
  command_of "$name"
  case $name in
    morvikanta | morvikanta-before)
      if ! command -v "${cmd[0]}" >/dev/null; then
        status[$name]="not built (${cmd[0]})"; continue
      fi ;;
    bare-xlib)
      [ $bare_built = yes ] || { status[$name]="cc failed"; continue; } ;;
    *)
      version[$name]=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null)
      [ -x "${cmd[0]}" ] || { status[$name]="not installed"; continue; } ;;
  esac
  echo "window_compare: $name: ${cmd[*]}" >&2
  shot=""
  if [ -n "$SHOT_DIR" ]; then mkdir -p "$SHOT_DIR" && shot="$SHOT_DIR/compare-$name.png"; fi
  run_once "$name" "$shot" "${cmd[@]}"
  title[$name]=$r_title
  if [ "$r_status" != ok ]; then
    status[$name]=$r_status
    # What the program said, for a program that shows no window says why.
    tail -n 5 "$work/$name.log" 2>/dev/null | sed "s/^/window_compare: $name: /" >&2
    continue
  fi
  measured+=("$name")
  fails[$name]=0
done

# The measured runs, a round at a time: each round runs every program once,
# so that the machine's load weighs on all of them alike.
for ((run = 0; run < RUNS; ++run)); do
  for name in "${measured[@]}"; do
    command_of "$name"
    run_once "$name" "" "${cmd[@]}"
    if [ "$r_status" = ok ]; then
      l_ms[$name]+=" $r_ms" l_map[$name]+=" $r_map_ms" l_rss[$name]+=" $r_rss_kb" l_pss[$name]+=" $r_pss_kb"
      l_shown[$name]+=" $(awk -v p="$r_ms" -v m="$r_map_ms" 'BEGIN { printf "%.1f", p - m }')"
      l_cpu[$name]+=" $r_cpu_pct" l_help[$name]+=" $r_help_pss_kb"
      [ -n "$r_help_names" ] && help_names[$name]=$r_help_names
    else
      fails[$name]=$((${fails[$name]} + 1)) last_fail[$name]=$r_status
    fi
  done
done

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
for name in "${measured[@]}"; do
  if [ -z "${l_ms[$name]:-}" ]; then
    status[$name]=${last_fail[$name]}; continue
  fi
  # shellcheck disable=SC2086  # the lists are numbers apart
  {
    ms[$name]=$(median ${l_ms[$name]})
    map_ms[$name]=$(median ${l_map[$name]})
    shown_ms[$name]=$(median ${l_shown[$name]})
    rss[$name]=$(mb "$(median ${l_rss[$name]})")
    pss[$name]=$(mb "$(median ${l_pss[$name]})")
    help_pss[$name]=$(mb "$(median ${l_help[$name]})")
    cpu[$name]=$(median ${l_cpu[$name]})
  }
  status[$name]=ok
  if [ "${fails[$name]}" -gt 0 ]; then
    status[$name]="ok in $((RUNS - fails[$name])) of $RUNS runs (${last_fail[$name]})"
  fi
done

# --- the table -----------------------------------------------------------
ref=morvikanta
[ -n "${ms[morvikanta]:-}" ] || ref=bare-xlib

ratio() { # VALUE REFERENCE
  awk -v v="$1" -v r="$2" 'BEGIN { if (v == "" || r == "" || r + 0 == 0) print "-"; else printf "%.2f", v / r }'
}

echo
echo "Window start, memory and idle CPU; median of $RUNS runs after a warm-up run, the programs in turns"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -r), $(nproc) CPUs," \
  "load $(cut -d' ' -f1-3 /proc/loadavg), X server $DISPLAY${x_server:+ (Xvfb 1280x1024x24)}"
echo "picture: from the start to the window's first picture (map: to its window mapped; shown: from the map" \
  "to the picture); memory ${SETTLE_S} s after the picture; CPU over the next ${IDLE_S} s" \
  "(100 % = one core); ratios: program / $ref"
echo
fmt="%-17s %10s %7s %8s %8s %8s %7s  %7s %6s %6s %6s  %s\n"
# shellcheck disable=SC2059  # the format is the table's, kept in one place
printf "$fmt" program "picture ms" "map ms" "shown ms" "RSS MB" "PSS MB" "CPU %" "picture×" "RSS×" "PSS×" "CPU×" ""
for name in "${names[@]}"; do
  if [ -z "${ms[$name]:-}" ]; then
    # shellcheck disable=SC2059
    printf "$fmt" "$name" - - - - - - - - - - "${status[$name]:-}"
    continue
  fi
  note=""
  [ "${status[$name]}" != ok ] && note=${status[$name]}
  # shellcheck disable=SC2059
  printf "$fmt" "$name" "${ms[$name]}" "${map_ms[$name]}" "${shown_ms[$name]}" "${rss[$name]}" "${pss[$name]}" \
    "${cpu[$name]}" "$(ratio "${ms[$name]}" "${ms[$ref]:-}")" "$(ratio "${rss[$name]}" "${rss[$ref]:-}")" \
    "$(ratio "${pss[$name]}" "${pss[$ref]:-}")" "$(ratio "${cpu[$name]}" "${cpu[$ref]:-}")" "$note"
done
echo
for name in morvikanta morvikanta-before; do
  if [ -n "${ms[$name]:-}" ] && [ -n "${ms[xvier]:-}" ]; then
    echo "$name: start to the first picture $(ratio "${ms[$name]}" "${ms[xvier]}") times xvier's"
  fi
done
for name in "${names[@]}"; do
  [ -n "${version[$name]:-}" ] && echo "$name: Debian package version ${version[$name]}"
  [ -n "${title[$name]:-}" ] && echo "$name: first window's title: ${title[$name]}"
  if [ -n "${help_names[$name]:-}" ]; then
    echo "$name: also started over the session bus, not counted above:" \
      "${help_names[$name]% }(PSS ${help_pss[$name]} MB)"
  fi
done
exit 0
