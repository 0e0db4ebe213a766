#!/usr/bin/env bash
# memotool abook: prints every record up to where reading stops, and exits 0 there.
set -euo pipefail
tool=$1
corpus=${DM_TEST_DATA:-.}/directory/addressbook/fuzz/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# check FILE PYTHON-EXPRESSION: the expression over the parsed array `r` must be true.
check() {
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' "$1" "$2" ||
    fail "$1: $2"
}

# A book of a group and a person, ended by a kind byte 0.
"$tool" abook "$corpus/book" >"$tmp/book.json" 2>"$tmp/book.err"
check "$tmp/book.json" 'r == [{"kind": 1, "name": "영업부", "description": "2층"},
  {"kind": 2, "name": "김철수", "id": "kim", "email": "kim@example.com", "address": "10.0.0.7", "groups": ["영업부", "golf"]}]'
grep -q 'kind0' "$tmp/book.err" || fail "stop reason"

# Community file: directory persons with their numbers, between the other kinds.
"$tool" abook "$corpus/directory" >"$tmp/dir.json" 2>/dev/null
check "$tmp/dir.json" '[x["kind"] for x in r] == [1, 3, 2]'
check "$tmp/dir.json" 'r[1] == {"kind": 3, "id": "lee", "name": "이영희[과장](A)", "address": "host.example", "email": "",
  "absent": 1, "absenceMessage": "외근 중", "absenceType": 0, "lastAccess": "2026-12-01"}'

# Bad input: a length of 0xFFFFFFFF, a list count of two billion, a cut record. Each prints
# the group before it and exits 0.
for f in huge_length huge_count truncated; do
  "$tool" abook "$corpus/$f" >"$tmp/$f.json" 2>/dev/null || fail "$f exit code"
  check "$tmp/$f.json" '[x["kind"] for x in r] == [1]'
done

# An empty file is an empty book; a missing file is an error.
: >"$tmp/empty"
"$tool" abook "$tmp/empty" >"$tmp/empty.json"
check "$tmp/empty.json" 'r == []'
if "$tool" abook "$tmp/missing" 2>/dev/null; then fail "missing file accepted"; fi
echo ok
