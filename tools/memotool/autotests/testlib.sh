# Shared helpers for the memotool shell tests (sourced, not run).
failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}
has() { grep -qF -- "$2" <<<"$1"; } # has TEXT NEEDLE
matches() { [[ $1 =~ $2 ]]; }       # matches TEXT REGEX
same() { [ "$1" == "$2" ]; }
