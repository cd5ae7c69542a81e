#!/usr/bin/env bash
# What the window says when it cannot open: one line on standard error,
# saying what is true, every text from a library in it made safe to show,
# and status 2 with nothing run.
#   said_test.sh MORVIKANTA WINDOW_TOOL
# Run from the folder that holds EGAVGA.BGI.
#   refused  an X server that refuses the connection with a reason that holds
#            escape sequences and a line end: the reason, escaped, said once
#   wayland  SDL_VIDEODRIVER=wayland with no compositor to reach: said so,
#            naming Wayland's display, not X's
#   library  a damaged libSDL2 where the loader finds it: named by its path
#   memory   a screen whose first window's picture does not fit in the
#            memory the run may have (not in the sanitizers' build, whose
#            shadow memory no such limit allows)
set -euo pipefail
bin=$1
tool=$2
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"
refuser=""
at_exit 'reap "$refuser"'

# said LINE COMMAND...: the command (our program, with its environment)
# ends with status 2 and LINE, alone, on standard error; LINE may end in *,
# which matches any text.
said() {
  local want=$1 status=0 err
  shift
  "$@" --frontend=window --sound=off </dev/null >"$work/run.out" 2>"$work/run.err" || status=$?
  [ "$status" -eq 2 ] || fail "status $status"
  # (LeakSanitizer's table of the suppressions it used, in its build, follows.)
  err=$(sed '/^-----*$/,$d' "$work/run.err")
  [ "$(grep -c '' <<<"$err")" -eq 1 ] || fail "not one line"
  # shellcheck disable=SC2053  # a pattern where it ends in *
  [[ $err == $want ]] || fail "said '$err', not '$want'"
  echo "$case_name: $err"
}

case_name=refused
"$tool" refuse 'Go \e]0;away\a now\nor never' >"$work/refuser" &
refuser=$!
refusing() { [ -s "$work/refuser" ] || { kill -0 "$refuser" 2>/dev/null || fail "no refusing server"; false; }; }
wait_until "the refusing server" refusing
number=$(cat "$work/refuser")
said "morvikanta: cannot open a window on DISPLAY=':$number': * (Go \\\\x1B]0;away\\\\x07 now\\\\x0Aor never)" \
  env DISPLAY=":$number" "$bin"
reap "$refuser"
refuser=""

case_name=wayland
mkdir -m 700 "$work/runtime"
said "morvikanta: cannot open a window on WAYLAND_DISPLAY (not set): no Wayland compositor runs here (no socket '$work/runtime/wayland-0')" \
  env DISPLAY=:9876 SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$work/runtime" "$bin"

case_name=library
mkdir "$work/lib"
head -c 4096 /dev/zero >"$work/lib/libSDL2-2.0.so.0"
said "morvikanta: the window needs SDL2, whose library '$work/lib/libSDL2-2.0.so.0' does not load: *" \
  env DISPLAY=:9876 LD_LIBRARY_PATH="$work/lib" "$bin"

case_name=memory
# (grep reads all of nm's output: with pipefail, nm cut short would fail.)
if nm -D "$bin" 2>/dev/null | grep __asan_init >/dev/null; then
  echo "memory: left out in the sanitizers' build"
else
  # A 3840x2880 window (44 MB of picture) where the run may have 60 MB in
  # all; it needs about 30 MB besides.
  x_server 4096x3072
  said "morvikanta: there is too little memory for the window's picture (3840x2880 pixels)" \
    env XDG_STATE_HOME="$work/state" bash -c 'ulimit -v 60000 && exec "$@"' limited "$bin"
fi
