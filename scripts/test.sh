#!/usr/bin/env bash
# Builds every library, program, test and fuzz target with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), then runs the tests and replays every fuzz seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDM_SANITIZE=ON -DDM_FUZZ=ON -DDM_WERROR=ON -DDM_BENCH=ON
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Tests that need a session bus start their own; keep the caller's bus out of their way.
unset DBUS_SESSION_BUS_ADDRESS
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@")
# The install rules and the package: built from this build, unpacked and run from a scratch root.
BUILD_DIR="$build" scripts/package.sh --check
