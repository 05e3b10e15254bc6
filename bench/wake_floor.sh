#!/usr/bin/env bash
# The machine's wake-up floor, as a control for the firing series: a lone thread's lateness
# after an absolute timer expiry (build-bench/wake_floor), under the same load, with the normal
# policy, the program's 1 ms slice and the instruments' SCHED_FIFO 20. What this shows late
# with real-time priority, no scheduling choice in the program can bring earlier.
# Usage: wake_floor.sh [LOAD]   LOAD: busy (default) | idle; WAKES=1000 a policy
set -u

load=${1:-busy}
wakes=${WAKES:-1000}
source "$(dirname "$0")/lib.sh"

case $load in idle | busy) ;; *) fatal "LOAD must be idle or busy, not '$load'" ;; esac
floor=${WAKE_FLOOR:-$repo/build-bench/wake_floor}
[ -x "$floor" ] || fatal "not found: $floor (cmake -S $bench_dir -B $repo/build-bench && make -C $repo/build-bench)"
trap stop_load EXIT

echo "wake floor, $load: $(machine)"
if [ "$load" = busy ]; then
  start_load 900
  sleep 1
fi
out=$results/wake-floor-$load.sum
: >"$out"
for policy in default slice fifo; do
  cpu_mark
  if line=$("$floor" "$policy" "$wakes"); then
    echo "$line load=$load machine_busy_pct=$(cpu_busy_pct) steal_pct=$(cpu_steal_pct)" | tee -a "$out"
  else
    echo "policy=$policy load=$load not run (not allowed here?)" | tee -a "$out"
  fi
done
