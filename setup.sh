#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need, when
# they are missing: through apt-get as root, or through sudo.
#   ./setup.sh [web] [package] [tests] [bench]
# web: also Emscripten, for the web page; package: what dist/package.sh
# needs; tests (the test command): also the web page's test browser, and
# its npm packages in tests/web, and the package's checkers; bench (the
# benchmark report): also what measures the window, and the four-in-a-row
# games Debian ships, set beside ours (about 240 MB, most of it KDE's).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ clang pkg-config      # the compilers and the build
  ccache                                      # the test command's four builds share compiled files
  libclang-rt-dev                             # the sanitizers of clang (only recommended by it)
  zlib1g-dev                                  # screenshots (PNG)
  libasound2-dev                              # the speaker, where a sound card is (headers; loaded at the first tone)
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  tmux                                        # the terminal tests' terminal
  libsdl2-dev                                 # the desktop window and its sound
  xvfb                                        # the window tests' own virtual X server
  xdotool                                     # the window tests' real key presses and mouse clicks
  imagemagick                                 # the window tests' captures of the window (import)
  x11-utils                                   # xdpyinfo, with which the window comparison asks the X server
)
for part in "$@"; do
  case $part in
    web) packages+=(emscripten) ;;                  # the web page: the game in WebAssembly
    package) packages+=(dpkg-dev) ;;                # dpkg-shlibdeps: the package's dependencies from what the program links
    tests) packages+=(emscripten chromium nodejs)   # the web page and the browser its test drives (playwright-core)
           packages+=(dpkg-dev lintian desktop-file-utils appstream)  # the package built and checked as Debian checks it
           command -v npm >/dev/null 2>&1 || packages+=(npm) ;;
    bench) packages+=(libx11-dev libxdamage-dev libxtst-dev gcc  # the window's key-to-frame and start timers
                      dbus-daemon procps                          # the comparison's session bus and process tree
                      four-in-a-row xvier explosive-c4 kfourinline) ;;  # the games set beside ours
    *) echo "setup: unknown part '$part' (web, package, tests, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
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
fi

# The web page's test: playwright-core as tests/web's lock file names it,
# installed again only when the lock file changed (npm's own copy of it in
# node_modules is then older).
if [[ " $* " == *" tests "* ]]; then
  if [ ! -f tests/web/node_modules/.package-lock.json ] ||
     [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
    echo "setup: installing the web test's npm packages in tests/web"
    (cd tests/web && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
  fi
fi
