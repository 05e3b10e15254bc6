#!/usr/bin/env bash
# Sets up a Debian 12 machine as needed, builds everything and runs every test: the Linux build,
# the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, a short fuzz run,
# then the 32-bit Windows build under Wine. Every stage runs even when an earlier one failed, so
# one red test does not hide the rest; a line per stage closes the output.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${HARDENING_PACKAGES[@]}" \
  "${WIN32_PACKAGES[@]}" || exit 1

jobs=$(nproc)
results=()
failures=0
# stage NAME COMMAND...: runs the command in a shell that stops at its first error.
stage() {
  local name=$1 start=$SECONDS rc
  shift
  echo "==== $name"
  (set -e; "$@")
  rc=$?
  results+=("$(printf '%-10s %s (%d s)' "$name:" "$([ $rc -eq 0 ] && echo passed || echo "FAILED, exit $rc")" $((SECONDS - start)))")
  [ $rc -eq 0 ] || failures=$((failures + 1))
}

linux() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
  cmake --build build -j "$jobs"
  ctest --test-dir build --output-on-failure -j "$jobs"
}
win32() {
  cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
  cmake --build build-win32 -j "$jobs"
  bash tests/win32/with_wine.sh ctest --test-dir build-win32 --output-on-failure
}

stage linux linux
stage sanitized bash tools/sanitize.sh
stage fuzz env FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash fuzz/run_fuzz.sh
stage win32 win32

echo "==== stages"
printf '%s\n' "${results[@]}"
[ "$failures" -eq 0 ]
