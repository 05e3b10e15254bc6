#!/usr/bin/env bash
# The real program on an X server with no window manager and no notification area: the client
# area is the whole outer size, and hiding into the tray must not lose the window.
# Usage: bare_x_test.sh PATH_TO_PELLOWIN
set -u

exe=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_lib.sh"

[ -n "$exe" ] || fatal "usage: bare_x_test.sh PATH_TO_PELLOWIN"
[ -x "$exe" ] || fatal "program not found or not executable: $exe"
require_tools "packages: xvfb xdotool x11-utils python3" Xvfb xdotool xwininfo xdpyinfo timeout \
  /usr/bin/python3

e2e_start pellowin-bare
e2e_environment
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
start_xvfb

XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR "$exe" >"$work/pellowin.log" 2>&1 &
app=$!
wait_for_window

client() {
  local info
  info=$(xwininfo -id "$win" 2>/dev/null) || return 1
  cx=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
  cy=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
  cw=$(awk '/^  Width:/{print $2}' <<<"$info")
  ch=$(awk '/^  Height:/{print $2}' <<<"$info")
  map_state=$(awk '/Map State/{print $3}' <<<"$info")
}
whole() { client && [ "$cw" -eq 507 ] && [ "$ch" -eq 328 ] && [ "$cx" -eq 258 ] && [ "$cy" -eq 220 ]; }
if poll 5 whole; then
  pass "no window manager: client area is the whole 507x328, centred at (258,220)"
else
  fail "no window manager: client should be 507x328 at (258,220), got ${cw}x${ch} at ($cx,$cy)"
fi

# With no window manager nobody gives the window the keyboard: take it as a user's click would.
xdotool windowfocus "$win" sleep 0.2 key Escape
if poll 5 eval '! alive "$app"'; then
  wait "$app"
  code=$?
  if [ "$code" -eq 0 ]; then pass "Esc ends the program with 0"; else fail "exit code $code, want 0"; fi
else
  fail "Esc did not end the program"
fi

# 最小化到系统托盘 with no notification area: the window must stay on screen, not vanish.
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR "$exe" >"$work/pellowin2.log" 2>&1 &
app=$!
wait_for_window
poll 5 whole
click_at $((392 + 52)) $((104 + 12))
sleep 1
client
if [ "$map_state" = IsViewable ] && alive "$app"; then
  pass "no notification area: the tray button leaves the window on screen"
else
  fail "no notification area: the window was hidden with no way back (map state $map_state)"
fi
summary
[ "$failed" -eq 0 ]
