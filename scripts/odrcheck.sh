#!/usr/bin/env bash
# Links the programs with link-time optimisation so that g++ compares every type and inline
# function across all sources: two different types under one name in one namespace (each source
# sees only its own, and objects of one are handed to code compiled for the other) are errors
# here, where a plain build links them silently. Slow (every source is optimised again at the
# link), so it is not part of scripts/test.sh; run it after adding types to a module's headers.
# Arguments name targets to check instead of the default programs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build/odr}
targets=("$@")
((${#targets[@]})) || targets=(deskmemo pocketmemo deskmemo-sync memotool)
lto="-flto=auto -Werror=odr -Werror=lto-type-mismatch"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_AR=/usr/bin/gcc-ar -DCMAKE_RANLIB=/usr/bin/gcc-ranlib \
  -DDM_GUI=ON -DDM_TESTS=OFF -DDM_SANITIZE=OFF -DDM_FUZZ=OFF -DDM_BENCH=OFF -DDM_WERROR=OFF \
  "-DCMAKE_CXX_FLAGS=$lto" "-DCMAKE_EXE_LINKER_FLAGS=$lto" "-DCMAKE_SHARED_LINKER_FLAGS=$lto"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
echo "odrcheck.sh: no type or inline function has two definitions in ${targets[*]}"
