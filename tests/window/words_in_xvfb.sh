#!/usr/bin/env bash
# The window in Swedish and then in English (LANG=sv_SE.UTF-8, en_US.UTF-8)
# on a virtual X server of the test's own, with its sound through SDL's disk
# audio: the title's words in the language (the machine's screen Swedish in
# both); Shift+F12 mutes the running game at once (nothing more reaches the
# device, while --sound-file still gets every click), the title says so, and
# the next start remembers it; F12 and PrintScreen save the screen in the
# pictures folder, exactly what --screenshot writes, the title saying where.
#   words_in_xvfb.sh MORVIKANTA
# Run from the folder that holds EGAVGA.BGI.
set -euo pipefail
bin=$1
# shellcheck source=tests/window/shared.sh
. "$(dirname "$0")/shared.sh"
seen() { echo "; the title says '$(title)', the trace ends '$(last_line)'"; }

# The samples of SDL's disk audio from byte $2 on that are not silent.
sounding_from() { od -An -v -td2 -w2 -j "$2" "$1" | awk '$1 != 0 { n++ } END { print n + 0 }'; }
wav_sounding() { sounding_from "$1" 44; }
heard() { (($(sounding_from "$work/$run.raw" 0) >= $1)); }
raw_passes() { (($(stat -c %s "$work/$run.raw") >= $1)); }
prompts_over() { (($(count '"Ditt drag\.\.\."') > $1)); }
pictures() { (($(find "$XDG_PICTURES_DIR" -name 'morvikanta-*.png' | wc -l) == $1)); }

x_server 1024x768
# A person's session: their language and folders, not remote (the sound
# plays here).
unset LC_ALL SSH_CONNECTION SSH_CLIENT SSH_TTY
export SDL_AUDIODRIVER=disk
# One click: four tones of 40 ms, 7680 samples at 48 kHz.
click=7680
for language in sv en; do
  if [[ $language == sv ]]; then
    locale=sv_SE.UTF-8 menu='MORVIKANTA - 1/2: ändra, Enter: välj' move='MORVIKANTA - A-G: ditt drag'
    off='A-G: ditt drag - Ljudet är av.' remembered='1/2: ändra, Enter: välj - ljud av (Skift+F12)'
    saved='Skärmen är sparad i ~/Bilder/morvikanta-'
  else
    locale=en_US.UTF-8 menu='MORVIKANTA - 1/2: change, Enter: choose' move='MORVIKANTA - A-G: your move'
    off='A-G: your move - Sound off.' remembered='1/2: change, Enter: choose - sound off (Shift+F12)'
    saved='The screen is saved in ~/Bilder/morvikanta-'
  fi
  export LANG=$locale HOME=$work/home-$language XDG_STATE_HOME=$work/home-$language/state
  export XDG_PICTURES_DIR=$HOME/Bilder
  mkdir -p "$XDG_PICTURES_DIR"

  # Sound on; a game, the computer's first click heard whole; then muted.
  run=$language-sound case_name=$run
  SDL_DISKAUDIOFILE=$work/$run.raw start_window --sound-file "$work/$run.wav"
  wait_title "$menu"
  xdotool key Return
  wait_title "$move"
  wait_until "the first click on the device" heard "$click"
  xdotool key shift+F12
  wait_title "$off"
  muted_at=$(stat -c %s "$work/$run.raw")
  [[ $(cat "$XDG_STATE_HOME/morvikanta/sound") == off ]] || fail "the sound's state: $(cat "$XDG_STATE_HOME/morvikanta/sound")"
  # A move and the answer, two clicks more; two seconds more on the device.
  prompts=$(count '"Ditt drag\.\.\."')
  xdotool key d
  wait_until "the computer's answer" prompts_over "$prompts"
  wait_until "two seconds more of the device" raw_passes $((muted_at + 2 * 96000))
  # From the next buffer on (SDL's disk audio writes 4096 bytes at a time)
  # the device is silent; the file has all three clicks.
  late=$(sounding_from "$work/$run.raw" $((muted_at + 4096)))
  ((late == 0)) || fail "$late samples sounded on the device after the mute"
  kill -TERM "$prog"
  run_ends 143 SIGTERM
  filed=$(wav_sounding "$work/$run.wav")
  ((filed >= 3 * click)) || fail "the sound file has $filed samples sounding, not the three clicks' $((3 * click))"

  # The next start remembers the sound off; F12 and PrintScreen save the
  # screen, said in the title, as --screenshot writes it.
  run=$language-shot case_name=$run
  SDL_DISKAUDIOFILE=$work/$run.raw start_window
  wait_title "$remembered"
  xdotool key F12
  wait_title "$saved"
  xdotool key Print
  wait_until "two pictures" pictures 2
  kill -TERM "$prog"
  run_ends 143 SIGTERM
  for picture in "$XDG_PICTURES_DIR"/morvikanta-*.png; do
    cmp -s "$picture" "$work/$run.png" || fail "$(basename "$picture") is not what --screenshot wrote"
  done
  ! grep -q '^GetKey -> 0$' "$work/$run.trace" || fail "a key without a character reached the game"
done
echo "ok: the title in Swedish and English; muted at once, the file whole, remembered; F12's and PrintScreen's pictures are --screenshot's"
