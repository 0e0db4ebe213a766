#!/usr/bin/env bash
# Builds the product (release) and starts the desktop program. On a machine without a
# display it runs under a virtual X server with its own session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build/run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDM_TESTS=OFF -DDM_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
program="$build/shell/app/deskmemo"
if [ ! -x "$program" ]; then
  exec "$build/tools/memotool/memotool" --help
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under Xvfb (stop with Ctrl+C)."
  exec xvfb-run -a dbus-run-session -- "$program" "$@"
fi
exec "$program" "$@"
