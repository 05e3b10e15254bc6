#!/usr/bin/env bash
# Every benchmark, or the ones named: startup idle firing-idle firing-busy wake-floor, and wine-firing
# (only when named: the Win32 build's alarm under Wine, needs build-win32/pellowin.exe).
# Builds what is missing first; results go to build-bench/results (BENCH_RESULTS), and the
# summary lines of this run to build-bench/results/summary.txt.
# Usage: bench/run_all.sh [BENCHMARK...]   (TRIALS=30, STARTS=10, IDLE_SECONDS=60)
set -u

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$bench_dir/.." && pwd)
results=${BENCH_RESULTS:-$repo/build-bench/results}
benchmarks=("$@")
[ ${#benchmarks[@]} -gt 0 ] || benchmarks=(startup idle firing-idle firing-busy wake-floor)

if [ ! -x "${PELLOWIN:-$repo/build/pellowin}" ]; then
  cmake -S "$repo" -B "$repo/build" >/dev/null && make -C "$repo/build" -j"$(nproc)" pellowin >/dev/null ||
    { echo "could not build the program"; exit 1; }
fi
cmake -S "$bench_dir" -B "$repo/build-bench" >/dev/null && make -C "$repo/build-bench" >/dev/null ||
  { echo "could not build the bench programs"; exit 1; }
mkdir -p "$results"

status=0
began=$SECONDS
for b in "${benchmarks[@]}"; do
  echo "== $b"
  case $b in
    startup) bash "$bench_dir/startup.sh" ;;
    idle) bash "$bench_dir/idle.sh" ;;
    firing-idle) bash "$bench_dir/firing.sh" idle ;;
    firing-busy) bash "$bench_dir/firing.sh" busy ;;
    wake-floor) bash "$bench_dir/wake_floor.sh" busy ;;
    wine-firing) bash "$bench_dir/wine_firing.sh" idle ;;
    *) echo "unknown benchmark '$b' (startup idle firing-idle firing-busy wake-floor wine-firing)"; false ;;
  esac || status=1
done
p99_of() { sed -n 's/.* p99_ms=\([^ ]*\).*/\1/p' "$results/firing-$1.sum" 2>/dev/null; }
misses_of() { sed -n 's/.* misses=\([^ ]*\).*/\1/p' "$results/firing-$1.sum" 2>/dev/null; }
{
  echo "# $(date -u '+%F %T') UTC, $(nproc) CPUs, $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo), took $((SECONDS - began)) s"
  cat "$results"/*.sum 2>/dev/null
  for load in idle busy; do
    p=$(p99_of power-$load) n=$(p99_of naive-$load)
    [ -n "$p" ] && [ -n "$n" ] && [ "$p" != - ] && [ "$n" != - ] &&
      awk -v p="$p" -v n="$n" -v load=$load -v pm="$(misses_of power-$load)" -v nm="$(misses_of naive-$load)" \
        'BEGIN {printf "ratio load=%s naive_p99/pellowin_p99=%.1f misses pellowin=%s naive=%s\n", load, n / p, pm, nm}'
  done
} >"$results/summary.txt"
echo "== done in $((SECONDS - began)) s; summary: $results/summary.txt"
exit $status
