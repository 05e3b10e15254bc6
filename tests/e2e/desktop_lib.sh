# shellcheck shell=bash
# Shared set-up of the end-to-end scripts: results, processes and clean-up, the X server with
# openbox and trayer, and helpers on the program's windows. Sourced, never run.
# Callers set $exe, and $work once e2e_start has run.

here=${here:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
probe() { /usr/bin/python3 "$here/xprobe.py" "$@"; }

passed=0
failed=0
pass() { echo "PASS $*"; passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
# With note_first=1 the folder kept after a failure is named before the count, which then
# closes the output.
summary() {
  if [ "${note_first:-}" = 1 ] && [ "$failed" -gt 0 ] && [ -n "${work:-}" ]; then
    echo "screenshots and logs kept in $work"
  fi
  echo "$passed passed, $failed failed"
}
# A failure after which nothing else can be checked.
fatal() {
  fail "$*"
  summary
  exit 1
}

# require_tools HINT TOOL...: fatal unless every tool is on PATH.
require_tools() {
  local hint=$1 tool missing=()
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] || fatal "missing tools: ${missing[*]} ($hint)"
}

# ---------------------------------------------------------------- processes and clean-up

started=()  # every process this script started, in order
app=""

alive() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }

stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do alive "$1" || break; sleep 0.1; done
  alive "$1" && kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

stop_all() {
  local i
  [ -n "$app" ] && stop "$app"
  app=""
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do stop "${started[i]}"; done
  started=()
}

cleanup() {
  stop_all
  if [ "$failed" -eq 0 ]; then
    rm -rf "$work"
  elif [ "${note_first:-}" != 1 ]; then
    echo "screenshots and logs kept in $work"
  fi
}

# e2e_start PREFIX: the work folder and the clean-up trap.
e2e_start() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  trap cleanup EXIT
  trap 'exit 130' INT TERM HUP
}

# poll SECONDS COMMAND...: true once COMMAND succeeds, false if it never does in time.
poll() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# ---------------------------------------------------------------- environment

e2e_environment() {
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  # No desktop session may leak in: its theme would change the look, and a D-Bus tray watcher
  # would take the icon away from trayer.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION SESSION_MANAGER
  unset QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
    QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
  export QT_QPA_PLATFORM=xcb
  pin_fonts
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"  # fails fast, starts no bus
}

# Only the font that set-up installs, so a machine with more fonts draws the same pixels.
pin_fonts() {
  local dir=/usr/share/fonts/truetype/arphic
  [ -f "$dir/uming.ttc" ] || fatal "the test font $dir/uming.ttc is missing (package: fonts-arphic-uming)"
  cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$dir</dir>
  <cachedir>$work/fontconfig</cachedir>
</fontconfig>
EOF
  export FONTCONFIG_FILE=$work/fonts.conf
}

# ---------------------------------------------------------------- X server, window manager, tray

start_xvfb() {
  local n
  display=""
  for n in $(seq 91 130); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    started+=("$xvfb")
    # Done waiting once it answers or has given up; ours only if the lock names our process,
    # as another server may have won the number.
    settled() { ! alive "$xvfb" || xdpyinfo -display ":$n" >/dev/null 2>&1; }
    if poll 10 settled && alive "$xvfb" && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb" ]; then
      display=":$n"
      break
    fi
    stop "$xvfb"
  done
  [ -n "$display" ] || fatal "could not start Xvfb on any display from :91 to :130 (see $work/xvfb.log)"
  export DISPLAY=$display
  echo "Xvfb on $DISPLAY"
}

start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  started+=($!)
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  poll 10 wm_ready || fatal "openbox did not take over the screen (see $work/openbox.log)"
}

start_trayer() {
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
    >"$work/trayer.log" 2>&1 &
  started+=($!)
  tray_ready() { [ "$(probe tray-owner)" != 0x0 ]; }
  poll 10 tray_ready || fatal "trayer did not take the notification area (see $work/trayer.log)"
}

# ---------------------------------------------------------------- helpers on the program's windows

# wait_for_window: sets $win to the program's main window once shown; fatal if none comes.
wait_for_window() {
  window_shown() {
    win=$(xdotool search --onlyvisible --pid "$app" --name '^Pellowin - ' 2>/dev/null | head -n1)
    [ -n "$win" ] || ! alive "$app"
  }
  poll 15 window_shown
  if [ -z "$win" ]; then
    alive "$app" || { wait "$app"; fatal "the program exited with code $? before showing its window (log: $work/pellowin.log)"; }
    fatal "no window titled 'Pellowin - …' appeared within 15 s (log: $work/pellowin.log)"
  fi
}

# Client origin and size, and the frame the window manager put around it.
read_geometry() {
  local info extents
  info=$(xwininfo -id "$win" 2>/dev/null) || return 1
  cx=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
  cy=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
  cw=$(awk '/^  Width:/{print $2}' <<<"$info")
  ch=$(awk '/^  Height:/{print $2}' <<<"$info")
  map_state=$(awk '/Map State/{print $3}' <<<"$info")
  extents=$(xprop -id "$win" -notype _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r fl fr ft fb <<<"$extents"
  [ -n "${fb:-}" ] || return 1
  ox=$((cx - fl)) oy=$((cy - ft)) ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
}

# Managed windows of the program other than the main one: dialogs and message boxes.
others() { probe clients "$app" | awk -F'\t' -v main="$(printf '0x%x' "$win")" '$1 != main'; }
other_appears() { other=$(others | head -n1) && [ -n "$other" ]; }
others_gone() { [ -z "$(others)" ]; }
# After a failed check, so that the next ones start from the main window alone.
close_others() {
  local w
  for w in $(others | cut -f1); do
    activate "$w"
    xdotool key Escape
  done
  poll 3 others_gone
}

shot_n=0
shoot() {  # sets $shot to a fresh screenshot of the whole screen
  shot_n=$((shot_n + 1))
  shot=$work/shot$shot_n.ppm
  import -window root -depth 8 "ppm:$shot"
}
# Measures on the last screenshot, in client coordinates: KIND X Y W H ARGS...
measure() {
  local kind=$1 x=$2 y=$3 w=$4 h=$5
  shift 5
  probe "$kind" "$shot" $((cx + x)) $((cy + y)) "$w" "$h" "$@"
}
# The clock label (client 176,104 208x24) as measured into $clock and $clock_long: red, as long
# as a date and time; then moving on from $first_shot within 3 s.
check_clock() {
  if [ "$clock" -ge 100 ] && [ "$clock_long" -ge 10 ]; then
    pass "clock label drawn in red, as long as a date and time ($clock red pixels, $clock_long past x 280)"
  else
    fail "clock label at client (176,104) 208x24 should show a date and time in red: $clock red pixels, $clock_long past x 280"
  fi
  ticked() {
    shoot
    clock_changed=$(probe changed "$first_shot" "$shot" $((cx + 176)) $((cy + 104)) 208 24)
    [ "$clock_changed" -gt 0 ]
  }
  if poll 3 ticked; then
    pass "clock label changes as the seconds go by"
  else
    fail "clock label at client (176,104) 208x24 stayed the same for 3 s"
  fi
}

# No --sync on moves: it waits for ever when the pointer is already there. The server keeps
# the order of the move and the click anyway.
click_at() {  # client coordinates
  xdotool mousemove $((cx + $1)) $((cy + $2)) sleep 0.1 click 1
}
# Keys go to the active window; the window manager may refuse, so never wait for ever.
activate() { timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1; }
park_pointer() { xdotool mousemove 1 1 sleep 0.1; }  # no hover highlight in screenshots

# ---------------------------------------------------------------- a private system bus

# start_private_bus: a dbus-daemon of our own, exported as the system bus; fatal unless the
# address then leads to that daemon, so nothing run here can reach the machine's real bus.
start_private_bus() {
  bus_socket=$work/system_bus_socket
  bus_address="unix:path=$bus_socket"
  cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$bus_address</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/> <allow send_destination="*"/> <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.log" 2>&1 &
  bus_pid=$!
  started+=("$bus_pid")
  bus_up() { [ -n "$(bus_call --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId)" ]; }
  poll 10 bus_up || fatal "the private bus did not come up (see $work/bus.log)"
  export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
  private_bus_only || fatal "DBUS_SYSTEM_BUS_ADDRESS does not lead to the private bus"
}
bus_call() { dbus-send --bus="$bus_address" --print-reply=literal "$@" 2>/dev/null; }

# True only if the system bus address this shell hands on leads to our own daemon, by its pid.
private_bus_only() {
  [ "${DBUS_SYSTEM_BUS_ADDRESS:-}" = "$bus_address" ] && [ -S "$bus_socket" ] &&
    [ "$(dbus-send --system --print-reply=literal --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus 2>/dev/null |
      tr -s ' ' | sed 's/^ //')" = "uint32 $bus_pid" ]
}
