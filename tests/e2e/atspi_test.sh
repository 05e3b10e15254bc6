#!/usr/bin/env bash
# The real program read as a screen reader reads it: its own session bus and accessibility bus,
# Qt's AT-SPI bridge on, and the tree walked with pyatspi (atspi_probe.py).
# Usage: atspi_test.sh PATH_TO_PELLOWIN
set -u

exe=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_lib.sh"

launcher=/usr/libexec/at-spi-bus-launcher
[ -n "$exe" ] || fatal "usage: atspi_test.sh PATH_TO_PELLOWIN"
[ -x "$exe" ] || fatal "program not found or not executable: $exe"
require_tools "packages: xvfb x11-utils xdotool dbus at-spi2-core python3-pyatspi" \
  Xvfb xdpyinfo xdotool dbus-daemon dbus-send "$launcher" /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fatal "pyatspi is missing (package: python3-pyatspi)"

e2e_start pellowin-atspi
e2e_environment
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
start_xvfb

# A session bus of our own, so the bridge and the reader meet on the same accessibility bus.
# No tray is tested here, so a session bus does no harm.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus"
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork >"$work/session-bus.log" 2>&1 &
started+=($!)
session_up() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; }
poll 10 session_up || fatal "the session bus did not come up (see $work/session-bus.log)"
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
started+=($!)
# Asked of the bus first: a call to a name nobody owns yet would start a second launcher.
a11y_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' &&
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      2>/dev/null | grep -q unix:
}
poll 10 a11y_up || fatal "the accessibility bus did not come up (see $work/launcher.log)"

# First on the program's PATH: an xdg-open that notes what it was asked to open.
opened=$work/opened
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

PATH=$work/bin:$PATH QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$exe" \
  >"$work/pellowin.log" 2>&1 &
app=$!
wait_for_window

# probe_atspi COMMAND: the probe's PASS and FAIL lines counted here, and a crash as a failure.
probe_atspi() {
  local out=$work/probe-$1.out rc verdict what
  timeout 60 /usr/bin/python3 "$here/atspi_probe.py" "$1" "$app" >"$out" 2>>"$work/probe.log"
  rc=$?
  while IFS=' ' read -r verdict what; do
    case $verdict in
      PASS) pass "$what" ;;
      FAIL) fail "$what" ;;
    esac
  done <"$out"
  [ "$rc" -eq 0 ] || fail "atspi_probe.py $1 ended with code $rc (see $work/probe.log)"
}

probe_atspi tree
probe_atspi clock
probe_atspi press-link
link_opened() { [ "$(cat "$opened" 2>/dev/null)" = "https://vel.test/" ]; }
if poll 5 link_opened; then
  pass "the link's press action opens https://vel.test/"
else
  fail "the link's press action should run xdg-open https://vel.test/, it got '$(cat "$opened" 2>/dev/null)'"
fi

# With the bridge on, the program still ends cleanly (under the sanitizers: with nothing leaked).
xdotool windowfocus "$win" sleep 0.2 key Escape
if poll 5 eval '! alive "$app"'; then
  wait "$app"
  code=$?
  app=""
  if [ "$code" -eq 0 ]; then pass "Esc ends the program with 0"; else fail "Esc: exit code $code, want 0 (log: $work/pellowin.log)"; fi
else
  fail "Esc did not end the program"
fi

note_first=1
summary
[ "$failed" -eq 0 ]
