#!/usr/bin/env bash
# Builds every benchmark in release mode, the Qt ones included, and runs them all. Arguments go
# to each benchmark (for example --benchmark_filter=Rtf).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDM_TESTS=OFF -DDM_FUZZ=OFF -DDM_SANITIZE=OFF \
  -DDM_BENCH=ON -DDM_GUI=ON
# Only the benchmarks and what they link, not the programs.
mapfile -t benches < <(cmake --build "$build" --target help | sed -n 's/^\(bench_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
if ((${#benches[@]} == 0)); then
  echo "bench.sh: no benchmark targets found" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "${benches[@]}"
# Benchmarks that lay out text start a Qt application; they need no display.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for bench in "${benches[@]}"; do
  exe=$(find "$build" -type f -name "$bench" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "bench.sh: $bench was not built" >&2
    exit 1
  fi
  echo "== $bench"
  "$exe" "$@"
done
