#!/usr/bin/env bash
# memotool vmc: device memo headers as JSON, and one-line refusals of damaged files.
set -u
memotool=$1
corpus=${DM_TEST_DATA:-.}/device/memoutil/fuzz/vmc_corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # name, condition result
  if [ "$2" -ne 0 ]; then echo "FAIL: $1"; failures=$((failures + 1)); fi
}
expect_field() { # output, field line
  grep -qxF "  $2" <<<"$1"
}

out=$("$memotool" vmc "$corpus/text_memo.vmc")
check "text memo reads" $?
for field in '"kind": 256,' '"bodyKind": "drawing",' '"guid": "{03020100-0504-0706-0809-0A0B0C0D0E0F}",' \
             '"reserved": "0000000000000000000000000000000000000000",' '"colour": 20145817,' \
             '"created": 45000.25,' '"modified": 45001.5,' '"syncedPartner1": 45000.25,' \
             '"syncedPartner2": 0,' '"flags": 17,' '"extSignature": 83,' '"extSize": 18,' \
             '"alarmTime": 45002.0625,' '"alarmLead": 3,' '"bodyLength": 28'; do
  expect_field "$out" "$field"
  check "text memo field $field" $?
done

out=$("$memotool" vmc "$corpus/empty_body.vmc")
expect_field "$out" '"bodyLength": 0'
check "empty body has length 0" $?

# Signature and both blocks, then straight to the end tag: no body record.
head -c 117 "$corpus/text_memo.vmc" >"$work/nobody.vmc"
printf '\xfe\x00\x00\x00\x00\x00' >>"$work/nobody.vmc"
out=$("$memotool" vmc "$work/nobody.vmc")
expect_field "$out" '"bodyLength": -1'
check "no body record gives -1" $?

head -c 7 "$corpus/text_memo.vmc" >"$work/seven.vmc"
for bad in "$corpus/no_block2.vmc" "$corpus/body_ffffffff.vmc" "$work/seven.vmc" "$work/missing.vmc"; do
  "$memotool" vmc "$bad" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" -eq 1 ]
  check "refuses $(basename "$bad") with one line (rc $rc)" $?
done
grep -q "extension block is missing" < <("$memotool" vmc "$corpus/no_block2.vmc" 2>&1)
check "says why" $?

exit $((failures > 0))
