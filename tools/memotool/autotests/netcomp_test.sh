#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# memotool xml, encode, decode, ping and guid. Pings go to loopback only.
set -u
memotool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# xml: the tree as the writer writes it; exit 0, 2 for text outside markup, 1 for no file.
printf '<?xml version="1.0"?>\n<LIST><USER ID='"'"'u1'"'"'><NAME>%%b1%%e8</NAME><C/></user></LIST>junk' > "$dir/reply.xml"
out=$("$memotool" xml "$dir/reply.xml"); rc=$?
expected='<?xml version="1.0"?>
<LIST>
    <USER ID='"'"'u1'"'"' >
        <NAME>
            %b1%e8
        </NAME>
        <C/>
    </USER>
</LIST>'
check "xml output" "$expected" "$out"
check "xml exit" 0 "$rc"
printf 'text first<a/>' > "$dir/text.xml"
"$memotool" xml "$dir/text.xml" > /dev/null; check "xml text first" 2 $?
"$memotool" xml "$dir/missing.xml" 2> /dev/null; check "xml missing file" 1 $?
# A tree 20,000 levels deep prints in proportion to its size, with a note on what changed.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "<a>"; printf "x"; for (i = 0; i < 20000; i++) printf "</a>"; print "" }' > "$dir/deep.xml"
"$memotool" xml "$dir/deep.xml" > "$dir/deep.out" 2> "$dir/deep.err"; check "deep xml exit" 0 $?
check "deep xml note" "memotool: $dir/deep.xml: nested 20001 levels deep; levels below 32 are printed without further indentation" "$(cat "$dir/deep.err")"
check "deep xml lines" 40001 "$(wc -l < "$dir/deep.out")"
check "deep xml indentation stops at 32 levels" 128 "$(awk '{ match($0, /^ */); if (RLENGTH > m) m = RLENGTH } END { print m }' "$dir/deep.out")"
check "shallow levels keep theirs" "        <a>" "$(sed -n 3p "$dir/deep.out")"

# encode / decode: UTF-8 on the command line, CP949 inside.
check "encode" "%b1%e8%20a%2fb&x=1" "$("$memotool" encode '김 a/b&x=1')"
check "decode" "김 a/b" "$("$memotool" decode ' %b1%e8+a%2Fb ')"
check "encode empty" "" "$("$memotool" encode '')"

# guid
guid=$("$memotool" guid)
[[ $guid =~ ^\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}$ ]] || check "guid form" "a GUID" "$guid"
[ "$guid" != "$("$memotool" guid)" ] || check "guids differ" "two GUIDs" "$guid twice"

# ping: an unresolvable name is -1 at once; loopback answers.
out=$("$memotool" ping desk01.invalid); rc=$?
check "ping unresolvable" "-1" "$out"
check "ping unresolvable exit" 2 "$rc"
small_non_negative() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -lt 2000 ]; }
out=$("$memotool" ping 127.0.0.1)
if [ "$(id -u)" = 0 ] || [ "$out" != "-2" ]; then
  small_non_negative "$out" || check "ping loopback" "a small non-negative number" "$out"
else
  echo "note: this user may open no ICMP socket here; loopback ping not checked"
fi
# As an ordinary user in a network namespace that allows ICMP datagram sockets.
if [ "$(id -u)" = 0 ] && command -v unshare > /dev/null && command -v setpriv > /dev/null; then
  out=$(unshare -n sh -c 'echo "0 2147483647" > /proc/sys/net/ipv4/ping_group_range && ip link set lo up &&
        exec setpriv --reuid=65534 --regid=65534 --clear-groups "$0" ping 127.0.0.1' "$memotool" 2> "$dir/err")
  if [ -s "$dir/err" ] && [ -z "$out" ]; then
    echo "note: no private network namespace here: $(cat "$dir/err")"
  else
    small_non_negative "$out" || check "ping loopback as an ordinary user" "a small non-negative number" "$out"
  fi
fi

[ "$failures" = 0 ]
