#!/usr/bin/env bash
# Where the desktop window's start goes, from the program's exec to its first
# picture: the calls into SDL (and the loading of SDL's library), timed by the
# kernel with probes on their entries and returns (perf probe), with the
# median of each step over the runs.
#   bench/window/start_profile.sh [PROGRAM]   (default build/morvikanta)
#   RUNS=15   runs, each on the same virtual X server (1280x1024x24), with a
#             state folder of its own (the first window: 1280x960)
# Needs root (the probes are the kernel's), linux-perf, xvfb and xdotool. The
# probes are added for the run and taken away again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
. "$here/../../tests/lib.sh"
program=$(realpath "${1:-$here/../../build/morvikanta}")
runs=${RUNS:-15}
sdl=$(realpath /usr/lib/*/libSDL2-2.0.so.0 | head -n1)
libc=$(realpath /lib/*/libc.so.6 | head -n1)
group=mvkstart$$
at_exit 'perf probe -q -d "$group:*" 2>/dev/null'

# Each step's entry and return.
calls=(SDL_Init SDL_CreateWindow SDL_GetWindowSurface SDL_ShowWindow SDL_UpdateWindowSurface)
probes=()
for call in "${calls[@]}"; do probes+=(-a "$group:$call=$call" -a "$group:${call}_done=$call%return"); done
perf probe -q -x "$sdl" "${probes[@]}"
perf probe -q -x "$libc" -a "$group:dlopen=dlopen" -a "$group:dlopen_done=dlopen%return"

x_server 1280x1024
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# Runs the program until its first picture is shown: its trace has the menu's
# last call once the program waits for a key, after the picture.
menu_waits() { [ "$(tail -n1 "$work/trace" 2>/dev/null)" = "MoveCursor 3 8" ]; }
for ((run = 0; run < runs; ++run)); do
  rm -rf "$work/state" "$work/trace"
  (cd "$(dirname "$program")" &&
    XDG_STATE_HOME=$work/state exec perf record -q -e "$group:*" -e sched:sched_process_exec -o "$work/run$run.data" \
      -- "$program" --frontend=window --sound=off --trace "$work/trace" >/dev/null 2>&1) &
  recorder=$!
  wait_until "the menu of run $run" menu_waits
  kill -TERM "$(pgrep -P "$recorder")" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  perf script -i "$work/run$run.data" -F time,event 2>/dev/null >"$work/run$run.txt"
done

# Each run's steps in ms: from the exec to SDL's loading, the loading, each
# call's first time, and from the window's pixels to its map (the program's
# first picture made and drawn into them).
for ((run = 0; run < runs; ++run)); do
  awk -v g="$group" '
    { t = $1 + 0; sub(/:$/, "", $2); e = $2; sub("^" g ":", "", e); sub(/__return$/, "", e)
      if (e == "sched:sched_process_exec") { if (exec == "") exec = t; next }
      if (!(e in at)) at[e] = t }
    END {
      ms = 1000
      printf "start %.2f\n", (at["dlopen"] - exec) * ms
      printf "load %.2f\n", (at["dlopen_done"] - at["dlopen"]) * ms
      n = split("SDL_Init SDL_CreateWindow SDL_GetWindowSurface", c, " ")
      for (i = 1; i <= n; ++i) printf "%s %.2f\n", c[i], (at[c[i] "_done"] - at[c[i]]) * ms
      printf "picture %.2f\n", (at["SDL_ShowWindow"] - at["SDL_GetWindowSurface_done"]) * ms
      printf "SDL_ShowWindow %.2f\n", (at["SDL_ShowWindow_done"] - at["SDL_ShowWindow"]) * ms
      printf "SDL_UpdateWindowSurface %.2f\n", (at["SDL_UpdateWindowSurface_done"] - at["SDL_UpdateWindowSurface"]) * ms
      total = (at["SDL_UpdateWindowSurface_done"] - exec) * ms
      steps = at["dlopen_done"] - exec + at["SDL_UpdateWindowSurface_done"] - at["SDL_ShowWindow"]
      for (i = 1; i <= n; ++i) steps += at[c[i] "_done"] - at[c[i]]
      steps += at["SDL_ShowWindow"] - at["SDL_GetWindowSurface_done"]
      printf "rest %.2f\n", total - steps * ms
      printf "total %.2f\n", total
    }' "$work/run$run.txt"
done | awk -v runs="$runs" '
  { if (!($1 in n)) order[++k] = $1; v[$1, ++n[$1]] = $2 }
  END {
    label["start"] = "exec to loading SDL (the program'\''s own start)"
    label["load"] = "loading SDL and its libraries (dlopen)"
    label["picture"] = "the first picture, made and drawn into the window'\''s pixels"
    label["rest"] = "the rest: the icon, the size hints, between the calls"
    label["total"] = "exec to the first picture on the screen"
    printf "Window start, median of %d runs (ms):\n", runs
    for (i = 1; i <= k; ++i) {
      s = order[i]; m = n[s]
      for (a = 1; a <= m; ++a) x[a] = v[s, a]
      for (a = 2; a <= m; ++a) for (b = a; b > 1 && x[b - 1] > x[b]; --b) { t = x[b]; x[b] = x[b - 1]; x[b - 1] = t }
      med = m % 2 ? x[(m + 1) / 2] : (x[m / 2] + x[m / 2 + 1]) / 2
      printf "  %-58s %6.2f\n", (s in label ? label[s] : s), med
    }
  }'
