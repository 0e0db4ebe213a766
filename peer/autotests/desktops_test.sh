#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two deskmemo programs on two loopback addresses of this test's own and one port: each answers
# the other's memotool status, one of them from absence mode.
set -u
deskmemo=$1
memotool=$2
source "$(dirname "$0")/testlib.sh"
port=$(python3 - "$net" <<'EOF'
import socket, sys
for _ in range(50):
    a = socket.socket(); a.bind((sys.argv[1] + ".2", 0)); port = a.getsockname()[1]
    b = socket.socket()
    try:
        b.bind((sys.argv[1] + ".3", port)); print(port); break
    except OSError:
        pass
    finally:
        a.close(); b.close()
EOF
)

# A desktop of its own: registry (user known, sound events set up, absence as asked), home.
start_desktop() { # start_desktop NAME ADDRESS SLEEP
  mkdir -p "$dir/$1/registry"
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vantrel\\VelPad]\n"Owner"="%s"\n"ID"="%s"\n"Sleep"=dword:%08x\n\n[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\deskmemo]\n@="rur"\n\n[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\deskmemo\\알람\\.current]\n' \
    "$1" "$1" "$3" > "$dir/$1/registry/HKEY_CURRENT_USER.reg"
  env -u DBUS_SESSION_BUS_ADDRESS -u DESKMEMO_HOME QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    VANTREL_REGISTRY="$dir/$1/registry" XDG_CONFIG_HOME="$dir/$1/config" \
    "$deskmemo" --home "$dir/$1/home" --address "$2" /P "$port" > "$dir/$1/log" 2>&1 &
  started $!
}
start_desktop present "$net.2" 0
start_desktop away "$net.3" 1

status() { "$memotool" status --address "$1" --port "$port" "$2" | cut -d' ' -f1-2; }
for _ in $(seq 100); do
  [ "$(status "$net.2" "$net.3")" = "$net.3 absent" ] && [ "$(status "$net.3" "$net.2")" = "$net.2 present" ] && break
  sleep 0.2
done
check "the absent desktop answers the present one" "$net.3 absent" "$(status "$net.2" "$net.3")"
check "the present desktop answers the absent one" "$net.2 present" "$(status "$net.3" "$net.2")"

# A memo offered to the absent desktop is declined with its absence text.
check "absent desktop declines" "$net.3 absent: 저는 현재 부재중입니다." \
  "$("$memotool" send --address "$net.2" --port "$port" --text hi "$net.3")"

kill "${pids[@]}"
wait 2>/dev/null
pids=()
check "a desktop that has ended" "$net.2 not-running" "$(status "$net.3" "$net.2")"

finish
