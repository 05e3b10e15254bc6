#!/usr/bin/env bash
# Sets up a Debian 12 machine as needed, builds everything and runs every test: the Linux build,
# the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, a short fuzz run,
# then the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${HARDENING_PACKAGES[@]}" \
  "${WIN32_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

bash tools/sanitize.sh
FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash fuzz/run_fuzz.sh

cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build-win32 -j "$jobs"
bash tests/win32/with_wine.sh ctest --test-dir build-win32 --output-on-failure
