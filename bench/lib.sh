# Shared set-up of the benchmarks, on top of the end-to-end helpers (tests/e2e/desktop_lib.sh):
# a private system bus with the logind mock, the ALSA file device, the faked clock, the busy
# load and the arming through the window. Sourced, never run.

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$bench_dir/.." && pwd)
unset here  # desktop_lib.sh finds its own folder
source "$repo/tests/e2e/desktop_lib.sh"

exe=${PELLOWIN:-$repo/build/pellowin}
naive=${NAIVE_POLLER:-$repo/build-bench/naive_poller}
results=${BENCH_RESULTS:-$repo/build-bench/results}
mkdir -p "$results"

require_tools "packages: xvfb openbox xdotool x11-utils dbus python3-dbusmock faketime sox lame" \
  Xvfb openbox xdotool xwininfo xprop xdpyinfo timeout dbus-daemon dbus-send sox lame /usr/bin/python3
[ -x "$exe" ] || fatal "program not found: $exe (cmake -S $repo -B $repo/build && make -C $repo/build pellowin)"
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[ -n "$faketime_lib" ] || fatal "libfaketime.so.1 not found (package: libfaketime)"

# The instruments (the logind mock's time stamp, the inotify watcher) run at a real-time
# priority, so that under load what they record is the program's delay, not their own.
instrument() {
  if chrt -f 20 true 2>/dev/null; then chrt -f 20 "$@"; else "$@"; fi
}

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }
sleep_until_us() {
  local left=$(($1 - $(now_us)))
  ((left > 0)) && sleep "$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))"
  return 0
}

# bench_start PREFIX: work folder, environment, X server and window manager; the load and
# everything else stops on exit, whatever ends the script.
bench_start() {
  e2e_start "$1"
  trap 'stop_load; cleanup' EXIT
  e2e_environment
  export TZ=UTC
  export E2E_RUN=$work
  start_xvfb
  start_openbox
}

# ---------------------------------------------------------------- logind (the private bus: desktop_lib.sh)

# The logind template; PowerOff also appends the mock's time.time_ns() to $poweroff_times,
# as the mock's own log stamps only to the millisecond.
start_logind_mock() {
  poweroff_times=$work/poweroff.ns
  : >"$poweroff_times"
  instrument /usr/bin/python3 -m dbusmock --system --template logind -l "$work/logind.log" \
    >"$work/logind-mock.out" 2>&1 &
  started+=($!)
  login1_up() {
    bus_call --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.login1 | grep -q true
  }
  poll 15 login1_up || fatal "the logind mock did not come up (see $work/logind-mock.out)"
  bus_call --dest=org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddMethod \
    string:org.freedesktop.login1.Manager string:PowerOff string:b string: \
    "string:t = time.time_ns(); f = open('$poweroff_times', 'a'); f.write('%d\n' % t); f.close()" \
    >/dev/null || fatal "could not give the mock's PowerOff its time stamp"
}
poweroff_count() { grep -c . "$poweroff_times"; }

# ---------------------------------------------------------------- audio into files

# Every opening of the ALSA default device makes a new file in $audio_dir (truncate false
# numbers them); the samples go to them as fast as they come (null slave).
setup_audio() {
  export HOME=$work/home
  mkdir -p "$HOME"
  audio_dir=$work/audio
  mkdir -p "$audio_dir"
  export PULSE_SERVER="unix:$work/no-pulse"  # libout123 tries PulseAudio first
  cat >"$HOME/.asoundrc" <<EOF
pcm.!default { type file; slave.pcm "null"; file "$audio_dir/played.raw"; format "raw"; truncate false }
pcm.null { type null }
EOF
  sox -n -r 44100 -c 2 "$work/tone.wav" synth 0.5 sine 440 &&
    lame --quiet -b 128 "$work/tone.wav" "$work/a.mp3" || fatal "could not make the test tone"
  song=$work/a.mp3
}

# ---------------------------------------------------------------- faked clock

# Every program runs on fake = real + clock_offset (whole seconds, so both clocks turn the
# second together): the date stays 2031-05-17 for the whole run, far from midnight.
set_clock_offset() {
  local base
  base=$(date -u -d '2031-05-17 10:00:00' +%s)
  clock_offset=$((base - $(date +%s)))
}
fake_now_us() { echo $(($(now_us) + clock_offset * 1000000)); }
real_us_of_fake() { echo $(($1 * 1000000 - clock_offset * 1000000)); }  # epoch second on the fake clock

# launch_pellowin LOG [FAKETIME|real]: starts $exe in the background as $app, on the faked
# clock unless told "real"; $fake_monotonic=1 fakes the monotonic clock too. Starts nothing
# unless the system bus it would get is ours.
launch_pellowin() {
  local log=$1 clock=${2:-+$clock_offset}
  private_bus_only || fatal "DBUS_SYSTEM_BUS_ADDRESS is not the private bus; nothing started"
  (
    ulimit -f 65536  # a runaway player ends instead of filling the disk
    if [ "$clock" != real ]; then
      export LD_PRELOAD=$faketime_lib FAKETIME=$clock NO_FAKE_STAT=1
      [ "${fake_monotonic:-0}" = 1 ] || export DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_FAKE_MONOTONIC=1
    fi
    exec "$exe"
  ) >"$log" 2>&1 &
  app=$!
}
# launch_naive LOG FIELDS...: the naive poller, on the faked clock, as $app.
launch_naive() {
  local log=$1
  shift
  private_bus_only || fatal "DBUS_SYSTEM_BUS_ADDRESS is not the private bus; nothing started"
  LD_PRELOAD=$faketime_lib FAKETIME=+$clock_offset NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$naive" "$@" >"$log" 2>&1 &
  app=$!
}

# ---------------------------------------------------------------- busy load

load_pids=()
# start_load SECONDS: one busy loop per core, each ending by itself after SECONDS at the latest
# (a builtin-only bash loop: no child to orphan, nothing to forward a signal to).
start_load() {
  local i
  for i in $(seq "$(nproc)"); do
    bash -c "while ((SECONDS < $1)); do :; done" </dev/null >/dev/null 2>&1 &
    load_pids+=($!)
  done
}
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null; done
  load_pids=()
}

# How busy the whole machine was, other users included: cpu_mark, then cpu_busy_pct; and
# cpu_steal_pct, the share of the CPUs' time the host of a virtual machine took for itself.
cpu_times() { awk '/^cpu / {print $2 + $3 + $4 + $7 + $8, $5 + $6, $9; exit}' /proc/stat; }
cpu_mark() { cpu_at=$(cpu_times); }
cpu_busy_pct() {
  local b0 i0 b1 i1
  read -r b0 i0 _ <<<"$cpu_at"
  read -r b1 i1 _ <<<"$(cpu_times)"
  awk -v b=$((b1 - b0)) -v i=$((i1 - i0)) 'BEGIN {printf "%.0f", (b + i > 0) ? 100 * b / (b + i) : 0}'
}
cpu_steal_pct() {
  local b0 i0 s0 b1 i1 s1
  read -r b0 i0 s0 <<<"$cpu_at"
  read -r b1 i1 s1 <<<"$(cpu_times)"
  awk -v b=$((b1 - b0)) -v i=$((i1 - i0)) -v s=$((s1 - s0)) \
    'BEGIN {printf "%.0f", (b + i + s > 0) ? 100 * s / (b + i + s) : 0}'
}

# ---------------------------------------------------------------- through the window

# The window's boxes and buttons, client coordinates (see tests/e2e/services_test.sh).
type_box() {  # X Y TEXT
  click_at "$1" "$2"
  xdotool type --delay 20 "$3"
}
type_time() {  # epoch second, on the program's clock
  local h m s
  read -r h m s <<<"$(date -u -d "@$1" '+%-H %-M %-S')"
  type_box 277 68 "$h"
  type_box 351 68 "$m"
  type_box 417 68 "$s"
}
type_song() { type_box 232 244 "$1"; }
click_shut_down() { click_at 356 164; }
click_alarm() { click_at 56 164; }
# Every arming shows a box titled 信息： that Return closes.
confirm() {
  poll 5 other_appears && [ "$(cut -f2 <<<"$other")" = "信息：" ] || return 1
  activate "$(cut -f1 <<<"$other")"
  xdotool key Return
  poll 5 others_gone
}

# show_window: waits for the program's window and gives it the keyboard.
show_window() {
  wait_for_window
  read_geometry || fatal "could not read the window's geometry"
  activate "$win"
}

# ---------------------------------------------------------------- /proc

# Sum of voluntary + involuntary context switches over every thread of $1.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print n + 0}'
}
# utime + stime of the whole process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Time on CPU of every thread of $1 in ns (schedstat), finer than the ticks.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%.0f\n", n}'; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# Per thread: TID NAME VOLUNTARY INVOLUNTARY CPU_NS.
thread_table() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" \
      "$(awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v + 0, n + 0}' "$t/status")" \
      "$(awk '{print $1}' "$t/schedstat")"
  done 2>/dev/null
}

# collect_trials RAW WHAT COMMAND...: runs COMMAND until $trials trials gave a $delay that was
# not "discard", one delay a line into RAW; $discarded counts the others.
collect_trials() {
  local raw=$1 what=$2 done=0
  shift 2
  discarded=0
  : >"$raw"
  while ((done < trials)); do
    "$@"
    if [ "$delay" = discard ]; then
      discarded=$((discarded + 1))
      ((discarded > trials)) && fatal "$what: arming was too slow $discarded times"
      continue
    fi
    echo "$delay" >>"$raw"
    done=$((done + 1))
  done
}

# stats FILE: n p50 p99 max mean of the numbers in FILE, one a line (nearest-rank percentiles).
stats() {
  sort -n "$1" | awk '{v[NR] = $1; s += $1}
    END {
      if (NR == 0) { print "0 - - - -"; exit }
      p50 = v[int((NR * 50 + 99) / 100)]; p99 = v[int((NR * 99 + 99) / 100)]
      printf "%d %.1f %.1f %.1f %.1f\n", NR, p50, p99, v[NR], s / NR
    }'
}

# machine: one line on what ran the bench.
machine() {
  printf 'nproc %s, %s, %s, Qt %s' "$(nproc)" \
    "$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)" \
    "$(uname -r)" "$(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
}
