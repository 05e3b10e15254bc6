#!/usr/bin/env bash
# The real pellowin.exe under Wine, framed by openbox, checked on screenshots: the orange
# heading and the red clock are drawn, the heading's characters as glyphs rather than the one
# box a font draws for each character it lacks, and the clock ticks.
# Usage: bash tests/win32/with_wine.sh bash tests/win32/wine_screen_test.sh PATH_TO_PELLOWIN_EXE
set -u

exe=${1:-}
source "$(cd "$(dirname "$0")/../e2e" && pwd)/desktop_lib.sh"

[ -f "$exe" ] || fatal "usage: wine_screen_test.sh PATH_TO_PELLOWIN_EXE"
[ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] || fatal "run it through tests/win32/with_wine.sh"
require_tools "packages: wine openbox xdotool x11-utils imagemagick python3" \
  wine openbox xdotool xwininfo xprop import /usr/bin/python3

e2e_start pellowin-wine-e2e
start_openbox
# The prefix leaves windows to Wine; this program's go to openbox, whose frame shows where the
# client area lies.
wine reg add 'HKCU\Software\Wine\AppDefaults\pellowin.exe\X11 Driver' /v Managed /d Y /f \
  >/dev/null 2>&1 || fatal "could not let openbox manage pellowin.exe's windows"

wine "$exe" >"$work/pellowin.log" 2>&1 &
app=$!
wait_for_window
poll 5 read_geometry || fatal "no frame extents on the window $win"

# Repainting can lag behind mapping on a busy machine: retake a few times before failing.
draws_right() {
  shoot
  heading=$(measure ink 16 16 128 24 192 96 0)     # 设置闹钟时间： in orange
  heading_red=$(measure ink 16 16 128 24 255 0 0)  # no red in the heading
  heading_shapes=$(measure shapes 16 16 128 24)     # its seven characters, not one box 7 times
  clock=$(measure ink 176 104 208 24 255 0 0)      # the clock label in red
  # A date and time reaches past x 280; the stored caption 现在标准时间 ends at 272.
  clock_long=$(measure ink 280 104 104 24 255 0 0)
  [ "$heading" -ge 100 ] && [ "$heading_red" -eq 0 ] && [ "$heading_shapes" -ge 5 ] &&
    [ "$clock" -ge 100 ] && [ "$clock_long" -ge 10 ]
}
park_pointer
poll 5 draws_right
first_shot=$shot
if [ "$heading" -ge 100 ] && [ "$heading_red" -eq 0 ]; then
  pass "heading drawn in orange ($heading orange pixels, no red)"
else
  fail "heading at client (16,16) 128x24 should be orange RGB(192,96,0): $heading orange, $heading_red red pixels"
fi
if [ "$heading_shapes" -ge 5 ]; then
  pass "heading drawn as glyphs ($heading_shapes different shapes)"
else
  fail "heading at client (16,16) 128x24 should show 设置闹钟时间： as glyphs: $heading_shapes different shapes (want >= 5; missing glyphs draw as one box)"
fi
check_clock

summary
[ "$failed" -eq 0 ]
