#!/usr/bin/env bash
# The desktop window's time from a key to its frame: the menu's '1' (the
# strategy toggled, the menu drawn again) pressed 30 times with XTEST, the
# frame seen as the X server's DAMAGE event.
#   bench/window/key_to_frame.sh [PROGRAM]   (default build-gcc/morvikanta)
# Starts its own virtual X server. Needs xvfb, xdotool, gcc, libx11-dev,
# libxdamage-dev and libxtst-dev.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
. "$here/../../tests/lib.sh"
program=$(realpath "${1:-$here/../../build-gcc/morvikanta}")
cc -std=c11 -O2 -Wall -Wextra -Werror -o "$work/keyframe" "$here/keyframe.c" -lX11 -lXdamage -lXtst
x_server 1280x1024
# (A state folder of its own: the first window's size, not one remembered.)
(cd "$(dirname "$program")" && XDG_STATE_HOME=$work/state exec "$program" --frontend=window --sound=off 2>/dev/null) &
game=$!
at_exit 'reap "$game"'
wait_until "the program's window" window_of "$game" "the program"
# The menu waits for a key once the title names the keys.
menu_waits() { [[ $(xdotool getwindowname "$window" 2>/dev/null) == "MORVIKANTA - "* ]]; }
wait_until "the menu" menu_waits
"$work/keyframe" "$window" 1 30 150
