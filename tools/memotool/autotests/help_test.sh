#!/usr/bin/env bash
# memotool --help: every command listed with a description, the descriptions in one column.
set -u
memotool=$1
source "$(dirname "$0")/testlib.sh"
out=$("$memotool" --help)
check "--help succeeds" [ $? -eq 0 ]
lines=$(sed -n '/^commands:/,$p' <<<"$out" | tail -n +2)
commands=$(grep -c '^  [a-z]' <<<"$lines")
check "lists the commands" [ "$commands" -ge 10 ]
check "vmc is listed" has "$lines" "  vmc FILE"
# Where each description starts: after the first run of two or more spaces past the two-space
# indent, or, on a line of its own below a long synopsis, at its first character.
columns=$(awk '/^   / { match($0, /[^ ]/); print RSTART; next }
               { if (match(substr($0, 3), /  +[^ ]/)) print RSTART + RLENGTH + 1 }' <<<"$lines")
check "every command is described ($(wc -l <<<"$columns") of $commands)" [ "$(wc -l <<<"$columns")" -eq "$commands" ]
check "descriptions start in one column (found: $(sort -u <<<"$columns" | tr '\n' ' '))" \
  [ "$(sort -u <<<"$columns" | wc -l)" -eq 1 ]
exit $((failures > 0))
