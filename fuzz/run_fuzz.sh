#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, FUZZ_SECONDS each
# (30 unless set). Exits non-zero when any target crashes or breaks a rule; the input that did it
# is kept in build-fuzz/artifacts/. Installs nothing (needs clang, libclang-rt, sox and lame).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz
cmake --build build-fuzz -j "$(nproc)"

work=$(mktemp -d /tmp/pellowin-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
bash fuzz/make_corpus.sh "$work/player-seeds"
mkdir -p "$work/schedule" "$work/player" build-fuzz/artifacts

failed=()
# run TARGET OPTIONS_AND_CORPUS_DIRS...
run() {
  local target=$1
  shift
  echo "== $target for $seconds s"
  # -len_control=10 lets inputs grow long enough for arming and ticking within a short run.
  if ! "build-fuzz/$target" -max_total_time="$seconds" -timeout=25 -len_control=10 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" "$@"; then
    failed+=("$target")
  fi
}
run schedule_fuzz -max_len=70000 "$work/schedule"
run player_fuzz -max_len=70000 "$work/player" "$work/player-seeds"

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}; the inputs are in build-fuzz/artifacts/" >&2
  exit 1
fi
echo "no crash in ${seconds} s per target"
