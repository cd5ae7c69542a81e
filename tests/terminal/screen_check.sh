#!/usr/bin/env bash
# The check of every frame of whole games in every terminal form and size
# (terminal_screen_check, which the test command runs for two games), at
# length. Usage: tests/terminal/screen_check.sh [BUILD_FOLDER [GAMES]]
# (build and 100 by default); a game takes about half a second.
set -euo pipefail
build=${1:-build}
games=${2:-100}
[[ $games =~ ^[1-9][0-9]*$ ]] || { echo "screen_check: GAMES is a whole number, not '$games'" >&2; exit 2; }
[ -x "$build/terminal_screen_check" ] || { echo "screen_check: no $build/terminal_screen_check (build it first)" >&2; exit 2; }
cd "$build"  # the graphics driver is read from the current folder
MORVIKANTA_SCREEN_GAMES=$games exec ./terminal_screen_check --gtest_brief=1
