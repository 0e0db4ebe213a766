#!/usr/bin/env bash
# memotool filter: the brightness/contrast plug-in through the filter host, end to end.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/Filter"
cp "$DM_BRIGHTFILTER" "$dir/Filter/brightfilter.flt"

# bmp FILE WIDTH HEIGHT BITS VALUE: a uniform picture, rows padded to 4 bytes.
bmp() {
  python3 - "$@" <<'PY'
import struct, sys
path, w, h, bits, value = sys.argv[1], *map(int, sys.argv[2:])
pitch = (w * bits + 31) // 32 * 4
pixels = bytes([value]) * (pitch * h)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(pixels), 0, 0, 0, 0)
open(path, 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) + info + pixels)
PY
}
# bytes FILE: the distinct pixel byte values (padding left out), as "a b c".
values() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
off, w, h, bits = struct.unpack_from('<I', d, 10)[0], *struct.unpack_from('<iiHH', d, 18)[:2], struct.unpack_from('<H', d, 28)[0]
pitch = (w * bits + 31) // 32 * 4
print(' '.join(str(v) for v in sorted({b for r in range(h) for b in d[off + r * pitch: off + r * pitch + w * bits // 8]})))
PY
}
fail() { echo "FAIL: $*" >&2; exit 1; }

bmp "$dir/grey.bmp" 31 7 24 100
"$tool" filter --folder "$dir/Filter" BrCo "$dir/grey.bmp" "$dir/out.bmp" 20 50
[[ $(values "$dir/out.bmp") == 120 ]] || fail "grey 100 with 20/50: $(values "$dir/out.bmp")"
cmp -s <(head -c 54 "$dir/grey.bmp") <(head -c 54 "$dir/out.bmp") || fail "headers differ"

# No parameters: the plug-in's own 10/10.
"$tool" filter --folder "$dir/Filter" BrCo "$dir/grey.bmp" "$dir/default.bmp"
[[ $(values "$dir/default.bmp") == 110 ]] || fail "defaults: $(values "$dir/default.bmp")"

# The app home's Filter folder is the default.
DESKMEMO_HOME=$dir "$tool" filter BrCo "$dir/grey.bmp" "$dir/home.bmp" -100 0
[[ $(values "$dir/home.bmp") == 0 ]] || fail "from the app home: $(values "$dir/home.bmp")"

# Refusals: each exits 1 with a message and writes nothing.
bmp "$dir/wide.bmp" 4 4 32 100
printf 'BM\x10' >"$dir/cut.bmp"
refused() { # refused MESSAGE-PART ARGS...
  local want=$1
  shift
  if "$tool" filter "$@" 2>"$dir/err"; then fail "accepted: $*"; fi
  grep -q -- "$want" "$dir/err" || fail "$*: $(cat "$dir/err")"
}
refused "24-bit" --folder "$dir/Filter" BrCo "$dir/wide.bmp" "$dir/x.bmp" 20 50
refused "cut short" --folder "$dir/Filter" BrCo "$dir/cut.bmp" "$dir/x.bmp"
refused "there: BrCo" --folder "$dir/Filter" Nope "$dir/grey.bmp" "$dir/x.bmp"
refused "no plug-ins" --folder "$dir" BrCo "$dir/grey.bmp" "$dir/x.bmp"
refused "integer" --folder "$dir/Filter" BrCo "$dir/grey.bmp" "$dir/x.bmp" 20 5x
refused "usage" BrCo "$dir/grey.bmp"
[[ ! -e $dir/x.bmp ]] || fail "a refusal wrote its output"
echo ok
