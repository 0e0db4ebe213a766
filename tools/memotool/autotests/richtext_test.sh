#!/usr/bin/env bash
# memotool text / export / import on new memos and the rich text fixtures.
# $1: the memotool executable. Fixtures: platform/richtext/testdata (DM_TEST_DATA is the source tree).
set -uo pipefail
tool=$1
fixtures=${DM_TEST_DATA:-.}/platform/richtext/testdata
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/testlib.sh"

memo=$("$tool" new "$work")
check "a new memo has an empty text" same "$("$tool" text "$memo")" ""

# Plain CP949 text in ("한글", an empty line, "b") and out again with CRLF line ends.
printf '\xc7\xd1\xb1\xdb\n\nb' >"$work/in.TXT"
check "import .TXT" "$tool" import "$memo" "$work/in.TXT"
check "text after import" same "$("$tool" text "$memo")" $'한글\n\nb'
check "the body is rich text now" same "$("$tool" body "$memo" | head -c 22)" '{\rtf1\ansi\ansicpg949'
check "export .txt" "$tool" export "$memo" "$work/out.txt"
check "exported text is CP949 with CRLF" same "$(od -An -tx1 "$work/out.txt" | tr -d ' \n')" "c7d1b1db0d0a0d0a62"
check "export .Rtf" "$tool" export "$memo" "$work/out.Rtf"
check "exported RTF is the body" cmp -s "$work/out.Rtf" <("$tool" body "$memo")

# RTF in, by extension (".doc" too); text keeps its paragraphs.
cp "$fixtures/ours_for_lo.rtf" "$work/letter.doc"
check "import .doc as RTF" "$tool" import "$memo" "$work/letter.doc"
check "text of an imported RTF" same "$("$tool" text "$memo" | head -2)" $'한글 메모입니다. 굵게 기울임 밑줄 빨강 크게\n똠방각하 똠 뷁 — café 😀 {중괄호} \\역슬래시'

# A document another program wrote keeps its list labels and nested table cells.
cp "$fixtures/lo_document.rtf" "$work/other.rtf"
check "import another program's RTF" "$tool" import "$memo" "$work/other.rtf"
check "list labels and nested cells kept" same "$("$tool" text "$memo" | sed -n '2p;7p;11p')" $'1.\t첫째 안건\n가.\t가 항목\n안 A\t안 B\t'

# Refusals leave the memo as it was.
before=$("$tool" body "$memo" | md5sum)
printf 'plain words' >"$work/bad.rtf"
check "a .rtf that is not RTF is refused" bash -c "! '$tool' import '$memo' '$work/bad.rtf' 2>/dev/null"
check "missing input is refused" bash -c "! '$tool' import '$memo' '$work/missing.txt' 2>/dev/null"
check "memo unchanged after refusals" same "$("$tool" body "$memo" | md5sum)" "$before"
ink=$("$tool" new "$work" --ink)
check "an ink memo has no text" bash -c "! '$tool' text '$ink' 2>/dev/null"
check "an ink memo takes no import" bash -c "! '$tool' import '$ink' '$work/in.TXT' 2>/dev/null"
check "export needs a folder that exists" bash -c "! '$tool' export '$memo' '$work/no/such.txt' 2>/dev/null"

# Bodies other writers leave: text, or line breaks before the rich text (the body runs to the end
# of the file, so appending to a new memo sets it).
plain=$("$tool" new "$work")
printf '\xc7\xd1\xb1\xdb \xb8\xde\xb8\xf0\r\nline 2' >>"$plain"
check "a plain CP949 body is text" same "$("$tool" text "$plain")" $'한글 메모\nline 2'
check "export .rtf of a plain body" "$tool" export "$plain" "$work/plain.rtf"
check "the export is rich text with the text" same "$("$tool" import "$memo" "$work/plain.rtf" && "$tool" text "$memo")" $'한글 메모\nline 2'
late=$("$tool" new "$work")
printf '\r\n{\\rtf1\\ansi late start}' >>"$late"
check "rich text after a line break" same "$("$tool" text "$late")" "late start"
check "export .rtf starts at the rich text" "$tool" export "$late" "$work/late.rtf"
check "exported from its {\\rtf" same "$(head -c 5 "$work/late.rtf")" '{\rtf'

# Targets that are not regular files are refused with one line; links are written through.
mkfifo "$work/fifo.txt"
err=$(timeout 20 "$tool" export "$memo" "$work/fifo.txt" 2>&1 >/dev/null)
check "export to a FIFO fails" test $? -eq 1
check "with one line naming it" same "$err" "memotool: $work/fifo.txt: is a FIFO, not a regular file"
check "the FIFO is still one" test -p "$work/fifo.txt"
# As root a faulty build would replace the machine's /dev/null, so root uses a node of its own.
device=/dev/null
if [ "$(id -u)" = 0 ] && mknod "$work/null" c 1 3 2>/dev/null; then device="$work/null"; fi
err=$("$tool" export "$memo" "$device" 2>&1 >/dev/null)
check "export to a device fails" same "$err" "memotool: $device: is a device, not a regular file"
check "the device is still one" test -c "$device"
mkdir "$work/real"
ln -s real/target.txt "$work/link.txt"
check "export through a link" "$tool" export "$plain" "$work/link.txt"
check "the link stays a link" test -L "$work/link.txt"
check "its target has the text" same "$(od -An -tx1 "$work/real/target.txt" | tr -d ' \n')" "c7d1b1db20b8deb8f00d0a6c696e652032"
cp "$memo" "$work/real/DRP7.DRD"
ln -s real/DRP7.DRD "$work/DRP8.DRD"
check "import into a linked memo" "$tool" import "$work/DRP8.DRD" "$work/in.TXT"
check "the memo link stays" test -L "$work/DRP8.DRD"
check "the linked memo has the text" same "$("$tool" text "$work/real/DRP7.DRD")" $'한글\n\nb'
check "import from a FIFO fails at once" bash -c "! timeout 20 '$tool' import '$memo' '$work/fifo.txt' 2>/dev/null"
err=$(timeout 20 "$tool" text "$work/fifo.txt" 2>&1)
check "reading a FIFO as a memo fails at once" same "$err" "memotool: $work/fifo.txt: not a regular file"
err=$(timeout 20 "$tool" dump /dev/zero 2>&1)
check "dump /dev/zero is refused" same "$err" "memotool: /dev/zero: not a regular file"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all richtext checks passed"
