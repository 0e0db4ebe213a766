#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDM_TESTS=OFF -DDM_BENCH=ON -DDM_GUI=OFF
cmake --build "$build" -j"$(nproc)"
find "$build" -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do
  echo "== $b"; "$b" "$@"
done
