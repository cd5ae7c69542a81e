#!/usr/bin/env bash
# Builds the web page into build-web/page: the game compiled to WebAssembly
# by Debian's Emscripten (its graphics driver file built in), beside the
# page's own files. Serve that folder as static files, for example with
#   python3 -m http.server --bind 127.0.0.1 8000 --directory build-web/page
# and open http://127.0.0.1:8000/ in a browser.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh web
# Emscripten's tools run on node and need Debian's JavaScript modules, which
# a node that is not Debian's own does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
      -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-web
