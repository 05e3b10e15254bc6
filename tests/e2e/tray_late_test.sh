#!/usr/bin/env bash
# A window minimised for want of a notification area, brought back through the window manager,
# then hidden into a notification area that came later: a double-click on the icon must bring
# it back on screen, not minimised where a desktop with no task bar cannot reach it.
# Usage: tray_late_test.sh PATH_TO_PELLOWIN
set -u

exe=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_lib.sh"

[ -n "$exe" ] || fatal "usage: tray_late_test.sh PATH_TO_PELLOWIN"
[ -x "$exe" ] || fatal "program not found or not executable: $exe"
require_tools "packages: xvfb openbox trayer xdotool x11-utils python3" \
  Xvfb openbox trayer xdotool xwininfo xprop xdpyinfo timeout /usr/bin/python3

e2e_start pellowin-tray-late
e2e_environment
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
start_xvfb
start_openbox

XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR "$exe" >"$work/pellowin.log" 2>&1 &
app=$!
wait_for_window

wm_state() { xprop -id "$win" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'; }
net_hidden() { xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
iconic() { [ "$(wm_state)" = Iconic ] && net_hidden; }
on_screen() { read_geometry && [ "$map_state" = IsViewable ] && [ "$(wm_state)" = Normal ] && ! net_hidden; }
unmapped() { read_geometry && [ "$map_state" = IsUnMapped ]; }
icons_there() { icons=$(probe tray-icons "$app") && [ -n "$icons" ]; }
describe() { echo "map state ${map_state:-?}, WM_STATE $(wm_state), $(xprop -id "$win" _NET_WM_STATE 2>/dev/null)"; }

poll 5 on_screen
park_pointer
read_geometry
click_at 444 116  # 最小化到系统托盘, with no notification area
if poll 5 iconic; then
  pass "no notification area: 最小化到系统托盘 minimises the window"
else
  fatal "no notification area: the window should be minimised ($(describe))"
fi

# The window manager brings it back, as a task bar or a pager would.
xdotool windowactivate "$win" >/dev/null 2>&1
if poll 5 on_screen; then
  pass "the window manager brings the window back on screen"
else
  fatal "the window manager should have brought the window back ($(describe))"
fi

start_trayer
park_pointer
read_geometry
click_at 444 116  # 最小化到系统托盘, now into trayer
if poll 5 unmapped && poll 5 icons_there; then
  pass "with a notification area come late: 最小化到系统托盘 hides the window into it"
else
  fatal "the window should be hidden with an icon in the tray ($(describe), icons: ${icons:-none})"
fi

read -r icon ix iy iw ih <<<"$(head -n1 <<<"$icons")"
icon_viewable() { xwininfo -id "$icon" 2>/dev/null | grep -q 'Map State: IsViewable'; }
poll 3 icon_viewable
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) sleep 0.3
xdotool click --repeat 2 --delay 80 1
# Long enough for a minimised state to be set after the window is mapped.
if poll 5 on_screen && sleep 1 && on_screen; then
  pass "a double-click on the icon brings the window back on screen, not minimised"
else
  fail "after a double-click on the icon the window should be on screen ($(describe))"
fi
summary
[ "$failed" -eq 0 ]
