#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test on
# that build. Installs nothing: run tools/test.sh once first on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DPELLOWIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$(nproc)"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
