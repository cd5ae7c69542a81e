#!/usr/bin/env bash
# The words around the screen and the host's own keys in a real terminal
# (tmux), in Swedish and then in English (LANG=sv_SE.UTF-8, en_US.UTF-8):
# the key line and the line of keys held in the language (a plural for
# more than one), the machine's screen Swedish in both; F12 saves the screen
# in the pictures folder, exactly what --screenshot writes, and the key line
# says where; Shift+F12 turns the sound off, the key line says so, and the
# next start remembers it. The game never sees either key.
#   words_in_tmux.sh MORVIKANTA
# Run from the folder that holds EGAVGA.BGI. The tmux server is the test's own.
set -euo pipefail
bin=$1
# shellcheck source=tests/terminal/shared.sh
. "$(dirname "$0")/shared.sh"

hint() { screen | tail -1; }
hint_holds() { [[ $(hint) == *"$1"* ]]; }
# Waits until the key line (the last line) holds $1.
hint_says() { wait_until "the key line '$1'" hint_holds "$1"; }
keys_read() { grep -c '^GetKey -> ' "$work/$language.trace" || true; }
read_since() { (($(keys_read) > $1)); }

for language in sv en; do
  case_name=$language
  if [[ $language == sv ]]; then
    locale=sv_SE.UTF-8 menu='1/2 eller klick: ändra, Enter: välj   Ctrl-C: avsluta   Skift+F12: ljud av   F12: skärmbild'
    move='A-G eller klick: ditt drag' saved='Skärmen är sparad i ~/Bilder/morvikanta-' off='Ljudet är av.'
    soundOn='Skift+F12: ljud på' small='Behöver 40x12. Ctrl-C avslutar.' held1='1 tangent väntar' held2='2 tangenter väntar'
  else
    locale=en_US.UTF-8 menu='1/2 or click: change, Enter: choose   Ctrl-C: quit   Shift+F12: sound off   F12: screenshot'
    move='A-G or click: your move' saved='The screen is saved in ~/Bilder/morvikanta-' off='Sound off.'
    soundOn='Shift+F12: sound on' small='Needs 40x12. Ctrl-C quits.' held1='1 key held' held2='2 keys held'
  fi
  home=$work/home-$language
  mkdir -p "$home/Bilder"
  tmux_server 100x30
  # A person's own shell: their language and folders, not remote (the sound
  # plays here).
  T send-keys -l "unset LC_ALL SSH_CONNECTION SSH_CLIENT SSH_TTY; export LANG=$locale HOME='$home' XDG_PICTURES_DIR='$home/Bilder' XDG_STATE_HOME='$home/state'"
  T send-keys Enter
  play_in_shell --trace "$work/$language.trace" --screenshot "$work/$language.png"
  wait_for 'Programmet spelar på försvar\.'
  hint_says "$menu"

  # Too small a terminal: the keys typed meanwhile held, counted in words.
  T resize-window -x 36 -y 10
  wait_for "^$small"
  T send-keys -l 1
  wait_for "$held1"
  T send-keys -l 1
  wait_for "$held2"
  T resize-window -x 100 -y 30
  wait_until "the held keys played" read_since 1
  wait_for 'Programmet spelar på försvar\.'

  # A game; F12 on the board: a picture of the screen, said where.
  T send-keys Enter
  wait_for 'Ditt drag\.\.\.'
  hint_says "$move"
  read=$(keys_read)
  T send-keys F12
  hint_says "$saved"
  shots=("$home"/Bilder/morvikanta-*.png)
  [[ ${#shots[@]} == 1 && -s ${shots[0]} ]] || fail "F12 saved: ${shots[*]}"
  # Shift+F12: the sound off, said, the key line's key now turns it on.
  T send-keys S-F12
  hint_says "$off"
  hint_says "$soundOn"
  [[ $(cat "$home/state/morvikanta/sound") == off ]] || fail "the sound's state: $(cat "$home/state/morvikanta/sound")"
  # The next key ends what was said; neither key was the game's.
  T send-keys -l x
  wait_until "x read" read_since "$read"
  [[ $(hint) != *"$off"* ]] || fail "what was said outlived the next key: $(hint)"
  grep -q '^GetKey -> 120$' "$work/$language.trace" || fail "x did not reach the game"
  ! grep -q '^GetKey -> 0$' "$work/$language.trace" || fail "a key without a character reached the game"
  # Ended by SIGTERM (no ^C on the screen): its screenshot is the picture.
  kill -TERM "$(cat "$work/pid")"
  wait_for '^EXIT=143'
  cmp -s "${shots[0]}" "$work/$language.png" || fail "F12's picture is not what --screenshot wrote"

  # The next start remembers the sound off.
  play_in_shell --trace "$work/$language-2.trace"
  wait_for 'Programmet spelar på försvar\.'
  hint_says "$soundOn"
  T send-keys C-c
  wait_for '^EXIT=255'
  T kill-server
done
echo "ok: the key line in Swedish and English; F12's picture is --screenshot's; the sound off remembered"
