#!/usr/bin/env bash
# Sets up a Debian 12 machine as needed, builds Pellowin and starts it on the desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}"

build=build-run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLOWIN_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target pellowin
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $build/pellowin. It needs a desktop session to open its window (no DISPLAY is set)."
  exit 1
fi
exec "$build/pellowin"
