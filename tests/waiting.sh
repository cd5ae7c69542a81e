# shellcheck shell=bash
# What the end-to-end tests share, sourced by them: a wait on the program's
# own state, never on the clock. The test defines fail (ends the test with
# a message) and seen (what the program shows now, for that message).

# How long a wait may take: enough for a machine ten times slower than a
# loaded one. Each wait ends as soon as its state is there.
patience=90

# Waits until the command $2... succeeds; $1 says what for.
wait_until() {
  local what=$1 deadline=$((SECONDS + patience))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "waited $patience s for $what$(seen)"
    sleep 0.03
  done
}
