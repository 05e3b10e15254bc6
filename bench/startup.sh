#!/usr/bin/env bash
# Start-up: from exec to the window being viewable, on the real clock, STARTS=10 times.
# Seen by `xdotool search --onlyvisible --name Pellowin` run back to back (a few ms each);
# `xdotool search --sync` runs beside it, but it looks only every 0.5 s.
# Usage: startup.sh
set -u

starts=${STARTS:-10}
source "$(dirname "$0")/lib.sh"

bench_start pwb-startup
start_private_bus
set_clock_offset

raw=$results/startup.txt
: >"$raw"
for i in $(seq "$starts"); do
  t0=$(now_us)
  launch_pellowin "$work/pellowin.log" real
  (xdotool search --sync --onlyvisible --name Pellowin >/dev/null 2>&1 && now_us >"$work/sync") &
  sync_pid=$!
  tries=0
  until xdotool search --onlyvisible --name Pellowin >/dev/null 2>&1; do
    tries=$((tries + 1))
    ((tries > 3000)) && fatal "no window after $tries looks"
  done
  t1=$(now_us)
  wait "$sync_pid"
  echo "$(((t1 - t0) / 1000)) $((($(cat "$work/sync") - t0) / 1000)) $tries" >>"$raw"
  stop "$app"
  app=""
  sleep 0.5
done
# A look's own time: the resolution of the first column.
l0=$(now_us)
for _ in $(seq 20); do xdotool search --onlyvisible --name Pellowin >/dev/null 2>&1; done
look_ms=$(awk -v d=$(($(now_us) - l0)) 'BEGIN {printf "%.1f", d / 20000}')
awk '{print $1}' "$raw" >"$work/loop"
awk '{print $2}' "$raw" >"$work/sync-ms"
read -r n p50 _ max _ <<<"$(stats "$work/loop")"
read -r _ s50 _ smax _ <<<"$(stats "$work/sync-ms")"
min=$(sort -n "$work/loop" | head -n1)
echo "starts=$n median_ms=$p50 min_ms=$min max_ms=$max look_ms=$look_ms sync_median_ms=$s50 sync_max_ms=$smax" |
  tee "$results/startup.sum"
stop_all
