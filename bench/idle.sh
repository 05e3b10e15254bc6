#!/usr/bin/env bash
# Idle cost of the real program from /proc: wakeups (voluntary + involuntary context switches),
# CPU time and resident memory, over a quiet period with the window open and nothing armed,
# then with an alarm armed far ahead; and resident memory over an hour of ticks compressed
# 60 times by libfaketime, checked by a shut-down armed for just past that hour. The phase
# noshm repeats quiet with Qt's MIT-SHM backing store off, to show where the wakeups come from.
# Usage: idle.sh [PHASE...]   PHASE: quiet armed noshm speedup (default all); IDLE_SECONDS=60
set -u

phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=(quiet armed noshm speedup)
period=${IDLE_SECONDS:-60}
source "$(dirname "$0")/lib.sh"

bench_start pwb-idle
start_private_bus
start_logind_mock
setup_audio
set_clock_offset

main_switches() { awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print n + 0}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

# measure NAME: one quiet period of $period seconds on $app.
measure() {
  local name=$1 s0 m0 t0 c0 s1 m1 t1 c1 began ended
  thread_table "$app" >"$work/threads0"
  s0=$(switches "$app") m0=$(main_switches "$app") t0=$(cpu_ticks "$app") c0=$(cpu_ns "$app")
  began=$(now_us)
  cpu_mark
  sleep "$period"
  thread_table "$app" >"$work/threads1"
  s1=$(switches "$app") m1=$(main_switches "$app") t1=$(cpu_ticks "$app") c1=$(cpu_ns "$app")
  ended=$(now_us)
  alive "$app" || fatal "$name: the program died (log: $work/pellowin.log)"
  local secs
  secs=$(awk -v d=$((ended - began)) 'BEGIN {printf "%.3f", d / 1e6}')
  awk -v name="$name" -v secs="$secs" -v s=$((s1 - s0)) -v m=$((m1 - m0)) -v t=$((t1 - t0)) \
    -v c=$((c1 - c0)) -v hz="$hz" -v rss="$(rss_kib "$app")" -v busy="$(cpu_busy_pct)" 'BEGIN {
      printf "phase=%s seconds=%s wakeups_per_s_all_threads=%.2f wakeups_per_s_main_thread=%.2f", name, secs, s / secs, m / secs
      printf " cpu_ms_stat=%d cpu_ms_schedstat=%.1f cpu_pct=%.3f rss_kib=%d machine_busy_pct=%s\n", t * 1000 / hz, c / 1e6, c / 1e7 / secs, rss, busy
    }' | tee "$results/idle-$name.sum"
  # Which thread wakes, and how: voluntary (it slept) or involuntary (it was preempted).
  join <(sort "$work/threads0") <(sort "$work/threads1") |
    awk -v secs="$secs" '{printf "  thread %s %s wakeups_per_s=%.2f voluntary_per_s=%.2f involuntary_per_s=%.2f cpu_ms=%.1f\n",
      $1, $2, ($7 + $8 - $3 - $4) / secs, ($7 - $3) / secs, ($8 - $4) / secs, ($9 - $5) / 1e6}' |
    tee -a "$results/idle-$name.sum"
}

has() { [[ " ${phases[*]} " == *" $1 "* ]]; }

if has quiet || has armed; then
  launch_pellowin "$work/pellowin.log"
  show_window
  sleep 5  # start-up work done
  echo "rss_after_start_kib=$(rss_kib "$app")" | tee "$results/idle-start.sum"
  has quiet && measure quiet
  if has armed; then
    type_song "$song"
    type_time $(date -u -d '2031-05-17 23:59:59' +%s)  # some 13 hours ahead on the faked clock
    click_alarm
    confirm || fatal "arming the alarm showed no confirmation box"
    sleep 3
    measure armed
    [ -z "$(ls "$audio_dir")" ] || fatal "the alarm armed for 23:59:59 played"
  fi
  stop "$app"
  app=""
fi

if has noshm; then
  # Qt then sends the window's pixels through the socket instead of shared memory, and needs
  # no round trip to learn when the server is done with the segment.
  export QT_XCB_NO_MITSHM=1
  launch_pellowin "$work/pellowin.log"
  unset QT_XCB_NO_MITSHM
  show_window
  sleep 5
  measure noshm
  stop "$app"
  app=""
fi

if has speedup; then
  # Every clock of the program, the monotonic one too, runs 60 times as fast, so its timers
  # come 60 times a second: an hour of ticks in a minute.
  speed=60
  fake_monotonic=1
  launch_us=$(now_us)  # libfaketime starts its clock as the program loads, a few ms later
  launch_pellowin "$work/pellowin.log" "+$clock_offset x$speed"
  fake_monotonic=0
  fake_of_real_us() { echo $(($1 + clock_offset * 1000000 + (speed - 1) * ($1 - launch_us))); }
  show_window
  # A shut-down for 62.5 fake minutes after the start, after the last sample (its D-Bus
  # connection costs memory of its own): fires only if the ticks kept the time.
  due=$(($(fake_of_real_us "$launch_us") / 1000000 + 3750))
  type_time "$due"
  click_shut_down
  confirm || fatal "arming the shut-down showed no confirmation box"
  before=$(poweroff_count)
  : >"$results/idle-speedup-rss.txt"
  s0=$(switches "$app") c0=$(cpu_ns "$app") w0=$(now_us)
  rss0=$(rss_kib "$app")
  sample_end=$((launch_us + 60000000))
  while (($(now_us) < sample_end)); do
    echo "$((($(now_us) - launch_us) / 1000000)) $(rss_kib "$app")" >>"$results/idle-speedup-rss.txt"
    sleep 2
  done
  sleep_until_us "$sample_end"
  rss1=$(rss_kib "$app")
  echo "$((($(now_us) - launch_us) / 1000000)) $rss1" >>"$results/idle-speedup-rss.txt"
  s1=$(switches "$app") c1=$(cpu_ns "$app") w1=$(now_us)
  called() { [ "$(poweroff_count)" -gt "$before" ]; }
  poll 10 called
  calls=$(($(poweroff_count) - before))
  if ((calls > 0)); then
    at=$(sed -n "$((before + 1))p" "$poweroff_times")
    fired=$(awk -v f="$(fake_of_real_us $((at / 1000)))" -v d="$due" 'BEGIN {printf "%+.1f", f / 1e6 - d}')
    sleep 1
    rss_called=$(rss_kib "$app")
  else
    fired=never
  fi
  read -r rss_min rss_max <<<"$(awk 'NR == 1 || $2 < lo {lo = $2} $2 > hi {hi = $2} END {print lo, hi}' "$results/idle-speedup-rss.txt")"
  echo "phase=speedup speed=x$speed sampled_s=$(((w1 - w0) / 1000000)) rss_start_kib=$rss0 rss_end_kib=$rss1 rss_min_kib=$rss_min rss_max_kib=$rss_max" \
    "wakeups_per_s_all_threads=$(((s1 - s0) * 1000000 / (w1 - w0))) cpu_ms=$(((c1 - c0) / 1000000))" \
    "poweroff_calls=$calls poweroff_fake_s_after_due=$fired rss_after_poweroff_kib=${rss_called:--}" | tee "$results/idle-speedup.sum"
  stop "$app"
  app=""
fi
stop_all
