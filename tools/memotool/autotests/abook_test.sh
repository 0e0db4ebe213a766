#!/usr/bin/env bash
# memotool abook: prints every record up to where reading stops, and exits 0 there.
set -euo pipefail
tool=$1
corpus=${DM_TEST_DATA:-.}/directory/addressbook/fuzz/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A book of a group and a person, ended by a kind byte 0.
"$tool" abook "$corpus/book" >"$tmp/book.json" 2>"$tmp/book.err"
grep -q '"kind": 1, "name": "영업부", "description": "2층"' "$tmp/book.json" || fail "group"
grep -q '"kind": 2, "name": "김철수", "id": "kim", "email": "kim@example.com", "address": "10.0.0.7", "groups": \["영업부", "golf"\]' "$tmp/book.json" || fail "person"
grep -q 'kind0' "$tmp/book.err" || fail "stop reason"

# Community file: directory persons with their numbers.
"$tool" abook "$corpus/directory" >"$tmp/dir.json" 2>/dev/null
grep -q '"kind": 3, "id": "lee", "name": "이영희\[과장\](A)", "address": "host.example", "email": "", "absent": 1, "absenceMessage": "외근 중", "absenceType": 0, "lastAccess": "2026-12-01"' "$tmp/dir.json" || fail "directory person"
[ "$(grep -c '"kind"' "$tmp/dir.json")" = 3 ] || fail "directory record count"

# Bad input: a length of 0xFFFFFFFF, a list count of two billion, a cut record. Each prints
# the group before it and exits 0.
for f in huge_length huge_count truncated; do
  "$tool" abook "$corpus/$f" >"$tmp/$f.json" 2>/dev/null || fail "$f exit code"
  [ "$(grep -c '"kind"' "$tmp/$f.json")" = 1 ] || fail "$f records"
done

# An empty file is an empty book; a missing file is an error.
: >"$tmp/empty"
[ "$("$tool" abook "$tmp/empty")" = "[]" ] || fail "empty"
if "$tool" abook "$tmp/missing" 2>/dev/null; then fail "missing file accepted"; fi

if command -v python3 >/dev/null; then
  for f in "$tmp"/*.json; do python3 -m json.tool "$f" >/dev/null || fail "invalid JSON in $f"; done
fi
echo ok
