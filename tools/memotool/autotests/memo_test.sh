#!/usr/bin/env bash
# memotool dump / new / body against new memos and hand-made memo files.
# $1: the memotool executable. Fixtures: memo/fuzz/corpus (DM_TEST_DATA is the source tree).
set -uo pipefail
tool=$1
fixtures=${DM_TEST_DATA:-.}/memo/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/testlib.sh"
# A registry of the test's own: without a sync manager, new memos stay off the handheld.
export VANTREL_REGISTRY=$work/registry

# new: the store's naming and a new memo's defaults
text=$("$tool" new "$work")
ink=$("$tool" new "$work" --ink)
check "new text name" matches "$(basename "$text")" '^DRP[0-9A-F]{1,4}\.DRD$'
check "new ink name" matches "$(basename "$ink")" '^DRD[0-9A-F]{1,4}\.DRD$'
check "no temporary files left" [ -z "$(find "$work" -name '*.TMP')" ]
out=$("$tool" dump "$text")
for want in '"kind": 0,' '"flags": 1,' '"alpha": 128' '"version": "1.1"' '"bodyKind": "text"' '"bodyLength": 0' '"recipients": []'; do
  check "new text memo has $want" has "$out" "$want"
done
check "new memo has no sender" bash -c "! grep -q sender <<<'$out'"
check "new memo has a braced upper-case id" matches "$out" '"id": "\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}\}"'
check "new ink memo" has "$("$tool" dump "$ink")" '"bodyKind": "ink"'
check "new needs a folder that exists" bash -c "! '$tool' new '$work/missing' 2>/dev/null"

# new: with a sync manager installed, marked for the handheld as the desktop program marks its
# new memos (0x100), unless "SyncNewMemo" is off.
mkdir -p "$work/registry" "$work/synced"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE]\n@="/usr/bin/deskmemo-sync"\n' \
  >"$work/registry/HKEY_LOCAL_MACHINE.reg"
check "new memo marked for the handheld" has "$("$tool" dump "$("$tool" new "$work/synced")")" '"flags": 257,'
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vantrel\\deskmemo\\ActiveSync]\n"SyncNewMemo"=dword:00000000\n' \
  >"$work/registry/HKEY_CURRENT_USER.reg"
check "SyncNewMemo off leaves it unmarked" has "$("$tool" dump "$("$tool" new "$work/synced")")" '"flags": 1,'
rm -rf "$work/registry"

# dump: hand-made files
out=$("$tool" dump "$fixtures/version10.DRD")
check "1.0 file: version" has "$out" '"version": "1.0"'
check "1.0 file: locked from the short state record" has "$out" '"locked": 1,'
out=$("$tool" dump "$fixtures/state72.DRD")
check "72-byte state: alpha 5 normalised" has "$out" '"alpha": 128'
check "72-byte state: body after the whole record" has "$out" '"bodyLength": 89'
check "received circular has its sender" has "$out" '"sender": {'
out=$("$tool" dump "$fixtures/received_text.DRD")
for want in '"kind": 1,' '"name": "김철수",' '"name": "이영희"' '"state": 1,' '"partyCount": 1,' '"created": 45000.5,'; do
  check "received memo has $want" has "$out" "$want"
done
out=$("$tool" dump "$fixtures/no_state.DRD")
check "absent state record: defaults, whole body" has "$out" '"bodyLength": 89'
check "ink block length" has "$("$tool" dump "$fixtures/ink.DRD")" '"bodyLength": 40'

# dump: bad files give one line on stderr and exit 1
head -c 60 "$fixtures/own_text.DRD" >"$work/truncated.DRD"
printf 'RIFF0000WAVEfmt definitely not a memo, but long enough to hold a header and then some more bytes to spare.....' >"$work/foreign.DRD"
for bad in truncated.DRD foreign.DRD missing.DRD; do
  err=$("$tool" dump "$work/$bad" 2>&1 >/dev/null)
  status=$?
  check "$bad exits 1" [ "$status" -eq 1 ]
  check "$bad explains in one line" [ "$(wc -l <<<"$err")" -eq 1 ]
done
err=$("$tool" dump "$fixtures/huge_count.DRD" 2>&1 >/dev/null)
check "huge recipient count is a bad file" has "$err" "recipient count 2147483647"

# body: the raw bytes after the records
"$tool" body "$fixtures/own_text.DRD" >"$work/body.rtf"
tail -c 89 "$fixtures/own_text.DRD" >"$work/expected.rtf"
check "text body bytes" cmp -s "$work/body.rtf" "$work/expected.rtf"
"$tool" body "$fixtures/ink.DRD" >"$work/ink.bin"
tail -c 40 "$fixtures/ink.DRD" >"$work/expected.bin"
check "ink block bytes" cmp -s "$work/ink.bin" "$work/expected.bin"
check "body of a bad file fails" bash -c "! '$tool' body '$work/truncated.DRD' 2>/dev/null"

[ "$failures" -eq 0 ] && echo "memo_test: all passed"
exit $((failures > 0))
