# SPDX-License-Identifier: MIT
# Shared by the peer shell tests (sourced): a scratch folder removed at the end with every
# process started through `started`, a check that counts failures, and loopback addresses of
# this test's own ($net.2, $net.3 …), derived from its process id.
dir=$(mktemp -d)
pids=()
started() { pids+=("$1"); } # started PID: ended with the test
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
finish() {
  [ "$failures" -eq 0 ] && echo "all passed"
  exit "$failures"
}
net="127.$((130 + ($$ >> 8) % 120)).$(($$ & 255))"
