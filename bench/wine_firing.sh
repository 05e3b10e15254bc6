#!/usr/bin/env bash
# The alarm of the Win32 build under Wine: how long after the start of the armed second its
# first samples reach the ALSA file device, armed through the window as firing.sh arms the
# Linux program's alarm. winmm's MCI plays the MP3 through Wine's GStreamer decoder and its
# ALSA driver (winealsa.drv), whose default device is the file plugin of lib.sh's setup_audio.
# The program runs on the real clock, with no libfaketime between it and Wine: the armed second
# is a real one a few seconds ahead, and the date stays today's.
# Usage: wine_firing.sh [LOAD]   LOAD: idle (default) | busy; TRIALS=30
# Raw delays go to $results/firing-wine-alarm-LOAD.txt, the summary to firing-wine-alarm-LOAD.sum.
set -u

load=${1:-idle}
trials=${TRIALS:-30}
source "$(dirname "$0")/lib.sh"
case $load in idle | busy) ;; *) fatal "LOAD must be idle or busy, not '$load'" ;; esac
wine_exe=${PELLOWIN_EXE:-$repo/build-win32/pellowin.exe}
[ -f "$wine_exe" ] || fatal "no $wine_exe (see README: the Win32 build)"
require_tools "packages: wine wine32:i386" wine wineboot wineserver

bench_start pwb-wine
stop_wine() { [ -d "$work/prefix" ] && wineserver -k >/dev/null 2>&1; }
trap 'stop_load; stop_all; stop_wine; cleanup' EXIT
setup_audio

# A throw-away 32-bit prefix whose server stays up between the trials; openbox manages the
# windows, so the frame tells where the client area is.
mkdir "$work/tmp" && export TMPDIR=$work/tmp
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# As tests/win32/with_wine.sh, with the file device of setup_audio as the default.
cat >"$work/asound.conf" <<EOF
</usr/share/alsa/alsa.conf>
pcm.!default { type file; slave.pcm "null"; file "$audio_dir/played.raw"; format "raw"; truncate false }
pcm.null { type null }
ctl.!default { type hw card 0 }
EOF
export ALSA_CONFIG_PATH=$work/asound.conf
wineboot -i >"$work/wineboot.log" 2>&1 || fatal "wineboot failed (see $work/wineboot.log)"
wineserver -w
wineserver -p
win_song="Z:${song//\//\\}"

# Wine moves the focus a moment after the click: keys typed at once could reach the window
# before the box, and a song path that lost its first characters fails MCI_OPEN, a miss.
type_box() {  # X Y TEXT
  click_at "$1" "$2"
  sleep 0.3
  xdotool type --delay 20 "$3"
}

arm_est_us=3000000  # typing is slower under Wine; follows the last trials as in firing.sh

# One trial: sets $delay (µs from the start of the armed second), "miss", or "discard".
wine_trial() {
  local target real_start arm_start took created first
  rm -f "$audio_dir"/*
  wine "$wine_exe" >"$work/pellowin.log" 2>&1 &
  app=$!
  show_window
  arm_start=$(now_us)
  type_song "$win_song"
  target=$((($(now_us) + arm_est_us + 500000) / 1000000 + 1))
  type_time "$target"
  click_alarm
  confirm || fatal "arming showed no confirmation box"
  took=$(($(now_us) - arm_start))
  arm_est_us=$((took > arm_est_us * 3 / 4 ? took : arm_est_us * 3 / 4))
  real_start=$((target * 1000000))
  # Watching only from here: Wine may open the device once while it starts.
  rm -f "$audio_dir"/*
  instrument /usr/bin/python3 "$bench_dir/first_write.py" "$audio_dir" 60 >"$work/first_write.out" &
  local watcher=$!
  watcher_ready() { grep -q ready "$work/first_write.out"; }
  poll 5 watcher_ready || fatal "the inotify watcher did not start"
  if (($(now_us) > real_start - 200000)); then
    delay=discard
  else
    written() { [ "$(wc -l <"$work/first_write.out")" -ge 2 ]; }
    sleep_until_us "$real_start"
    poll 5 written
    read -r created first _ < <(sed -n 2p "$work/first_write.out")
    if [ "${first:--}" != - ]; then
      delay=$((first / 1000 - real_start))
      [ "${created:--}" != - ] && echo "$((created / 1000 - real_start))" >>"$work/alarm-open"
    else
      delay=miss
    fi
  fi
  stop "$app"
  app=""
  stop "$watcher"
  return 0
}

echo "wine firing, $load: $(machine), $(wine --version)"
# Not counted: in a fresh prefix the first trials may play nothing (GStreamer building its
# plugin registry, most likely), and the first that plays pays for it.
warm_ups=0
while ((warm_ups < 8)); do
  wine_trial
  warm_ups=$((warm_ups + 1))
  [ "$delay" != miss ] && [ "$delay" != discard ] && break
done
echo "warm-up trials: $warm_ups, the last: $delay µs"

raw=$results/firing-wine-alarm-$load.txt
rm -f "$work/alarm-open"
if [ "$load" = busy ]; then
  start_load 1800
  sleep 1
fi
began=$SECONDS
cpu_mark
collect_trials "$raw" "wine-alarm/$load" wine_trial
busy=$(cpu_busy_pct)
stop_load
misses=$(grep -c miss "$raw")
grep -v miss "$raw" | awk '{printf "%.3f\n", $1 / 1000}' >"$work/ms"
read -r n p50 p99 max mean <<<"$(stats "$work/ms")"
extra=""
if [ -s "$work/alarm-open" ]; then
  awk '{printf "%.3f\n", $1 / 1000}' "$work/alarm-open" >"$work/open-ms"
  read -r _ op50 op99 _ _ <<<"$(stats "$work/open-ms")"
  extra=" device_open_p50_ms=$op50 device_open_p99_ms=$op99"
fi
echo "series=wine-alarm load=$load trials=$trials fired=$n misses=$misses p50_ms=$p50 p99_ms=$p99 max_ms=$max mean_ms=$mean discarded=$discarded warm_ups=$warm_ups seconds=$((SECONDS - began)) machine_busy_pct=$busy$extra" |
  tee "$results/firing-wine-alarm-$load.sum"
