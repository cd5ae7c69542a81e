#!/usr/bin/env bash
# Each command installs what it uses: ./play.sh, ./web.sh and ./setup.sh run
# from a copy of this folder's scripts, on a machine that dpkg-query, apt-get
# and the build tools only pretend to be (stand-ins on PATH that note how
# they were called). For each: what apt-get was asked to install, and that
# dpkg-query was asked once for the whole list.
#   setup_test.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/project" "$work/bin"
cp "$source"/{setup.sh,play.sh,web.sh} "$work/project/"
# dpkg-query answers for the packages in $work/installed; apt-get, cmake
# and ninja note their arguments, and the build fails, so that nothing is
# built or started.
cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
echo dpkg-query >>"$work/calls"
for p in "\$@"; do grep -qx -- "\$p" "$work/installed" && echo "\$p install ok installed"; done
exit 0
EOF
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "apt-get \$*" >>"$work/calls"
EOF
for tool in cmake ninja; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

play="g++ cmake ninja-build pkg-config zlib1g-dev libsdl2-dev libasound2-dev"
test_tools="clang libclang-rt-dev ccache libgtest-dev libgmock-dev libbenchmark-dev tmux xterm xvfb xdotool imagemagick x11-utils emscripten chromium"
peers="four-in-a-row xvier explosive-c4 kfourinline"

# COMMAND | INSTALLED BEFORE | INSTALLED BY IT (each of them, in any order; "-": no apt-get) | NONE OF THESE
cases=(
  "play.sh --version||$play|$test_tools $peers"
  "play.sh|$play|-|"
  "web.sh||$play emscripten|clang ccache libgtest-dev tmux xvfb chromium $peers"
  "setup.sh tests|$play|$test_tools|$play $peers"
  "setup.sh tests bench|$play $test_tools|$peers libxdamage-dev libxtst-dev|$play $test_tools"
)
for c in "${cases[@]}"; do
  IFS='|' read -r command before want none <<<"$c"
  tr ' ' '\n' <<<"$before" >"$work/installed"
  : >"$work/calls"
  # shellcheck disable=SC2086  # the command's words
  (cd "$work/project" && PATH="$work/bin:$PATH" ./$command) >"$work/out" 2>&1 || true
  queries=$(grep -c '^dpkg-query$' "$work/calls" || true)
  [ "$queries" = 1 ] || fail "$command: dpkg-query was asked $queries times, not once: $(cat "$work/calls")"
  installs=$(sed -n 's/^apt-get install .* --no-install-recommends //p' "$work/calls")
  if [ "$want" = - ]; then
    ! grep -q '^apt-get' "$work/calls" || fail "$command installed, with everything there: $(cat "$work/calls")"
    continue
  fi
  for p in $want; do
    [[ " $installs " == *" $p "* ]] || fail "$command did not install $p (it installed: $installs)"
  done
  for p in $none; do
    [[ " $installs " != *" $p "* ]] || fail "$command installed $p (it installed: $installs)"
  done
done

# --dry-run installs nothing and names what is missing.
tr ' ' '\n' <<<"$play" >"$work/installed"
: >"$work/calls"
out=$(cd "$work/project" && PATH="$work/bin:$PATH" ./setup.sh --dry-run web)
[ "$out" = "setup: would install emscripten" ] || fail "--dry-run web said: $out"
! grep -q '^apt-get' "$work/calls" || fail "--dry-run called apt-get"
echo "ok: ${#cases[@]} commands installed what they use, each after one look at the installed packages"
