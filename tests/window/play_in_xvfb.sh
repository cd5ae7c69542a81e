#!/usr/bin/env bash
# Plays the real program in its window on a virtual X server of its own
# (Xvfb), with real key presses and mouse clicks (xdotool, through the
# server's XTEST extension), and checks what the window shows (captured with
# ImageMagick's import) against the program's own screenshot of that moment,
# and what it plays (through SDL's disk audio driver).
#   play_in_xvfb.sh MORVIKANTA WINDOW_TOOL
# Run from the folder that holds EGAVGA.BGI. Each run of the program ends
# right after its capture, so that its --screenshot shows that moment:
#   menu    keys 1, 2, 2 and ä on the menu; SIGTERM ends the run, the trace whole
#   board   the first wait on the board; closing the window ends the run;
#           --sound=on where SDL has no audio: one line says so, at once
#   moves   a click on a column and a key, at twice the size, with the sound
#           recorded: each click's four tones as the program meant them
#   result  a whole game to its result
#   tune    Enter while the tune plays: acknowledged in the title at once
#   large   the first size on a large display: three times the screen's;
#           a size and full screen remembered from one run to the next,
#           Ctrl+Q closing the window
set -euo pipefail
bin=$1
tool=$2
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"

# The waits are on the program's trace (whole up to each wait for a key),
# its window's title, or what the window shows.
seen() { echo "; the title says '$(title)', the trace ends '$(last_line)'"; }

# A server of our own, its screen 1280x1024 (for the last runs, a larger one).
x_server 1280x1024
# A key of its own for ä: xdotool would otherwise bind one for the moment
# of its press, and a program slow to read the press would find it unbound.
"$tool" bind adiaeresis

# start NAME [ARGS...]: the program in its window, with a trace and a
# screenshot of its own, and a state folder of the run's own (where the
# window's size is remembered) unless STATE names one.
start() {
  run=$1 case_name=$1
  shift
  XDG_STATE_HOME=${STATE:-$work/$run.state} start_window "$@"
}
size() { xdotool getwindowgeometry "$window" | grep -o '[0-9]*x[0-9]*$'; }

# The capture against the program's screenshot, once the run has ended.
compare() {
  convert "$work/$run.png" -depth 8 "ppm:$work/$run.shot.ppm" || fail "no screenshot"
  "$tool" compare "$work/$run.capture.ppm" "$work/$run.shot.ppm" || fail "the window showed another picture"
}

# Ends the run by closing the window, as its close button does: the end of
# input, acted on as Ctrl-Break ("^C", status 255).
close_window() {
  "$tool" close "$window"
  run_ends 255 "closing the window"
}
# The same with Ctrl+Q.
quit_window() {
  xdotool key ctrl+q
  run_ends 255 "Ctrl+Q"
}

# --- menu -------------------------------------------------------------------
start menu
[ "$(size)" = 1280x960 ] || fail "the first size on a 1280x1024 screen is $(size), not 1280x960"
# The game's icon, 64 pixels square, for the desktop.
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ $icon == *"Icon (64 x 64)"* ]] || fail "the window has no icon: ${icon:0:100}"
wait_title "MORVIKANTA - 1/2: ändra, Enter: välj"
xdotool key 1 2 2 adiaeresis
# The four keys read, and the menu waiting for the next.
menu_waits() { (($(count '^GetKey -> ') >= 4)) && [ "$(last_line)" = "MoveCursor 3 8" ]; }
wait_until "the four keys to be read" menu_waits
# The cursor blinks for 10 s after the last key: captures until one differs
# from the first (the cursor shown in one, not in the other).
import -window "$window" -depth 8 "ppm:$work/menu.capture.ppm"
first=$(md5sum <"$work/menu.capture.ppm")
for ((i = 0; i < 40; i++)); do
  import -window "$window" -depth 8 "ppm:$work/menu.blink.ppm"
  [ "$(md5sum <"$work/menu.blink.ppm")" != "$first" ] && break
  sleep 0.05
done
kill -TERM "$prog"
run_ends 143 SIGTERM
compare
keys=$(grep -o '^GetKey -> .*' "$work/menu.trace" | tr '\n' ' ')
[ "$keys" = "GetKey -> 49 GetKey -> 50 GetKey -> 50 GetKey -> 132 " ] || fail "the keys read: $keys"
# The run ended in the next key read, which writes no line.
[ "$(tail -n1 "$work/menu.trace")" = "MoveCursor 3 8" ] || fail "the trace ends: $(tail -n1 "$work/menu.trace")"
blinks=$("$tool" compare "$work/menu.blink.ppm" "$work/menu.shot.ppm"; "$tool" compare "$work/menu.capture.ppm" "$work/menu.shot.ppm")
# Column 3, row 8 of the 40-column screen: picture pixels 32 to 47, lines 13 and 14 of row 8's cell.
if ! grep -q 'equal$' <<<"$blinks" || ! grep -q 'cursor at (32, 125) to (47, 126)$' <<<"$blinks"; then
  fail "the cursor did not blink at column 3, row 8: $blinks"
fi
echo "menu: keys and screen as expected, the cursor blinks, SIGTERM ended the run"

# --- board ------------------------------------------------------------------
SDL_AUDIODRIVER=none-such start board --sound=on
wait_title "1/2: ändra"
xdotool key Return
wait_title "A-G: ditt drag"
# The computer's click found no sound device: said while the game goes on.
no_sound='^morvikanta: --sound=on, but no sound device opens (SDL.*): the game plays on silent$'
wait_until "the line that says there is no sound" grep -q "$no_sound" "$work/board.err"
capture "$work/board.capture.ppm"
close_window
compare
[ "$(grep -c "$no_sound" "$work/board.err")" = 1 ] && [ "$(wc -l <"$work/board.err")" = 1 ] ||
  fail "not one line on standard error for the missing sound device"
echo "board: the first wait on the board as expected; the missing sound said once"

# --- moves ------------------------------------------------------------------
rm -f "$work/sound.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" start moves --sound=on --sound-file "$work/sound.wav"
# Where the whole window is on the screen (a capture holds only what is).
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1280 960
wait_title "1/2: ändra"
# The text screen fills the window's 4:3 frame to its corners, as the board
# does (which the comparison below shows).
capture "$work/moves.menu.ppm"
for corner in 0,0 1279,0 0,959 1279,959; do
  colour=$(convert "$work/moves.menu.ppm" -format "%[pixel:p{$corner}]" info:)
  [ "$colour" != "srgb(0,0,0)" ] && [ "$colour" != black ] || fail "the menu leaves the corner $corner black"
done
xdotool key Return
wait_title "A-G: ditt drag"
# Column D, on the board well above its letter, at twice the size.
move xdotool mousemove --window "$window" 628 300 click 1 || fail "the click on column D was no move"
move xdotool key e || fail "the key E was no move"
wait_title "A-G: ditt drag"
capture "$work/moves.capture.ppm"
close_window
compare | tee "$work/moves.compare"
grep -q 'the screenshot 640x480 in a 640x480 frame at 2 times its size at (0, 0), equal$' "$work/moves.compare" ||
  fail "the board does not fill the window as the menu does"
keys=$(grep -o '^GetKey -> .*' "$work/moves.trace" | tr '\n' ' ')
[ "$keys" = "GetKey -> 13 GetKey -> 68 GetKey -> 101 " ] || fail "the keys read: $keys"
"$tool" tones "$work/sound.raw" "$work/sound.wav" >"$work/tones.txt" ||
  { cat "$work/tones.txt"; fail "the sound is not the clicks as the program meant them"; }
clicks=$(($(grep -c 'Hz.*Hz' "$work/tones.txt") / 4))
[ "$clicks" -ge 4 ] || { cat "$work/tones.txt"; fail "$clicks clicks recorded, not the 4 of two moves each"; }
echo "moves: a click and a key as moves, at twice the size; $clicks clicks as meant ($(tail -n1 "$work/tones.txt"))"

# --- result -----------------------------------------------------------------
# A game from the menu to its result.
start result
play_a_game
capture "$work/result.capture.ppm"
quit_window
compare
grep -Eq '^OutTextXY .*"(Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!)"' "$work/result.trace" ||
  fail "no result in the trace"
echo "result: $(grep -Eo '"(Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!)"' "$work/result.trace")"

# --- tune -------------------------------------------------------------------
# Enter while the tune plays: the title says at once that the menu follows
# when the tune ends (it looks at the keyboard after each pass), and then
# the menu comes, read by the line after the game.
start tune
play_a_game
read=$(count '^GetKey -> ')
xdotool key Return
wait_title "MORVIKANTA - menyn kommer när melodin är slut"
wait_title "MORVIKANTA - 1/2: ändra"
quit_window
(($(count '^GetKey -> ') == read)) || fail "the Enter that ended the tune was read as a menu key"
echo "tune: Enter during the tune is acknowledged in the title; the menu follows"

# --- large ------------------------------------------------------------------
x_server 2560x1600
STATE=$work/large.state
start large
[ "$(size)" = 1920x1440 ] || fail "the first size on a 2560x1600 screen is $(size), not 1920x1440"
# Resized by hand, then closed: the next run opens at that size.
xdotool windowsize --sync "$window" 1000 700
quit_window
[ "$(cat "$STATE/morvikanta/window")" = "1000 700 window" ] ||
  fail "the state file holds '$(cat "$STATE/morvikanta/window")'"
start large
[ "$(size)" = 1000x700 ] || fail "the size remembered is $(size), not 1000x700"
# Full screen is remembered too, with the window's size for when it leaves
# it (F11 is taken before Ctrl+Q; the server has no window manager to show
# it, so the window keeps its size until it opens full screen).
xdotool key F11
quit_window
[ "$(cat "$STATE/morvikanta/window")" = "1000 700 full-screen" ] ||
  fail "after F11 the state file holds '$(cat "$STATE/morvikanta/window")'"
start large
# It opens full screen: F11 now leaves full screen, for the size it had.
xdotool key F11
quit_window
[ "$(cat "$STATE/morvikanta/window")" = "1000 700 window" ] ||
  fail "the window remembered as full screen did not open so: '$(cat "$STATE/morvikanta/window")' after F11"
# A damaged file is ignored: the first size again.
echo "1000 7" >"$STATE/morvikanta/window"
start large
[ "$(size)" = 1920x1440 ] || fail "with a damaged state file the window opens at $(size), not 1920x1440"
kill -TERM "$prog"
run_ends 143 SIGTERM
unset STATE
echo "large: the first window on a 2560x1600 screen is 1920x1440; a size and full screen are remembered, a damaged file ignored"
