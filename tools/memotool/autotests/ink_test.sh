#!/usr/bin/env bash
# memotool ink / ink-export against the ink fixtures.
# $1: the memotool executable. Fixtures: memo/ink/fuzz/corpus (DM_TEST_DATA is the source tree).
set -uo pipefail
tool=$1
fixtures=${DM_TEST_DATA:-.}/memo/ink/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/testlib.sh"

out=$("$tool" ink "$fixtures/three_export.ink")
check "three points: L = 40" has "$out" '"blockLength": 40,'
check "three points: the stroke" has "$out" '"points": "10,20 11,22 13,25"'
check "three points: width and colour" has "$out" '"width": 2,
      "colour": 255,'
check "empty export" has "$("$tool" ink "$fixtures/empty_export.ink")" '"strokes": []'
check "an ink memo file is read through its records" has "$("$tool" ink "$fixtures/ink_memo.DRD")" '"blockLength": 40,'
check "a damaged block is a bad file" bash -c "! '$tool' ink '$fixtures/negative_count' 2>/dev/null"

# A drawing memo exported gives the same block bytes its memo file holds.
memo=$("$tool" new "$work" --ink)
check "empty ink memo exports" "$tool" ink-export "$memo" "$work/empty.ink"
check "empty export is magic and L = 0" same "$(xxd -p -s 17 "$work/empty.ink")" "00000000"
check "export of the fixture memo" "$tool" ink-export "$fixtures/ink_memo.DRD" "$work/out.ink"
check "exported block equals the memo's body" same "$(tail -c +22 "$work/out.ink" | xxd -p)" \
  "$("$tool" body "$fixtures/ink_memo.DRD" | xxd -p)"
check "a text memo does not export as ink" bash -c "! '$tool' ink-export '$("$tool" new "$work")' '$work/t.ink' 2>/dev/null"

[ "$failures" -eq 0 ] && echo "ink_test: all passed"
exit $((failures > 0))
