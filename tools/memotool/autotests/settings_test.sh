#!/usr/bin/env bash
# memotool settings: validated values from a hand-written hive, and the password key.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vantrel\\VelPad]\n"Owner"="김철수"\n"ChatID"="kim;lee"\n"Transparency"=dword:00000003\n"DateFormat"=dword:00000010\n' \
  > "$dir/HKEY_CURRENT_USER.reg"
out=$("$tool" settings show "$dir")
for expected in 'Owner=김철수' 'ChatID=kim' 'Transparency=10' 'DateFormat=0' 'UserPortNum=9710' 'Font\CharSet=129'; do
  grep -qxF "$expected" <<<"$out" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
key=$("$tool" settings passkey kim secret)
[[ ${#key} -eq 78 ]] || { echo "passkey length ${#key}"; exit 1; }
[[ -z $(printf '%s' "$key" | LC_ALL=C tr -d '\060-\077\160-\177') ]] || { echo "passkey out of range: $key"; exit 1; }
[[ $("$tool" settings passkey kim secret) == "$key" ]] || { echo "passkey not stable"; exit 1; }
if "$tool" settings bogus 2>/dev/null; then echo "bad usage accepted"; exit 1; fi
echo ok
