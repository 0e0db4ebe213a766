#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# memotool directory against deskmemo-dirserver with the sample organisation, on a loopback
# address of this run's own and a port the server picks.
set -u
memotool=$1
dir=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$dir"' EXIT
source "$(dirname "$0")/testlib.sh"

address="127.$((130 + ($$ >> 8) % 120)).$(($$ & 255)).77"
"$DM_DIRSERVER" --org "$DM_TEST_DATA/tools/dirserver/sample/organisation.json" --listen "$address" --port 0 > "$dir/server.out" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$dir/server.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on [0-9.]*:\([0-9]*\) .*/\1/p' "$dir/server.out")
[ -n "$port" ] || { echo "FAIL the server did not start"; cat "$dir/server.out"; exit 1; }
ask() { "$memotool" directory --server "$address:$port" --no-ping --id u0001 --password pw0001 "$@"; }

out=$(ask logon); rc=$?
check "logon exit" same 0 "$rc"
check "logon session" same 1 "$(grep -c '"session": "{[0-9A-F-]\{36\}}"' <<< "$out")"

out=$("$memotool" directory --server "$address:$port" --no-ping --id u0001 --password wrong logon 2>&1); rc=$?
check "refused exit" same 2 "$rc"
check "refused text" same 1 "$(grep -c '아이디 또는 비밀번호가 맞지 않습니다.' <<< "$out")"

# Search by department: every person of 해외영업팀 in the sample, and nobody else.
out=$(ask search --depart 해외영업팀); rc=$?
check "search exit" same 0 "$rc"
wanted=$(grep -c '"department": "해외영업팀"' "$DM_TEST_DATA/tools/dirserver/sample/organisation.json")
check "search count" same "$wanted" "$(grep -c '"id": ' <<< "$out")"
check "search only them" same "$wanted" "$(grep -c '"department": "해외영업팀"' <<< "$out")"
name=$(sed -n 's/^ *"name": "\(.*\)",$/\1/p' <<< "$out" | head -1)
out=$(ask search --name "$name")
check "search by name" same 1 "$(grep -c "\"name\": \"$name\"" <<< "$out" | awk '{print ($1 >= 1)}')"
out=$(ask search --name 없는이름 2>&1); rc=$?
check "no match exit" same 2 "$rc"
check "no match text" same 1 "$(grep -c '찾기 결과 자료가 없습니다' <<< "$out")"

out=$(ask chart 영업본부)
check "chart parent" same 1 "$(grep -c '"parent": "본사"' <<< "$out")"
check "chart groups" same 3 "$(grep -c '"국내영업1팀"\|"국내영업2팀"\|"해외영업팀"' <<< "$out")"

mkdir "$dir/data"
touch "$dir/data/old.srv"
out=$(ask communities "$dir/data"); rc=$?
check "communities exit" same 0 "$rc"
check "old file gone" same no "$([ -e "$dir/data/old.srv" ] && echo yes || echo no)"
check "korean file name" same yes "$([ -s "$dir/data/해외영업팀.srv" ] && echo yes || echo no)"
check "community count" same 11 "$(ls "$dir/data"/*.srv | wc -l)"

out=$("$memotool" directory --server "$address:1" --no-ping --id u0001 --password pw0001 logon 2>&1); rc=$?
check "no server exit" same 2 "$rc"
check "no server text" same 1 "$(grep -c '서버에 접속할 수 없습니다.' <<< "$out")"

# A server behind an HTTP password (401): without a terminal the ID and password are offered
# once; from a terminal the user is asked.
"$DM_DIRSERVER" --org "$DM_TEST_DATA/tools/dirserver/sample/organisation.json" --listen "$address" --port 0 \
  --http-user web --http-password secret > "$dir/guarded.out" &
guarded_pid=$!
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; kill "$guarded_pid" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do grep -q listening "$dir/guarded.out" && break; sleep 0.1; done
gport=$(sed -n 's/^listening on [0-9.]*:\([0-9]*\) .*/\1/p' "$dir/guarded.out")
out=$("$memotool" directory --server "$address:$gport" --no-ping --id u0001 --password pw0001 logon 2>&1 </dev/null); rc=$?
check "401 without terminal exit" same 2 "$rc"
check "401 without terminal text" same 1 "$(grep -c '서버에 접속할 수 없습니다.' <<< "$out")"
if command -v script >/dev/null; then
  out=$(printf 'web\nsecret\n' | script -qec "'$memotool' directory --server '$address:$gport' --no-ping --id u0001 --password pw0001 logon" /dev/null 2>&1); rc=$?
  check "401 asked on the terminal exit" same 0 "$rc"
  check "401 asked for the user" same 1 "$(grep -c '^user for .*\[u0001\]: password: ' <<< "$out")"
  check "401 then the session" same 1 "$(grep -c '"session": "{' <<< "$out")"
  out=$(printf 'web\nwrong\n' | script -qec "'$memotool' directory --server '$address:$gport' --no-ping --id u0001 --password pw0001 logon" /dev/null 2>&1); rc=$?
  check "401 wrong password exit" same 2 "$rc"
fi

[ "$failures" -eq 0 ] && echo "directory: all passed"
exit "$failures"
