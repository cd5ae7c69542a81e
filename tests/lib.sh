# shellcheck shell=bash
# What the end-to-end scripts share. A script sources it as it starts,
#   . "$(dirname "$0")/lib.sh"        (from a folder below tests/: ../lib.sh)
# and has from then on:
#   $work                 a folder of its own, removed however the script
#                         ends: at its end, by a failure, or by SIGHUP,
#                         SIGINT or SIGTERM (status 129, 130, 143)
#   at_exit COMMAND       COMMAND (a line of shell) run as the script ends,
#                         before $work goes; the last one registered runs
#                         first, so that each thing goes before what it
#                         stands on (the program before its X server)
#   fail MESSAGE          ends the script with status 1 and one line on
#                         standard error, "FAIL (CASE): MESSAGE", CASE being
#                         $case_name where the script sets it; what the
#                         script's failure_context prints (the program's
#                         output, a terminal's screen) goes before it, on
#                         standard output
#   skip_without TOOL...  ends the script with status 77, saying so, where a
#                         tool is not installed (ctest counts that status as
#                         a skip where the test's SKIP_RETURN_CODE is 77)
#   wait_until WHAT COMMAND...
#                         waits until COMMAND succeeds, and fails after
#                         $patience seconds ("waited 90 s for WHAT", and
#                         what the script's seen prints)
#   reap PROCESS...       the script's own processes killed and waited for
#                         (an empty one is none)
#   x_server, x_server_end, window_of       an X server of the script's own
#   tmux_server, T, screen, on_screen       a tmux server of the script's own
#   replays_the_same PROGRAM RECORDING LIVE a recorded session played again
#   random_session_start, random_session_play   a random session of a seed's
# The scripts run under `set -euo pipefail` (a benchmark may leave out -e);
# nothing here needs more.

work=$(mktemp -d)
exit_steps=()
at_exit() { exit_steps+=("$1"); }
# Each step runs whatever the ones before it did (a failure in it is ignored,
# as || does), and the script keeps its own exit status.
ending() {
  local i
  for ((i = ${#exit_steps[@]} - 1; i >= 0; i--)); do eval "${exit_steps[i]}" || true; done
  rm -rf "$work"
}
trap ending EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The script's own, where it has them: what the program shows now, for a
# wait's line (a text that starts with "; "), and what a failure shows.
seen() { :; }
failure_context() { :; }

fail() {
  # (Only once: a failure while its context is gathered says just its line.)
  if [ -z "${failing:-}" ]; then
    failing=yes
    failure_context || true
  fi
  echo "FAIL${case_name:+ ($case_name)}: $*" >&2
  exit 1
}

skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (./setup.sh tests installs it)"
      exit 77
    fi
  done
}

# How long a wait may take: enough for a machine ten times slower than a
# loaded one. Each wait ends as soon as its state is there.
patience=90

wait_until() {
  local what=$1 deadline=$((SECONDS + patience))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "waited $patience s for $what$(seen)"
    sleep 0.03
  done
}

reap() {
  local process
  for process in "$@"; do
    [ -n "$process" ] || continue
    kill -KILL "$process" 2>/dev/null || true
    wait "$process" 2>/dev/null || true
  done
}

# --- an X server of the script's own ---------------------------------------
# x_server [WIDTHxHEIGHT [XVFB_OPTION...]]: a virtual X server (Xvfb), one
# screen of that size (1024x768 unless told) in 24-bit colour, that serves
# this machine only (-nolisten tcp) and stays as it is between its clients
# (-noreset: a server that resets as its last client leaves turns the next
# one away for a moment). Xvfb takes the first display number that is free
# (each one's lock file is made only where there is none) and writes it down
# its descriptor 3 (-displayfd) once it takes clients: the wait is that
# read, from a pipe, which ends as the server says or ends. Sets DISPLAY, and
# $x_server (its process) and $x_log (its output); ended as the script ends
# unless x_server_end ended it before.
x_server=""
x_servers=()
x_count=0
at_exit '[ ${#x_servers[@]} -eq 0 ] || x_server_end "${x_servers[@]}"'
x_server() {
  local size=${1:-1024x768} said number=""
  [ $# -eq 0 ] || shift
  x_count=$((x_count + 1))
  said=$work/xvfb-$x_count.display x_log=$work/xvfb-$x_count.log
  mkfifo "$said"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$said" >"$x_log" 2>&1 &
  x_server=$!
  x_servers+=("$x_server")
  read -r -t "$patience" number <"$said" || true
  rm -f "$said"
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    tail -n 5 "$x_log" | sed 's/^/  Xvfb: /'
    fail "Xvfb did not start (the end of what it said is above)"
  fi
  export DISPLAY=:$number
}

# x_server_end [PROCESS...]: the servers (the last one started unless told)
# ended, stopped (SIGSTOP) or not, and waited for. A test that kills its
# server outright does so first (kill -KILL "$x_server"), then ends it here.
x_server_end() {
  [ $# -gt 0 ] || set -- "$x_server"
  local process still=()
  for process in "$@"; do
    kill -CONT "$process" 2>/dev/null || true
    kill -TERM "$process" 2>/dev/null || true
    wait "$process" 2>/dev/null || true
  done
  for process in "${x_servers[@]}"; do
    [[ " $* " == *" $process "* ]] || still+=("$process")
  done
  x_servers=("${still[@]}")
  [[ " $* " != *" $x_server "* ]] || x_server=""
}

# window_of PROCESS NAME: sets $window to the visible window of PROCESS on
# DISPLAY; false while it has none, a failure once it ended without one.
window_of() {
  window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && return 0
  kill -0 "$1" 2>/dev/null || fail "$2 ended without a window"
  return 1
}

# --- a tmux server of the script's own --------------------------------------
# T ARGS...: a tmux command to the script's own server, whose socket is in
# $work.
T() { tmux -S "$work/tmux" "$@"; }

# tmux_server COLUMNSxROWS: that server started with none of the person's
# settings, with one window of that size and no status line, a plain sh in
# it whose prompt ("$ ") is waited for. The server, and every session on it,
# is killed as the script ends.
tmux_server() {
  local columns=${1%x*} rows=${1#*x}
  at_exit 'T kill-server >/dev/null 2>&1'
  T -f /dev/null new-session -d -x "$columns" -y "$rows" "env PS1='$ ' sh" || fail "tmux did not start"
  T set-option -g status off
  T resize-window -x "$columns" -y "$rows"
  wait_until "the shell's prompt" on_screen '^\$'
}

# The window's text as it stands (-e: with its colours' escape sequences).
# shellcheck disable=SC2120  # -e where the test asks
screen() { T capture-pane -p "$@"; }
# Whether a line of it matches the extended regular expression $1.
on_screen() { grep -Eq -- "$1" <<<"$(screen)"; }

# --- a recorded session played again ----------------------------------------
# replays_the_same PROGRAM RECORDING LIVE: the recording played headless
# (--replay) makes the very trace of the live run (LIVE.trace) and, where
# that took one, its last screen (LIVE.png).
replays_the_same() {
  local again=$work/replayed
  "$1" --frontend=headless --replay "$2" --trace "$again.trace" --screenshot "$again.png" >/dev/null 2>&1 || true
  cmp -s "$3.trace" "$again.trace" || fail "the replay's trace differs: $(diff "$3.trace" "$again.trace" | head -5)"
  [ ! -e "$3.png" ] || cmp -s "$3.png" "$again.png" || fail "the replay's last screen differs"
}

# --- a random session ---------------------------------------------------------
# The same random sessions in every front end: keys at random moments, in
# quick runs (the later ones while the program thinks or sounds a move's
# click), clicks on columns, keys of no use, keys during the tune at once or
# later, and one of the ends the script lists in `ends`, often during a
# delay (a move's click, the tune). The script defines its front end's
# verbs:
#   press KEY          a key: a letter a-g, 1, 2, x, y, Up or Enter
#   click_column L     a click on column L (a-g)
#   menu_shown, board_shown, result_shown
#                      whether the menu, a prompt for the human's move, or
#                      a game's result shows
#   reads              how many times the program has read the keyboard
#   finish END         the session's end, at once
# random_session_start N: session N of $seed's: its end in $end, where it
# ends in $where (on the menu 0, a move's click or think 1, the tune 2).
random_session_start() {
  RANDOM=$((seed * 1000 + $1))
  end=${ends[RANDOM % ${#ends[@]}]}
  where=$((RANDOM % 3))
  [ "$end" != quit ] || where=0
  case_name="session $1, $end"
}

prompt_or_result() { board_shown || result_shown; }
read_since() { (($(reads) > $1)); }

# random_pause N: a pause of up to N hundredths of a second, when a key comes.
random_pause() { sleep "0.$(printf '%02d' $((RANDOM % ($1 + 1))))"; }

# random_session_play: the session's keys, from the menu shown, to its end.
random_session_play() {
  local letters=abcdefg i g m more games stop_after before
  wait_until "the menu" menu_shown
  for ((i = RANDOM % 3; i > 0; i--)); do press 1; random_pause 20; done
  games=$((1 + RANDOM % 2))
  for ((g = 0; g < games; g++)); do
    ((where != 0 || g < games - 1)) || break
    press Enter
    wait_until "the board" board_shown
    stop_after=$((where == 1 ? RANDOM % 8 : 1000))
    for ((m = 0; m < 60; m++)); do
      wait_until "a prompt or the result" prompt_or_result
      result_shown && break
      before=$(reads)
      # A letter, or a click on its column, and now and then more keys
      # right after it, some of them of no use.
      if ((RANDOM % 4 == 0)); then click_column "${letters:RANDOM % 7:1}"; else press "${letters:RANDOM % 7:1}"; fi
      for ((more = RANDOM % 4; more > 0; more--)); do
        random_pause 15
        case $((RANDOM % 6)) in
          0) press x ;;
          1) press Up ;;
          *) press "${letters:RANDOM % 7:1}" ;;
        esac
      done
      if ((g == games - 1 && m == stop_after)); then
        random_pause 30
        finish "$end"
        return
      fi
      wait_until "the keys read" read_since "$before"
    done
    # The tune: keys at once, a little later, or none before Enter.
    wait_until "the result" result_shown
    if ((where == 2 && g == games - 1)); then
      random_pause 90
      break
    fi
    case $((RANDOM % 3)) in
      0) press x ;;
      1) random_pause 60 && press y ;;
      *) ;;
    esac
    press Enter
    wait_until "the menu" menu_shown
  done
  finish "$end"
}
