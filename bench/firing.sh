#!/usr/bin/env bash
# Firing accuracy: how long after the start of the armed second the shut-down reaches the
# logind mock, or the alarm's first samples reach the ALSA file device; for Pellowin and for
# the naive poller (bench/naive), idle or with every core busy.
# Usage: firing.sh LOAD [SERIES...]   LOAD: idle | busy; SERIES: power naive alarm (default all)
# TRIALS=30 by default. Raw delays go to $results/firing-SERIES-LOAD.txt, one line per trial
# in microseconds ("miss" when nothing came), and a summary line to firing-SERIES-LOAD.sum.
set -u

load=${1:-idle}
shift
series=("$@")
[ ${#series[@]} -gt 0 ] || series=(power naive alarm)
trials=${TRIALS:-30}
source "$(dirname "$0")/lib.sh"
case $load in idle | busy) ;; *) fatal "LOAD must be idle or busy, not '$load'" ;; esac
for s in "${series[@]}"; do
  case $s in power | alarm) ;; naive) [ -x "$naive" ] || fatal "build it: cmake -S bench -B build-bench && make -C build-bench" ;;
  *) fatal "unknown series '$s'" ;; esac
done

bench_start pwb-firing
start_private_bus
start_logind_mock
setup_audio
set_clock_offset

# ---------------------------------------------------------------- one trial each

# Sets $delay (µs from the start of the target second on the real clock) or "miss", or
# "discard" when the bench itself was too slow to arm in time.
arm_est_us=1500000  # how long arming takes, from the last trials: the target is chosen past it

# pellowin_trial power|alarm
pellowin_trial() {
  local kind=$1 watcher="" before target real_start arm_start took
  rm -f "$audio_dir"/*
  if [ "$kind" = alarm ]; then
    instrument /usr/bin/python3 "$bench_dir/first_write.py" "$audio_dir" 60 >"$work/first_write.out" &
    watcher=$!
    watcher_ready() { grep -qs ready "$work/first_write.out"; }
    poll 5 watcher_ready || fatal "the inotify watcher did not start"
  fi
  before=$(poweroff_count)
  launch_pellowin "$work/pellowin.log"
  show_window
  arm_start=$(now_us)
  [ "$kind" = alarm ] && type_song "$song"
  target=$((($(fake_now_us) + arm_est_us + 300000) / 1000000 + 1))
  type_time "$target"
  if [ "$kind" = power ]; then click_shut_down; else click_alarm; fi
  confirm || fatal "arming showed no confirmation box"
  took=$(($(now_us) - arm_start))
  arm_est_us=$((took > arm_est_us * 3 / 4 ? took : arm_est_us * 3 / 4))
  real_start=$(real_us_of_fake "$target")
  if (($(now_us) > real_start - 200000)); then
    delay=discard
  elif [ "$kind" = power ]; then
    called() { [ "$(poweroff_count)" -gt "$before" ]; }
    sleep_until_us "$real_start"
    poll 3 called
    if called; then
      delay=$(($(sed -n "$((before + 1))p" "$poweroff_times") / 1000 - real_start))
    else
      delay=miss
    fi
  else
    written() { [ "$(wc -l <"$work/first_write.out")" -ge 2 ]; }
    sleep_until_us "$real_start"
    poll 3 written
    local created first
    read -r created first _ < <(sed -n 2p "$work/first_write.out")
    if [ "${first:--}" != - ]; then
      delay=$((first / 1000 - real_start))
      echo "$((created / 1000 - real_start))" >>"$work/alarm-open"
    else
      delay=miss
    fi
  fi
  stop "$app"
  app=""
  [ -n "$watcher" ] && stop "$watcher"
  return 0
}

naive_trial() {
  local before target real_start
  before=$(poweroff_count)
  # Its first tick comes up to 1 s after start, at a random phase.
  target=$((($(fake_now_us) + 1150000) / 1000000 + 1))
  launch_naive "$work/naive.log" $(date -u -d "@$target" '+%Y %-m %-d %-H %-M %-S')
  real_start=$(real_us_of_fake "$target")
  called() { [ "$(poweroff_count)" -gt "$before" ]; }
  sleep_until_us "$real_start"
  # A tick late in the second calls a little after it ends.
  poll 3 called
  if called && (($(sed -n "$((before + 1))p" "$poweroff_times") / 1000 - real_start < 2000000)); then
    delay=$(($(sed -n "$((before + 1))p" "$poweroff_times") / 1000 - real_start))
  else
    delay=miss
  fi
  stop "$app"
  app=""
}

# ---------------------------------------------------------------- series

run_series() {  # SERIES
  local s=$1 raw=$results/firing-$1-$load.txt misses began
  rm -f "$work/alarm-open"
  began=$SECONDS
  cpu_mark
  if [ "$s" = naive ]; then
    collect_trials "$raw" "$s/$load" naive_trial
  else
    collect_trials "$raw" "$s/$load" pellowin_trial "$s"
  fi
  misses=$(grep -c miss "$raw")
  grep -v miss "$raw" | awk '{printf "%.3f\n", $1 / 1000}' >"$work/ms"
  read -r n p50 p99 max mean <<<"$(stats "$work/ms")"
  local extra=""
  if [ "$s" = alarm ] && [ -s "$work/alarm-open" ]; then
    awk '{printf "%.3f\n", $1 / 1000}' "$work/alarm-open" >"$work/open-ms"
    read -r _ op50 op99 _ _ <<<"$(stats "$work/open-ms")"
    extra=" device_open_p50_ms=$op50 device_open_p99_ms=$op99"
  fi
  local line="series=$s load=$load trials=$trials fired=$n misses=$misses p50_ms=$p50 p99_ms=$p99 max_ms=$max mean_ms=$mean discarded=$discarded seconds=$((SECONDS - began)) machine_busy_pct=$(cpu_busy_pct) steal_pct=$(cpu_steal_pct)$extra"
  echo "$line" | tee "$results/firing-$s-$load.sum"
}

echo "firing, $load: $(machine)"
if [ "$load" = busy ]; then
  start_load 900  # stopped when the script ends, at the latest after 15 minutes
  sleep 1
fi
for s in "${series[@]}"; do run_series "$s"; done
stop_load
stop_all
