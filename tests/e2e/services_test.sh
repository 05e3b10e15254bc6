#!/usr/bin/env bash
# The program's services end to end: its power actions reach a logind mock on a private bus,
# its alarm plays an MP3 into an ALSA file device, and a slow link opener holds up neither the
# clock nor a shut-down, all on a faked clock, driven through the real window with xdotool.
# Usage: services_test.sh PATH_TO_PELLOWIN
set -u

exe=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_lib.sh"
note_first=1

# ---------------------------------------------------------------- tools

[ -n "$exe" ] || fatal "usage: services_test.sh PATH_TO_PELLOWIN"
[ -x "$exe" ] || fatal "program not found or not executable: $exe"
require_tools "packages: xvfb openbox xdotool x11-utils dbus python3-dbusmock sox lame mpg123 iproute2 imagemagick" \
  Xvfb openbox xdotool xwininfo xprop xdpyinfo timeout dbus-daemon dbus-send sox lame mpg123 ss import /usr/bin/python3
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[ -n "$faketime_lib" ] || fatal "libfaketime.so.1 not found (package: libfaketime)"
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || fatal "/usr/bin/python3 has no dbusmock (package: python3-dbusmock)"

# ---------------------------------------------------------------- processes and environment

e2e_start pellowin-services
e2e_environment
export PELLOWIN_E2E_RUN=$work  # marks every process started from here on, descendants too
# Pids carrying the mark, but this shell and the subshell asking.
marked() {
  local dir var vars
  for dir in /proc/[0-9]*; do
    [ "${dir#/proc/}" = $$ ] || [ "${dir#/proc/}" = "$BASHPID" ] && continue
    mapfile -d '' vars 2>/dev/null <"$dir/environ" || continue
    for var in "${vars[@]}"; do
      [ "$var" = "PELLOWIN_E2E_RUN=$work" ] && echo "${dir#/proc/}" && break
    done
  done
}
# What the program may have started in turn goes too, on any exit.
trap 'stop_all; kill -KILL $(marked) 2>/dev/null; cleanup' EXIT
export TZ=UTC

# ---------------------------------------------------------------- private system bus and logind

# The real system bus, wherever a distribution binds it.
real_bus_paths=(/run/dbus/system_bus_socket /var/run/dbus/system_bus_socket)
start_private_bus

/usr/bin/python3 -m dbusmock --system --template logind -l "$work/logind.log" \
  >"$work/logind-mock.out" 2>&1 &
started+=($!)
login1_up() {
  bus_call --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.login1 | grep -q true
}
poll 15 login1_up || fatal "the logind mock did not take org.freedesktop.login1 (see $work/logind-mock.out)"

# ---------------------------------------------------------------- audio into a file

played=$work/played.raw
export HOME=$work/home
mkdir "$HOME"
# libout123's default module order tries PulseAudio first: point it at nothing, so ALSA plays.
export PULSE_SERVER="unix:$work/no-pulse"
# Without truncate each opening of the device would empty the file, and libout123 opens it
# again, with nothing to play, when its handle goes; so each opening gets a file of its own:
# played.raw, played.raw.0001, ...
cat >"$HOME/.asoundrc" <<EOF
pcm.!default { type file; slave.pcm "null"; file "$played"; format "raw"; truncate false }
pcm.null { type null }
EOF
# Bytes played into the device, over all its files.
played_bytes() { cat "$played"* 2>/dev/null | wc -c; }
sox -n -r 44100 -c 2 "$work/tone.wav" synth 0.5 sine 440 &&
  lame --quiet -b 128 "$work/tone.wav" "$work/tone.mp3" || fatal "could not make the test tone"
song=$work/tone.mp3
one_play=$(mpg123 -q -s "$song" | wc -c)
# The same decoder and output path as the program's, once: the device must record one play.
mpg123 -q "$song" >"$work/mpg123.log" 2>&1
device_got=$(played_bytes)
[ "$one_play" -gt 0 ] && [ "$device_got" = "$one_play" ] ||
  fatal "the ALSA file device should record one play of $one_play bytes, recorded $device_got (see $work/mpg123.log)"
rm -f "$played"*
tolerance=$((3 * 1152 * 4))  # a frame of 16-bit stereo per play: decoder padding

# ---------------------------------------------------------------- a slow opener for the link

# First on the program's PATH: an xdg-open that takes 6 s, longer than the program waits for it,
# and notes on the real clock when it starts and ends.
opener_log=$work/opener.log
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
unset LD_PRELOAD FAKETIME
echo "start \$(date +%s%6N) \$*" >>"$opener_log"
echo "mitshm \${QT_XCB_NO_MITSHM-unset}" >>"$opener_log"
sleep 6
echo "end \$(date +%s%6N)" >>"$opener_log"
EOF
chmod +x "$work/bin/xdg-open"

# ---------------------------------------------------------------- X server and window manager

start_xvfb
start_openbox

# ---------------------------------------------------------------- the program on a faked clock

start_fake=$(date -d '2031-05-17 10:59:45' +%s)
# A plain offset rather than a start time: fake = real + offset holds exactly, with no
# uncertainty about when the library came up inside the program.
private_bus_only || fatal "DBUS_SYSTEM_BUS_ADDRESS changed before the program started"
launch_us=${EPOCHREALTIME/./}
offset_us=$((start_fake * 1000000 - launch_us))
abs_us=${offset_us#-}
faketime_offset=$(printf '%s%d.%06d' "$( ((offset_us < 0)) && echo - || echo +)" \
  $((abs_us / 1000000)) $((abs_us % 1000000)))
# A runaway player would fill the disk: a file size limit ends it instead.
(
  ulimit -f 131072  # KiB; above the 64 MiB that libpulse sizes its memory pool to
  # Only the wall clock is faked: timers keep the monotonic clock, files their real times.
  export LD_PRELOAD=$faketime_lib FAKETIME=$faketime_offset DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
  export PATH=$work/bin:$PATH
  exec "$exe"
) >"$work/pellowin.log" 2>&1 &
app=$!

# Real microseconds at which the program's clock reaches epoch second $1.
real_us_of() { echo $(($1 * 1000000 - offset_us)); }
fake_now_us() { local t=$EPOCHREALTIME; echo $((${t/./} + offset_us)); }
hms() { date -d "@$1" +%T; }
sleep_until_us() {
  local left=$(($1 - ${EPOCHREALTIME/./}))
  ((left > 0)) && sleep "$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))"
  return 0
}

wait_for_window
read_geometry || fatal "could not read the window's geometry"
activate "$win"

# ---------------------------------------------------------------- 1. the date boxes

# Ctrl+A, Ctrl+C in each box, read back as a pasting program would.
box_text() {
  click_at "$1" "$2"
  xdotool key ctrl+a ctrl+c sleep 0.2
  probe clipboard
}
dates="$(box_text 101 68)-$(box_text 159 67)-$(box_text 216 67)"
if [ "$dates" = 2031-5-17 ]; then
  pass "the date boxes hold the faked date 2031, 5, 17"
else
  fail "the date boxes should hold 2031, 5, 17 from the faked clock, hold '$dates'"
fi

# ---------------------------------------------------------------- helpers for arming

# Each time box empties when it gets the focus, so a click and typing replace it.
type_time() {  # epoch second
  local h m s
  read -r h m s <<<"$(date -d "@$1" '+%-H %-M %-S')"
  click_at 277 68
  xdotool type --delay 40 "$h"
  click_at 351 68
  xdotool type --delay 40 "$m"
  click_at 417 68
  xdotool type --delay 40 "$s"
}
# The confirmation every arming shows; Return closes it.
confirm() {  # what was clicked
  if poll 5 other_appears && [ "$(cut -f2 <<<"$other")" = "信息：" ]; then
    activate "$(cut -f1 <<<"$other")"
    xdotool key Return
    poll 5 others_gone && return 0
  fi
  fail "$1 should show a box titled 信息： that Return closes, got: '${other:-nothing}'"
  close_others
  activate "$win"
}
# A second far enough ahead to arm for.
second_ahead() { echo $(($(fake_now_us) / 1000000 + $1)); }
# Fatal if the clock reached the second before arming was done: the test, not the program, was slow.
in_time() {  # epoch second, what
  (($(fake_now_us) < $1 * 1000000 - 300000)) ||
    fatal "arming $2 for $(hms "$1") took until $(hms $(($(fake_now_us) / 1000000))): too slow to check"
}

# Calls of METHOD the mock logged from real millisecond $2 on; it stamps them in ms.
logged_since() {  # method, ms
  awk -v m="$1" -v since="$2" '$2 == m { split($1, t, "."); if (t[1] * 1000 + t[2] >= since) print }' \
    "$work/logind.log" 2>/dev/null
}
mark() { since_ms=$((${EPOCHREALTIME/./} / 1000)); }  # before arming
# An armed action stays armed once it has fired: new times in the boxes would fire it again.
disarm() { click_at 160 164; }  # 取消设置

# One call of METHOD with argument False since the mark, logged within the program's second $2.
check_fired() {  # method, epoch second, what
  local lines count t arg ms
  lines=$(logged_since "$1" "$since_ms")
  count=$(grep -c . <<<"$lines")
  read -r t _ arg <<<"$lines"
  # Both on the real clock, where the program's second begins at real_us_of exactly.
  ms=$((${t/./} - $(real_us_of "$2") / 1000))
  if [ "$count" -eq 1 ] && [ "$arg" = False ] && [ "$ms" -ge -1 ] && [ "$ms" -lt 1000 ]; then
    pass "$3: one $1(False) reached logind, $ms ms into the program's $(hms "$2")"
  elif [ "$count" -eq 0 ]; then
    fail "$3: $1 should reach logind during the program's $(hms "$2"); nothing came (log: $work/logind.log)"
  else
    fail "$3: one $1(False) should reach logind within the program's $(hms "$2"), got $count call(s), the first '$arg' at $ms ms into it"
  fi
}

# ---------------------------------------------------------------- 2. 取消设置 disarms

click_at 232 244
xdotool type --delay 20 "$song"
mark
cancel_at=$(second_ahead 7)
type_time "$cancel_at"
click_at 444 164  # 重启
confirm 重启
click_at 56 164  # 开启闹钟
confirm 开启闹钟
disarm
in_time "$cancel_at" "a restart and the alarm"
sleep_until_us $(($(real_us_of "$cancel_at") + 1500000))
got=$(logged_since Reboot "$since_ms")
if [ -z "$got" ]; then
  pass "no Reboot at $(hms "$cancel_at") after 取消设置"
else
  fail "a restart cancelled with 取消设置 should not happen at $(hms "$cancel_at"), logind got: $got"
fi
if compgen -G "$played*" >/dev/null; then
  fail "an alarm cancelled with 取消设置 should not play at $(hms "$cancel_at"), the device was opened and got $(played_bytes) bytes"
  for file in "$played"*; do mv "$file" "$work/cancelled-${file##*/}"; done
else
  pass "no alarm at $(hms "$cancel_at") after 取消设置"
fi

# ---------------------------------------------------------------- 3. a shut-down at its second

mark
power_at=$(second_ahead 5)
type_time "$power_at"
click_at 356 164  # 关机
confirm 关机
in_time "$power_at" "the shut-down"
sleep_until_us $(($(real_us_of "$power_at") + 1300000))
check_fired PowerOff "$power_at" "shut-down armed for $(hms "$power_at")"
disarm

# ---------------------------------------------------------------- 4. the alarm plays three times

alarm_at=$(second_ahead 5)
type_time "$alarm_at"
click_at 56 164  # 开启闹钟
confirm 开启闹钟
in_time "$alarm_at" "the alarm"
alarm_real=$(real_us_of "$alarm_at")
sleep_until_us $((alarm_real + 1000000))
# The file device takes the samples as fast as they come: the last write dates the start. File
# times come from the kernel's coarse clock, up to a timer tick (at most 10 ms) behind.
written=$(stat -c %.6Y "$played"* 2>/dev/null | sort -n | head -n1)
[ -n "$written" ] && ms=$((${written/./} / 1000 - alarm_real / 1000))
if [ -n "$written" ] && [ "$ms" -ge -10 ] && [ "$ms" -lt 1000 ]; then
  pass "the alarm played during the program's $(hms "$alarm_at") (written $ms ms into it)"
elif [ -z "$written" ]; then
  fail "the alarm should play during the program's $(hms "$alarm_at"); nothing was played"
else
  fail "the alarm should play during the program's $(hms "$alarm_at"); last written $ms ms from its start"
fi
size_then=$(played_bytes)
sleep 1
size_now=$(played_bytes)
want=$((3 * one_play))
if [ "$size_now" -eq "$size_then" ] && [ $((size_now - want)) -le "$tolerance" ] &&
  [ $((want - size_now)) -le "$tolerance" ] && alive "$app"; then
  pass "the alarm played the song three times and stopped ($size_now bytes, one play $one_play)"
else
  fail "the alarm should play the song three times ($want ± $tolerance bytes) and stop: $size_then then $size_now bytes a second later$(alive "$app" || echo ', and the program died')"
fi
disarm

# ---------------------------------------------------------------- 5. a restart at its second

mark
restart_at=$(second_ahead 5)
type_time "$restart_at"
click_at 444 164  # 重启
confirm 重启
in_time "$restart_at" "the restart"
sleep_until_us $(($(real_us_of "$restart_at") + 1300000))
check_fired Reboot "$restart_at" "restart armed for $(hms "$restart_at")"

# Every thread runs with the short slice the program asks for as it starts (the player's and
# logind's workers among them), where the kernel has custom slices (6.12 on) to show in /proc.
IFS=. read -r kernel_major kernel_minor _ <<<"$(uname -r)"
if ((kernel_major > 6 || (kernel_major == 6 && ${kernel_minor%%[!0-9]*} >= 12))); then
  slices=$(for t in /proc/"$app"/task/*; do
    printf '%s=%s\n' "$(tr ' ' _ <"$t/comm")" "$(awk '/^se.slice/ {print $3}' "$t/sched")"
  done 2>/dev/null)
  if [ -n "$slices" ] && ! grep -qv '=1000000$' <<<"$slices"; then
    pass "all $(grep -c . <<<"$slices") threads of the program run with 1 ms slices"
  else
    fail "every thread of the program should run with a 1 ms slice, got: $(echo $slices)"
  fi
fi

# Nothing fired twice or late, over the whole run.
calls=$(awk '{print $2 "(" $3 ")"}' "$work/logind.log" | sort | uniq -c | awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')
if [ "$calls" = "PowerOff(False) x1, Reboot(False) x1" ]; then
  pass "logind got exactly one PowerOff and one Reboot in the whole run"
else
  fail "logind should get exactly one PowerOff(False) and one Reboot(False) in the whole run, got: ${calls:-nothing}"
fi

# ---------------------------------------------------------------- 6. the link opens off the loop

# A click on the link bar starts the slow opener; all through its 6 s the clock label moves on
# each second, and a shut-down due inside them reaches logind within its second.
disarm  # the restart of 5 is still armed
mark
power_at=$(second_ahead 9)
type_time "$power_at"
click_at 356 164  # 关机
confirm 关机
click_second=$((power_at - 3))
in_time "$click_second" "the shut-down, before the click on the link"
sleep_until_us $(($(real_us_of "$click_second") + 200000))
clicked_us=${EPOCHREALTIME/./}
click_at 252 284  # the link bar
# One screenshot in the middle of each of the program's seconds of the wait.
clock_shots=()
for k in 0 1 2 3 4 5 6; do
  sleep_until_us $(($(real_us_of $((click_second + k))) + 500000))
  shoot
  clock_shots+=("$shot")
  # The pointer rests on the bar, and is free: no grab holds it while the opener runs.
  [ "$k" = 1 ] && pointer_free=$(probe pointer-free)
done
if [ "$pointer_free" = 1 ]; then
  pass "the pointer was free while the opener ran"
else
  fail "the pointer should not stay grabbed while the opener runs, it was at $(hms $((click_second + 1)))"
fi
still=""
for ((k = 1; k < ${#clock_shots[@]}; k++)); do
  changed=$(probe changed "${clock_shots[k - 1]}" "${clock_shots[k]}" $((cx + 176)) $((cy + 104)) 208 24)
  [ "${changed:-0}" -gt 0 ] || still+=" $(hms $((click_second + k - 1)))-$(hms $((click_second + k)))"
done
if [ -z "$still" ]; then
  pass "the clock label changed every second while the opener ran ($(hms "$click_second") to $(hms $((click_second + 6))))"
else
  fail "the clock label should change every second while the opener runs; it stood still from:$still"
fi
check_fired PowerOff "$power_at" "shut-down armed for $(hms "$power_at"), due while the opener ran"
# The opener got the address from the click, and was still running at the shut-down's second.
opener_done() { grep -q '^end ' "$opener_log" 2>/dev/null; }
poll 5 opener_done
read -r _ started_us address <<<"$(grep '^start ' "$opener_log" 2>/dev/null | head -n1)"
read -r _ ended_us <<<"$(grep '^end ' "$opener_log" 2>/dev/null | head -n1)"
starts=$(grep -c '^start ' "$opener_log" 2>/dev/null)
if [ "${starts:-0}" -eq 1 ] && [ "${address:-}" = https://vel.test/ ] &&
  [ "${started_us:-0}" -ge "$clicked_us" ] && [ "${started_us:-0}" -lt $((clicked_us + 1000000)) ] &&
  [ "${ended_us:-0}" -gt $(($(real_us_of "$power_at") + 1000000)) ]; then
  pass "the click started the slow xdg-open with https://vel.test/ $(((started_us - clicked_us) / 1000)) ms after it, still running past $(hms "$power_at")"
else
  fail "the click should start xdg-open once with https://vel.test/, running past $(hms "$power_at"); its log: $(tr '\n' ';' <"$opener_log" 2>/dev/null)"
fi
# The program turns X shared memory off for itself only: the opener gets the user's environment.
mitshm=$(sed -n 's/^mitshm //p' "$opener_log" 2>/dev/null | head -n1)
if [ "$mitshm" = unset ]; then
  pass "the opener gets the user's environment, without QT_XCB_NO_MITSHM"
else
  fail "the opener should not get QT_XCB_NO_MITSHM, which the user did not set: '${mitshm:-no log}'"
fi
# Still running when the program stopped waiting for it: an opened link, in its visited blue.
park_pointer
sleep 0.3
shoot
visited=$(measure ink 0 272 504 24 0 0 255)
if [ "${visited:-0}" -ge 50 ]; then
  pass "the link bar shows its visited blue after the open ($visited blue pixels)"
else
  fail "the link bar should show its visited blue after the open: ${visited:-no} blue pixels"
fi
disarm

# ---------------------------------------------------------------- 7. only the private bus

# Paths of the listening sockets that the program's unix sockets are connected to.
peer_paths() {
  ss -xpn 2>/dev/null | awk -v me="pid=$app," '
    { local_of[$6] = $5 }
    index($0, me) { peers[$8] = 1 }
    END { for (p in peers) if (p in local_of) print local_of[p] }' | sort -u
}
env_bus=$(tr '\0' '\n' <"/proc/$app/environ" 2>/dev/null | sed -n 's/^DBUS_SYSTEM_BUS_ADDRESS=//p')
peers=$(peer_paths)
on_real=$(grep -xF "$(printf '%s\n' "${real_bus_paths[@]}")" <<<"$peers")
if [ "$env_bus" = "$bus_address" ] && grep -qxF "$bus_socket" <<<"$peers" && [ -z "$on_real" ]; then
  pass "the program talks to the private bus only (connected to: $(echo $peers))"
else
  fail "the program should use only the private bus $bus_address: its DBUS_SYSTEM_BUS_ADDRESS is '$env_bus', connected to: $(echo ${peers:-nothing})${on_real:+, the real bus $on_real}"
fi

# ---------------------------------------------------------------- 8. nothing left behind

activate "$win"
xdotool key Escape
ended() { ! alive "$app"; }
poll 5 ended && wait "$app"
stop_all
left=""
for pid in $(marked); do left+=" $pid($(cat "/proc/$pid/comm" 2>/dev/null))"; done
if [ -z "$left" ]; then
  pass "no process started by the test is left"
else
  fail "processes started by the test are still running:$left"
fi

summary
[ "$failed" -eq 0 ]
