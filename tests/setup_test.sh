#!/usr/bin/env bash
# Each command installs what it uses: ./play.sh, ./web.sh and ./setup.sh run
# from a copy of this folder's scripts, on a machine that dpkg-query, apt-get
# and the build tools only pretend to be (stand-ins on PATH that note how
# they were called). For each: what apt-get was asked to install, that
# dpkg-query was asked once for the whole list, that the first line says how
# much apt-get will fetch and install, and that apt-get's own chatter stays
# in the log unless it fails. And ./play.sh never starts an old program: not
# when its build fails, nor when its build log cannot be written.
#   setup_test.sh SOURCE_FOLDER
set -euo pipefail
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
source=$1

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
# apt-get: chatter on standard error, as Debian's does; what it would do
# when asked (--assume-no); a failed install where $work/apt-fails is.
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "apt-get \$*" >>"$work/calls"
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
case " \$* " in
  *" --assume-no "*) printf '%s\n' "0 upgraded, 9 newly installed, 0 to remove and 0 not upgraded." \\
                            "Need to get 12.3 MB of archives." \\
                            "After this operation, 45.6 MB of additional disk space will be used." "Abort."
                     exit 1 ;;
  *" install -y -q --no-install-recommends "*) if [ -e "$work/apt-fails" ]; then echo "E: dpkg failed" >&2; exit 100; fi ;;
esac
EOF
for tool in cmake ninja; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
done
# The locales of a fresh Debian (C.UTF-8 alone), and localedef noting what
# it is asked to make.
printf '#!/usr/bin/env bash\nprintf "C\\nC.utf8\\nPOSIX\\n"\n' >"$work/bin/locale"
printf '#!/usr/bin/env bash\necho "localedef $*" >>"%s/calls"\n' "$work" >"$work/bin/localedef"
printf '#!/usr/bin/env bash\necho "npm $*" >>"%s/calls"\n' "$work" >"$work/bin/npm"
# An old program in build/, which ./play.sh must not start after a failure.
mkdir "$work/project/build"
printf '#!/usr/bin/env bash\necho "started $*" >>"%s/calls"\n' "$work" >"$work/project/build/morvikanta"
chmod +x "$work/project/build/morvikanta"
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

play="g++ cmake ninja-build pkg-config zlib1g-dev libsdl2-dev libasound2-dev gettext"
test_tools="clang libclang-rt-dev ccache libgtest-dev libgmock-dev libbenchmark-dev tmux xterm xvfb xdotool imagemagick x11-utils emscripten terser chromium"
peers="four-in-a-row xvier explosive-c4 kfourinline"

# COMMAND | INSTALLED BEFORE | INSTALLED BY IT (each of them, in any order; "-": no apt-get) | NONE OF THESE
cases=(
  "play.sh --version||$play|$test_tools $peers"
  "play.sh|$play|-|"
  "web.sh||$play emscripten terser|clang ccache libgtest-dev tmux xvfb chromium $peers"
  "setup.sh tests|$play|$test_tools|$play $peers"
  "setup.sh tests bench|$play $test_tools|$peers libxdamage-dev libxtst-dev|$play $test_tools"
  "setup.sh package|$play|dpkg-dev file|$play clang $peers"
)
for c in "${cases[@]}"; do
  IFS='|' read -r command before want none <<<"$c"
  tr ' ' '\n' <<<"$before" >"$work/installed"
  : >"$work/calls"
  # shellcheck disable=SC2086  # the command's words
  (cd "$work/project" && PATH="$work/bin:$PATH" ./$command) >"$work/out" 2>&1 || true
  queries=$(grep -c '^dpkg-query$' "$work/calls" || true)
  [ "$queries" = 1 ] || fail "$command: dpkg-query was asked $queries times, not once: $(cat "$work/calls")"
  installs=$(sed -n 's/^apt-get install -y -q --no-install-recommends //p' "$work/calls")
  if [ "$want" = - ]; then
    ! grep -q '^apt-get' "$work/calls" || fail "$command installed, with everything there: $(cat "$work/calls")"
    continue
  fi
  [[ $(head -1 "$work/out") == "setup: installing "*" and what they need: 9 packages, 12.3 MB to fetch, 45.6 MB once installed" ]] ||
    fail "$command did not first say how much it installs: $(cat "$work/out")"
  ! grep -q debconf "$work/out" || fail "$command let apt-get's chatter through: $(cat "$work/out")"
  for p in $want; do
    [[ " $installs " == *" $p "* ]] || fail "$command did not install $p (it installed: $installs)"
  done
  for p in $none; do
    [[ " $installs " != *" $p "* ]] || fail "$command installed $p (it installed: $installs)"
  done
done

# The tests' own locales, made where they are missing, and only for the tests.
for command in "setup.sh tests" "setup.sh"; do
  tr ' ' '\n' <<<"$play $test_tools locales" >"$work/installed"
  : >"$work/calls"
  # shellcheck disable=SC2086  # the command's words
  (cd "$work/project" && PATH="$work/bin:$PATH" ./$command) >"$work/out" 2>&1 || true
  made=$(sed -n 's/^localedef .* \([a-zA-Z_]*\.UTF-8\)$/\1/p' "$work/calls" | tr '\n' ' ')
  want=
  if [[ $command == *tests ]]; then want="sv_SE.UTF-8 en_US.UTF-8 "; fi
  [[ $made == "$want" ]] || fail "$command made the locales '$made', not '$want': $(cat "$work/calls")"
done

# --dry-run installs nothing and names what is missing.
tr ' ' '\n' <<<"$play" >"$work/installed"
: >"$work/calls"
out=$(cd "$work/project" && PATH="$work/bin:$PATH" ./setup.sh --dry-run web)
[ "$out" = "setup: would install emscripten terser" ] || fail "--dry-run web said: $out"
! grep -q '^apt-get' "$work/calls" || fail "--dry-run called apt-get"

# A failed install: apt-get's whole log, then one line that says so.
tr ' ' '\n' <<<"$play" >"$work/installed"
touch "$work/apt-fails"
status=0
(cd "$work/project" && PATH="$work/bin:$PATH" ./setup.sh web) >"$work/out" 2>&1 || status=$?
rm "$work/apt-fails"
[[ $status == 1 ]] || fail "a failed install ended with status $status"
grep -q '^E: dpkg failed$' "$work/out" || fail "a failed install did not show apt-get's log: $(cat "$work/out")"
[[ $(tail -1 "$work/out") == "setup: installing the packages failed (the log above is in "*")" ]] ||
  fail "a failed install ended with: $(tail -1 "$work/out")"

# Every part is named in the usage and listed.
usage=$(cd "$work/project" && ./setup.sh --help)
for part in web package tests bench; do
  [[ $usage == *"[$part]"* ]] || fail "the usage does not name $part: $usage"
  [ -n "$(cd "$work/project" && ./setup.sh --list "$part")" ] || fail "--list $part lists nothing"
done
(cd "$work/project" && ./setup.sh --list package) | grep -qx file || fail "the package part does not install file"

# ./play.sh with everything installed, where the build cannot be written
# (build/ another account's; here its log a folder, which no account can
# write to) or the build fails: one line last, a failure, no old program.
tr ' ' '\n' <<<"$play" >"$work/installed"
for broken in log build; do
  rm -rf "$work/project/build/build.log"
  [ $broken = build ] || mkdir "$work/project/build/build.log"
  : >"$work/calls"
  status=0
  (cd "$work/project" && PATH="$work/bin:$PATH" ./play.sh) >"$work/out" 2>&1 || status=$?
  rm -rf "$work/project/build/build.log"
  ! grep -q '^started' "$work/calls" || fail "with a broken $broken, ./play.sh started the old program (status $status)"
  [[ $status == 1 ]] || fail "with a broken $broken, ./play.sh ended with status $status"
  case $broken in
    log) want="play: cannot write in build/ (made by another account, as by sudo ./play.sh?)*" ;;
    build) want="play: the build failed (the log above is in build/build.log)" ;;
  esac
  # shellcheck disable=SC2053  # a pattern
  [[ $(tail -1 "$work/out") == $want ]] || fail "with a broken $broken, ./play.sh ended with: $(tail -1 "$work/out")"
done
echo "ok: ${#cases[@]} commands installed what they use, each after one look at the installed packages;" \
     "failures end in one line"
