#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need, when
# they are missing: through apt-get as root, or through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config      # the compilers and the build
  ccache                                      # the test command's four builds share compiled files
  libclang-rt-dev                             # the sanitizers of clang (only recommended by it)
  zlib1g-dev                                  # screenshots (PNG)
  libchafa-dev libglib2.0-dev                 # the graphics screen in a terminal
  libasound2-dev                              # the speaker, where a sound card is (headers; loaded at the first tone)
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  tmux                                        # the terminal tests' terminal
  libsdl2-dev                                 # the desktop window and its sound
  xvfb                                        # the window tests' own virtual X server
  xdotool                                     # the window tests' real key presses and mouse clicks
  imagemagick                                 # the window tests' captures of the window (import)
  x11-utils                                   # xdpyinfo, with which the window comparison asks the X server
)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo can install them: ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
