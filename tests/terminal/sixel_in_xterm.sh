#!/usr/bin/env bash
# Plays the real program in Debian's xterm as a sixel terminal (-ti vt340)
# of 200x60, on a virtual X server of its own (Xvfb), the program finding
# out for itself what the terminal shows (MORVIKANTA_GRAPHICS unset). xterm
# does not say how large a sixel picture it takes and drops one larger than
# its 1000x1000 whole, so the board must come at the screen's own 640x480
# here, not filling the 1200x780 pixels of the terminal.
#   sixel_in_xterm.sh MORVIKANTA [CAPTURE_FOLDER]
# The menu, Enter, the move D and the computer's answer by real key presses
# (xdotool); then a capture of the window (ImageMagick's import) must show
# the board's yellow, 640 pixels wide, with the human's blue disc on it, and
# after Ctrl-C (status 255) the capture, at the yellow's place, must be the
# program's own screenshot of that moment, pixel for pixel. CAPTURE_FOLDER
# keeps the captures. Run from the folder that holds EGAVGA.BGI.
# Status 77 (skipped) where xterm, Xvfb, xdotool or ImageMagick is missing.
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
export LC_ALL=C.UTF-8

bin=$1
keep=${2:-}
skip_without Xvfb xterm xdotool import convert compare identify
case_name="xterm 200x60 sixel"
term=""
at_exit 'reap "$term"'
if [ -n "$keep" ]; then at_exit 'mkdir -p "$keep" && cp "$work"/*.png "$keep"/ 2>/dev/null'; fi
failure_context() {
  local f
  for f in "${x_log:-}" "$work/xterm.log"; do
    if [ -s "$f" ]; then sed "s|^|  $(basename "$f"): |" "$f"; fi
  done
}

# The waits are on the program's trace (whole up to each wait for a key)
# and on what the window shows.
seen() {
  echo "; the trace ends '$(tail -n1 "$work/trace.txt" 2>/dev/null)'"
  if [ -s "$work/capture.png" ]; then echo "; the window's yellow spans '$(yellow_of "$work/capture.png")'"; fi
}
# The extent (WIDTHxHEIGHT+X+Y) of the board's yellow in picture $1.
yellow_of() { convert "$1" -fuzz 2% -fill black +opaque 'rgb(255,255,85)' -format '%@' info:; }
count() { grep -c -- "$1" "$work/trace.txt" 2>/dev/null || true; }
# At least $2 lines match $1, and the trace ends on a whole line (as it does
# where the program waits for a key).
at_least() { (($(count "$1") >= $2)) && [ -z "$(tail -c1 "$work/trace.txt")" ]; }

# A server of our own, larger than the terminal.
x_server 1600x1200
unset WAYLAND_DISPLAY

# The X server's built-in font (6x13 cells: 1200x780 pixels). The program
# in it as a person starts it there, outside any multiplexer; its terminal's
# name and its status kept.
# shellcheck disable=SC2016  # expanded by that sh
xterm -ti vt340 -geometry 200x60 -fn fixed -e env -u MORVIKANTA_GRAPHICS -u TMUX -u STY -u COLORTERM \
  sh -c 'tty >"$2/tty"; "$1" --frontend=terminal --sound=off --trace "$2/trace.txt" --screenshot "$2/shot.png"; echo $? >"$2/status"' \
  sh "$bin" "$work" >"$work/xterm.log" 2>&1 &
term=$!
wait_until "xterm's window" window_of "$term" xterm
# Keys go where the focus is, as a person's do (xterm takes no sent events).
xdotool windowfocus --sync "$window"

wait_until "the menu" at_least '"Gjort av MORVIKANTA-laget' 1
xdotool key Return
wait_until "the human's first move" at_least '"Ditt drag\.\.\."$' 1
xdotool key d
wait_until "the computer's answer to D" at_least '"Ditt drag\.\.\."$' 2
(($(count '^GetKey -> 100$') == 1)) || fail "the key d was not read"

# The program has written its frame by now, and waits for a key. A title
# written to its terminal after that frame shows once xterm has read the
# frame; the window's picture is then taken once two captures are alike and
# the board is in them: the yellow's extent in $yellow.
printf '\e]2;%s\a' "read up to here" >"$(cat "$work/tty")"
title_read() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "read up to here" ]; }
wait_until "xterm to read the frame" title_read
picture=""
board_shown() {
  local previous=$picture
  import -window "$window" -depth 8 "$work/capture.png"
  picture=$(md5sum <"$work/capture.png")
  [ "$picture" = "$previous" ] || return 1
  yellow=$(yellow_of "$work/capture.png")
  [[ $yellow == 640x* ]]
}
wait_until "the board, 640 pixels wide, to settle in the window" board_shown
size=$(identify -format '%wx%h' "$work/capture.png")
ww=${size%x*} wh=${size#*x}
# The human's disc in D: the blue of the disc within the board's yellow.
blue=$(convert "$work/capture.png" -crop "$yellow" -fuzz 2% -fill black +opaque 'rgb(0,0,170)' -fill white -opaque 'rgb(0,0,170)' \
         -format '%[fx:round(mean*w*h)]' info:)
((blue > 1500)) || fail "no blue disc on the board ($blue blue pixels in its yellow, $yellow)"

# Ctrl-C ends the run: its screenshot is the screen the capture shows.
xdotool key ctrl+c
term_ended() { ! kill -0 "$term" 2>/dev/null; }
wait_until "the run to end" term_ended
term=""
[ "$(cat "$work/status" 2>/dev/null)" = 255 ] || fail "Ctrl-C ended the run with status '$(cat "$work/status" 2>/dev/null)', not 255"
[ -s "$work/shot.png" ] || fail "no screenshot"
shot_yellow=$(yellow_of "$work/shot.png")
[ "${yellow%%+*}" = "${shot_yellow%%+*}" ] ||
  fail "the board's yellow spans $yellow in the window, ${shot_yellow} on the screen"
# Where the screen's corner stands in the window.
IFS=+ read -r _ yx yy <<<"$yellow"
IFS=+ read -r _ sx sy <<<"$shot_yellow"
left=$((yx - sx)) top=$((yy - sy))
((left >= 0 && top >= 0 && left + 640 <= ww && top + 480 <= wh)) ||
  fail "the screen at ($left, $top) does not lie within the ${ww}x${wh} window"
convert "$work/capture.png" -crop "640x480+$left+$top" +repage "$work/shown.png"
# Sixel's colours are in percent: each channel may be off by one.
differ=$(compare -metric AE -fuzz 1% "$work/shown.png" "$work/shot.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the window at ($left, $top) is not the program's screen: $differ pixels differ"
echo "ok: the ${ww}x${wh} window shows the 640x480 screen at ($left, $top), the board's yellow $yellow, $blue pixels of blue disc"
