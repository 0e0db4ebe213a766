#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Three deskmemo programs on loopback addresses of this test's own and one port, on a session bus
# of their own: `deskmemo --broadcast` makes the first send the memo of its broadcast file to the
# other two, which save it as received memos.
set -u
deskmemo=$1
memotool=$2
if [ -z "${DM_BROADCAST_TEST_BUS:-}" ]; then
  DM_BROADCAST_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

# The scratch folder, `started`, `check`, `finish` and this test's loopback addresses ($net.2 ...).
source "$(dirname "$0")/../../../peer/autotests/testlib.sh"
port=$(python3 - "$net" <<'PY'
import socket, sys
for _ in range(50):
    socks = []
    try:
        a = socket.socket(); a.bind((sys.argv[1] + ".2", 0)); socks.append(a); port = a.getsockname()[1]
        for host in (".3", ".4"):
            s = socket.socket(); socks.append(s); s.bind((sys.argv[1] + host, port))
        print(port); break
    except OSError:
        pass
    finally:
        for s in socks: s.close()
PY
)

# A desktop of its own: registry (user known, sounds set up, no ping before sending), home with
# an address book that holds its own entry.
start_desktop() { # start_desktop NAME ADDRESS
  mkdir -p "$dir/$1/registry" "$dir/$1/home/DeskTop"
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vantrel\\VelPad]\n"Owner"="%s"\n"ID"="%s"\n"CheckPing"=dword:00000000\n\n[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\deskmemo]\n@="rur"\n\n[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\deskmemo\\알람\\.current]\n' \
    "$1" "$1" > "$dir/$1/registry/HKEY_CURRENT_USER.reg"
  env -u DESKMEMO_HOME QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    VANTREL_REGISTRY="$dir/$1/registry" XDG_CONFIG_HOME="$dir/$1/config" \
    "$deskmemo" --home "$dir/$1/home" --address "$2" /P "$port" > "$dir/$1/log" 2>&1 &
  started $!
}
start_desktop sender "$net.2"
start_desktop kim "$net.3"
start_desktop lee "$net.4"

printf '[Destination]\r\nCount=2\r\n1=%s\r\n2=%s\r\n[Content]\r\nType=Text\r\nText=Notice\\nmeeting at 3\r\n' \
  "$net.3" "$net.4" > "$dir/sender/home/deskmemoBC.ini"

# The bus name appears once the sender is up; then the request goes through.
for _ in $(seq 100); do
  VANTREL_REGISTRY="$dir/sender/registry" "$deskmemo" --home "$dir/sender/home" --broadcast 2>/dev/null && break
  sleep 0.2
done

received() { ls "$dir/$1/home/DeskTop" | grep -c '^DRP.*\.DRD$'; }
for _ in $(seq 100); do
  [ "$(received kim)" = 1 ] && [ "$(received lee)" = 1 ] && break
  sleep 0.2
done
for who in kim lee; do
  check "$who received one memo" 1 "$(received $who)"
  file=$(ls "$dir/$who/home/DeskTop"/DRP*.DRD 2>/dev/null | head -1)
  [ -n "$file" ] || continue
  check "$who: a received memo" '"kind":1,' "$("$memotool" dump "$file" | grep -m1 '"kind"' | tr -d ' ')"
  check "$who: the text" 1 "$("$memotool" body "$file" | grep -c 'meeting at 3')"
done
# The memo the sender made for it stays there, saved at the end.
VANTREL_REGISTRY="$dir/sender/registry" "$deskmemo" --home "$dir/sender/home" --quit
check "the sender kept one new memo" 1 "$(received sender)"

finish
