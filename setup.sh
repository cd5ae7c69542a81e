#!/usr/bin/env bash
# Installs the Debian packages a command needs, when they are missing:
# through apt-get as root, or through sudo.
#   ./setup.sh [--list | --dry-run] [web] [package] [tests] [bench]
# Alone (./play.sh): what building and playing need. web (./web.sh): also
# Emscripten. package (dist/package.sh): also what builds the Debian package.
# tests (./test.sh): also the test tools, the compilers' sanitizers,
# Emscripten, the browser the web page's test drives, and that test's npm
# packages in tests/web, and what builds and checks the package; and the
# Swedish and English locales the tests play in (made with localedef). bench
# (bench/report.sh): also what measures the window, and the four-in-a-row
# games Debian ships, set beside ours. The README tells how much each set
# downloads; before it installs, this says how much, as apt-get counts it
# for this machine. apt-get's own output goes to a log, shown only when it
# fails.
# --list prints the packages of the parts asked for, one a line; --dry-run
# prints those missing here and installs nothing.
set -euo pipefail
case $0 in */*) cd "${0%/*}" ;; esac  # this folder, without a process for dirname

usage() { sed -n '4p' "$0" | sed 's/^#   /usage: /'; }
mode=install
case ${1:-} in
  --list) mode=list; shift ;;
  --dry-run) mode=dry-run; shift ;;
  -h|--help) usage; sed -n '5,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac

packages=(
  g++ cmake ninja-build pkg-config  # the compiler and the build
  zlib1g-dev                        # screenshots (PNG)
  libsdl2-dev                       # the desktop window and its sound
  libasound2-dev                    # the speaker, where a sound card is (headers; loaded at the first tone)
  gettext                           # the catalogues of our words, built by msgfmt
)
web=(emscripten terser)  # the web page: the game in WebAssembly, its script minified
package=(
  dpkg-dev  # Debian's build flags, and dpkg-shlibdeps: the package's dependencies from what the program links
  file      # what CPack's package builder asks of each file before dpkg-shlibdeps reads it
)
tests=(
  clang libclang-rt-dev                       # clang++'s build, with its sanitizers (only recommended by clang)
  ccache                                      # the test command's four builds share compiled files
  make                                        # the headless stage's build, by CMake's default generator
  libgtest-dev libgmock-dev libbenchmark-dev  # tests, and the benchmarks the test build builds
  tmux                                        # the terminal tests' terminal
  libvterm-dev                                # the terminal emulator the renderer's tests and benchmark read frames with
  xterm                                       # the sixel terminal of the terminal tests (under Xvfb)
  xvfb                                        # the window and xterm tests' own virtual X server
  xdotool                                     # the window and xterm tests' real key presses and mouse clicks
  openbox                                     # a window manager, for the window's full screen with one and without
  imagemagick                                 # their captures of the window (import)
  x11-utils                                   # xdpyinfo, with which the window comparison asks the X server
  "${web[@]}" chromium nodejs                 # the web page and the browser its test drives (playwright-core)
  "${package[@]}" lintian desktop-file-utils appstream  # the package built and checked as Debian checks it
  debootstrap                                 # and built, installed and played on a fresh Debian 12 root
  locales                                     # the Swedish and English locales the words' tests play in
)
# The locales the tests play in, made where they are missing (a fresh
# Debian has C.UTF-8 alone).
test_locales=(sv_SE en_US)
bench=(
  libx11-dev libxdamage-dev libxtst-dev gcc  # the window's key-to-frame and start timers
  dbus-daemon procps                         # the comparison's session bus and process tree
  four-in-a-row xvier explosive-c4 kfourinline  # the games set beside ours
)
with_tests=no
for part in "$@"; do
  case $part in
    web) packages+=("${web[@]}") ;;
    package) packages+=("${package[@]}") ;;
    tests) packages+=("${tests[@]}")
           with_tests=yes
           # npm from Debian, unless one of its own is there already.
           if [ "$mode" = list ] || ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi ;;
    bench) packages+=("${bench[@]}") ;;
    *) echo "setup: unknown part '$part'" >&2; usage >&2; exit 2 ;;
  esac
done
# Each once, in order.
declare -A seen=()
wanted=()
for p in "${packages[@]}"; do
  if [ -z "${seen[$p]:-}" ]; then seen[$p]=1; wanted+=("$p"); fi
done

if [ "$mode" = list ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

# One look at dpkg's records for the whole list.
declare -A installed=()
while read -r name state; do
  [ "$state" = "install ok installed" ] && installed[${name%%:*}]=1
done <<<"$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)"
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ "$mode" = dry-run ]; then
  if [ ${#missing[@]} -gt 0 ]; then echo "setup: would install ${missing[*]}"; else echo "setup: nothing to install"; fi
  exit 0
fi
# apt-get's output, and the npm packages' below, go to a log; on a failure,
# that step's output in full and one line that names the step.
log=
logged() { # WHAT COMMAND...: runs COMMAND with its output in the log
  local what=$1 before
  shift
  [ -n "$log" ] || log=$(mktemp "${TMPDIR:-/tmp}/morvikanta-setup.XXXXXX")
  before=$(wc -l <"$log")
  echo "\$ $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    tail -n +$((before + 1)) "$log" >&2
    echo "setup: $what failed (the log above is in $log)" >&2
    exit 1
  fi
}
# What follows as root: itself, or through sudo; WHAT needs it.
root_or_sudo() { # WHAT
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: $1, and neither root nor sudo can do it" >&2
    exit 1
  fi
}
if [ ${#missing[@]} -gt 0 ]; then
  root_or_sudo "these packages are missing: ${missing[*]}"
  apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get)
  logged "apt-get update" "${apt[@]}" -q update
  # How much that is, as apt-get counts it before fetching anything: the
  # packages with all they depend on, their download, and the room they take.
  plan=$("${apt[@]}" install --assume-no --no-install-recommends "${missing[@]}" 2>&1 || true)
  count=$(sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' <<<"$plan")
  fetch=$(sed -n 's/^Need to get \(.*\) of archives\.$/\1/p' <<<"$plan")
  room=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\.$/\1/p' <<<"$plan")
  if [ -z "$count" ]; then
    echo "$plan" >&2
    echo "setup: apt-get cannot install ${missing[*]} (its answer is above)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]} and what they need: $count packages, ${fetch:-0 B} to fetch," \
       "${room:-no more room} once installed"
  echo "setup: fetching ..."
  logged "fetching the packages" "${apt[@]}" install -y -q --download-only --no-install-recommends "${missing[@]}"
  echo "setup: installing ..."
  logged "installing the packages" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests' locales, each made once (localedef, from the locales package's
# sources), where the system does not have it yet.
if [ $with_tests = yes ]; then
  made=$(locale -a 2>/dev/null || true)
  for name in "${test_locales[@]}"; do
    if ! grep -qix "$name.utf-\?8" <<<"$made"; then
      root_or_sudo "the tests need the locale $name.UTF-8"
      echo "setup: making the locale $name.UTF-8 for the tests"
      logged "making the locale $name.UTF-8" "${as_root[@]}" localedef -i "$name" -c -f UTF-8 -A /usr/share/locale/locale.alias \
             "$name.UTF-8"
    fi
  done
fi

# The web page's test: playwright-core as tests/web's lock file names it,
# installed again only when the lock file changed (npm's own copy of it in
# node_modules is then older).
if [ $with_tests = yes ]; then
  if [ ! -f tests/web/node_modules/.package-lock.json ] ||
     [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
    echo "setup: installing the web test's npm packages in tests/web"
    logged "npm ci in tests/web" npm --prefix tests/web ci --no-audit --no-fund --ignore-scripts
  fi
fi
# A set-up that went well leaves no log behind.
if [ -n "$log" ]; then rm -f "$log"; fi
