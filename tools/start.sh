#!/usr/bin/env bash
# Sets up a Debian 12 machine as needed, builds Pellowin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
need_packages "${CORE_PACKAGES[@]}"

build=build-run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
echo "Built the core and its tests. No window backend is built yet, so there is no window to open."
