#!/usr/bin/env bash
# Builds and tests the product three times:
# - the plain libraries, memotool and their tests and benchmarks with g++, optimised, without Qt
#   (DM_GUI=OFF), so no plain library can pick up Qt;
# - everything with g++, optimised, so the second compiler and the optimiser's warnings are checked
#   on the whole product (the plain libraries come from the compiler cache of the first build);
# - everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer targets
#   whose seed corpora are replayed as tests.
# Warnings are errors in all three. Arguments go to every ctest run (for example -R memo). The
# package is then made from the clang build and run from a scratch root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
plain=${PLAIN_BUILD_DIR:-build/gcc}
gccfull=${GCC_FULL_BUILD_DIR:-build/gcc-full}
full=${BUILD_DIR:-build/test}

cmake -S . -B "$plain" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DDM_GUI=OFF -DDM_SANITIZE=OFF -DDM_FUZZ=OFF -DDM_WERROR=ON -DDM_BENCH=ON
cmake --build "$plain" -j"$jobs"

cmake -S . -B "$gccfull" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DDM_GUI=ON -DDM_SANITIZE=OFF -DDM_FUZZ=OFF -DDM_WERROR=ON -DDM_BENCH=ON
cmake --build "$gccfull" -j"$jobs"

cmake -S . -B "$full" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDM_SANITIZE=ON -DDM_FUZZ=ON -DDM_WERROR=ON -DDM_BENCH=ON
cmake --build "$full" -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Tests that need a session bus start their own; keep the caller's bus out of their way.
unset DBUS_SESSION_BUS_ADDRESS
status=0
echo "== Tests of the g++ build without the GUI ($plain)"
(cd "$plain" && ctest --output-on-failure -j"$jobs" "$@") || status=1
# The plain libraries' tests come from the same compiler and flags in both g++ builds: the full
# one runs the rest.
plain_tests=$(cd "$plain" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | paste -sd'|')
echo "== Tests of the full g++ build that the build without the GUI lacks ($gccfull)"
(cd "$gccfull" && ctest --output-on-failure -j"$jobs" ${plain_tests:+-E "^($plain_tests)\$"} "$@") || status=1
echo "== Tests of the clang build with sanitizers ($full)"
(cd "$full" && ctest --output-on-failure -j"$jobs" "$@") || status=1
# The install rules and the package: built from the sanitizer build, unpacked and run from a
# scratch root.
echo "== The package of $full"
BUILD_DIR="$full" scripts/package.sh --check || status=1
exit $status
