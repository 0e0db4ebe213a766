#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# memotool send and status against a receiving desktop written from the wire description alone
# (wirepeer.py). Addresses are loopback addresses of this test's own, from its process id.
set -u
memotool=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testlib.sh"
export VANTREL_REGISTRY=$dir/registry
desk=$net.2
me=$net.3

# Starts a wire peer on $desk with the given options; sets $port and $log.
start_peer() {
  log=$dir/log.$RANDOM
  : > "$log"
  coproc PEER { exec python3 "$here/wirepeer.py" "$desk" 0 --log "$log" "$@"; }
  started "$PEER_PID"
  read -r ready port <&"${PEER[0]}"
  [ "$ready" = READY ] || { echo "FAIL the wire peer did not start"; exit 1; }
}
stop_peer() { kill "$PEER_PID" 2>/dev/null; wait "$PEER_PID" 2>/dev/null; }
field() { python3 -c 'import json,sys; e=[json.loads(l) for l in open(sys.argv[1])]; print(eval(sys.argv[2], {"e": e}))' "$log" "$1"; }

# A memo delivered: the peer sees our own address, our identity and an RTF body with the text.
start_peer
out=$("$memotool" send --address "$me" --port "$port" --name '김철수' --id kim --email k@x.org --text '안녕 hello' "$desk")
check "delivered line" "$desk delivered" "$out"
check "delivered exit" 0 $?
check "memo count" 1 "$(field 'len(e)')"
check "seen from the own address" "$me" "$(field 'e[0]["peer"]')"
check "sender record" "$me kim 김철수 k@x.org" "$(field '" ".join(e[0]["sender"][k] for k in ("address","id","name","email"))')"
check "own memo, no route" "0 0" "$(field 'str(e[0]["kind"]) + " " + str(len(e[0]["recipients"]))')"
check "whole body" True "$(field 'e[0]["total"] == len(e[0]["body"])')"
field 'e[0]["body"]' > "$dir/body0"
check "RTF body with the text" yes "$(grep -q '^{.rtf1' "$dir/body0" && grep -qF hello "$dir/body0" && echo yes)"
check "Hangul as CP949 bytes" yes "$(grep -qF "\\'be\\'c8" "$dir/body0" && echo yes)"
check "fresh id" True "$(field 'int(e[0]["guid"], 16) != 0')"

# A long memo crosses many pieces; a second recipient that is not running is unreachable.
python3 -c 'print("{\\rtf1 " + "x" * 70000 + "}")' > "$dir/long.rtf"
out=$("$memotool" send --address "$me" --port "$port" --rtf "$dir/long.rtf" "$desk" "$net.9")
rc=$?
check "two lines in order" "$desk delivered
$net.9 unreachable" "$out"
check "one failed, exit 1" 1 "$rc"
check "long body whole" "$(cat "$dir/long.rtf")" "$(field 'e[1]["body"]')"

# Status of a running desktop, and of an address where nothing runs.
out=$("$memotool" status --address "$me" --port "$port" "$desk" "$net.9")
check "status lines" "$desk present
$net.9 not-running" "$(sed -E 's/ [^ ]+$//' <<<"$out")"
stop_peer

# Absence, refusal, an old program, a peer that hangs up.
start_peer --absent '부재중입니다'
check "absent" "$desk absent: 부재중입니다" "$("$memotool" send --address "$me" --port "$port" --text hi "$desk")"
check "status absent" "$desk absent" "$("$memotool" status --address "$me" --port "$port" "$desk" | cut -d' ' -f1-2)"
stop_peer
start_peer --refuse
check "refused" "$desk refused" "$("$memotool" send --address "$me" --port "$port" --text hi "$desk")"
stop_peer
start_peer --old
check "old version" "$desk old-version" "$("$memotool" send --address "$me" --port "$port" --text hi "$desk")"
stop_peer
start_peer --hangup-after-offer
check "hung up after the offer" "$desk timeout 1" "$("$memotool" send --address "$me" --port "$port" --text hi "$desk")"
stop_peer

# Usage errors.
"$memotool" send --text hi 2> /dev/null; check "no recipient" 1 $?
"$memotool" send --text a --rtf b x 2> /dev/null; check "text and rtf" 1 $?

finish
