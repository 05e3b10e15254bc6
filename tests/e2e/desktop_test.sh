#!/usr/bin/env bash
# The real program in its own X server, with openbox as window manager and trayer as the
# notification area, driven with xdotool and checked with xwininfo, xprop and screenshots.
# Usage: desktop_test.sh PATH_TO_PELLOWIN
set -u

exe=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_lib.sh"

# ---------------------------------------------------------------- tools

[ -n "$exe" ] || fatal "usage: desktop_test.sh PATH_TO_PELLOWIN"
[ -x "$exe" ] || fatal "program not found or not executable: $exe"
require_tools "packages: xvfb openbox trayer xdotool x11-utils imagemagick python3" \
  Xvfb openbox trayer xdotool xwininfo xprop xdpyinfo import timeout /usr/bin/python3

# ---------------------------------------------------------------- processes and environment

e2e_start pellowin-e2e
e2e_environment
# The test arms a real shut-down for 2099: without a system bus it could never happen anyway.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"

# ---------------------------------------------------------------- X server, window manager, tray

start_xvfb
start_openbox
start_trayer

# ---------------------------------------------------------------- checks on the program's windows

title="Pellowin - Velmora软件站|vel.test"
screen_w=1024
screen_h=768
outer_w=507
outer_h=328

centred() {
  read_geometry && [ "$ow" -eq "$outer_w" ] && [ "$oh" -eq "$outer_h" ] &&
    [ "$ox" -eq $(((screen_w - outer_w) / 2)) ] && [ "$oy" -eq $(((screen_h - outer_h) / 2)) ]
}
check_placement() {  # $1: when
  poll 5 centred
  read_geometry
  local got="outer ${ow}x${oh} at ($ox,$oy), frame l=$fl r=$fr t=$ft b=$fb"
  if [ "$ow" -eq "$outer_w" ] && [ "$oh" -eq "$outer_h" ]; then
    pass "$1: outer size ${outer_w}x${outer_h} ($got)"
  else
    fail "$1: outer size should be ${outer_w}x${outer_h}, got $got"
  fi
  if [ "$ox" -eq $(((screen_w - outer_w) / 2)) ] && [ "$oy" -eq $(((screen_h - outer_h) / 2)) ]; then
    pass "$1: centred at ($ox,$oy)"
  else
    fail "$1: outer top-left should be ($(((screen_w - outer_w) / 2)),$(((screen_h - outer_h) / 2))), got $got"
  fi
}

# Dark caption pixels of 关机, client (320,144) 72x40, inside its border.
shutdown_caption_dark() { measure dark 330 152 52 24 100; }

# ---------------------------------------------------------------- 1. the window

XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR "$exe" >"$work/pellowin.log" 2>&1 &
app=$!  # stopped first, and reaped by the Esc check

wait_for_window
got_title=$(xprop -id "$win" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
if [ "$got_title" = "$title" ]; then
  pass "window title is '$title'"
else
  fail "window title should be '$title', got '$got_title'"
fi
check_placement "at start"

# ---------------------------------------------------------------- 2. what it shows

# Repainting can lag behind mapping on a busy machine: retake a few times before failing.
draws_right() {
  shoot
  heading=$(measure ink 16 16 128 24 192 96 0)     # 设置闹钟时间： in orange
  clock=$(measure ink 176 104 208 24 255 0 0)      # the clock label in red
  # A date and time reaches past x 280; the stored caption 现在标准时间 ends at 272.
  clock_long=$(measure ink 280 104 104 24 255 0 0)
  heading_red=$(measure ink 16 16 128 24 255 0 0)  # no red in the heading
  group=$(measure edge-row 2 260 498 10)           # the group frame's top line
  dark_before=$(shutdown_caption_dark)
  [ "$heading" -ge 100 ] && [ "$heading_red" -eq 0 ] && [ "$clock" -ge 100 ] &&
    [ "$clock_long" -ge 10 ] && [ "$group" -ge 480 ] && [ "$dark_before" -ge 10 ] &&
    prompts_drawn
}
# The three time boxes' prompts: their dark pixels now, and the screenshot they were seen in.
prompts_drawn() {
  hour=$(measure dark 254 59 47 18 100)
  minute=$(measure dark 330 59 43 18 100)
  second=$(measure dark 398 59 39 18 100)
  prompt_shot=$shot
  [ "$hour" -ge 10 ] && [ "$minute" -ge 10 ] && [ "$second" -ge 10 ]
}
park_pointer
poll 3 draws_right
if [ "$heading" -ge 100 ] && [ "$heading_red" -eq 0 ]; then
  pass "heading drawn in orange ($heading orange pixels, no red)"
else
  fail "heading at client (16,16) 128x24 should be orange RGB(192,96,0): $heading orange, $heading_red red pixels"
fi
first_shot=$shot
check_clock
if [ "$group" -ge 480 ]; then
  pass "group frame line at client y 260..270 ($group of 498 pixels)"
else
  fail "group frame should draw a line across client x 2..500 near y 264: best row has $group of 498"
fi
if [ "$dark_before" -ge 10 ]; then
  pass "关机 caption drawn dark while enabled ($dark_before dark pixels)"
else
  fail "关机 caption should be dark while enabled: $dark_before dark pixels"
fi

# The focus starts on 按钮1 (选择闹钟歌曲): Space opens the song dialog, which Qt titles
# "Open" as the program gives it no title. Any other button would open a message box or nothing.
activate "$win"
xdotool key space
if poll 5 other_appears && [ "$(cut -f2 <<<"$other")" = Open ]; then
  pass "Space on the initial focus opens the file dialog"
  activate "$(cut -f1 <<<"$other")"
  xdotool key Escape
  if poll 5 others_gone; then pass "Escape closes the file dialog"; else fail "Escape left the file dialog open"; fi
  close_others
else
  fail "Space should open the file dialog (title Open) from 按钮1, got: '${other:-nothing}'"
  close_others
fi

# Returning from the dialog must not focus a time box: that would empty its prompt. Each box
# must look exactly as it did at start, when its prompt was seen drawn.
if [ "$hour" -ge 10 ] && [ "$minute" -ge 10 ] && [ "$second" -ge 10 ]; then
  pass "time boxes show their prompts at start ($hour/$minute/$second dark pixels)"
else
  fail "time boxes should show their prompts at start: hour $hour, minute $minute, second $second dark pixels (want >= 10)"
fi
box_changed() { probe changed "$prompt_shot" "$shot" $((cx + $1)) $((cy + 59)) "$2" 18; }
prompts_kept() {
  park_pointer
  shoot
  hour_changed=$(box_changed 254 47)
  minute_changed=$(box_changed 330 43)
  second_changed=$(box_changed 398 39)
  [ "$hour_changed" -eq 0 ] && [ "$minute_changed" -eq 0 ] && [ "$second_changed" -eq 0 ]
}
if poll 2 prompts_kept; then
  pass "time boxes still show their prompts after the dialog"
else
  fail "a time box changed after the dialog: hour $hour_changed, minute $minute_changed, second $second_changed pixels differ from the start"
fi

# ---------------------------------------------------------------- 3. arming a shut-down

# A second of a year far ahead, so that it is still to come whenever the test runs.
click_at 101 68
xdotool key ctrl+a
xdotool type --delay 60 2099
click_at 277 68
xdotool type --delay 60 23
click_at 351 68
xdotool type --delay 60 59
click_at 417 68
xdotool type --delay 60 59
click_at 356 164  # 关机
if poll 5 other_appears && [ "$(cut -f2 <<<"$other")" = "信息：" ]; then
  pass "关机 shows a message box titled 信息："
else
  fail "关机 should show a message box titled 信息：, got: '${other:-nothing}'"
fi
if [ -n "${other:-}" ]; then
  activate "$(cut -f1 <<<"$other")"
  xdotool key Return
  if poll 5 others_gone; then
    pass "Return closes the message box"
  else
    fail "Return left the message box open"
    close_others
  fi
fi

# Disabled, the same caption keeps at most a quarter of the dark pixels it had enabled.
greyed() {
  park_pointer
  shoot
  dark_after=$(shutdown_caption_dark)
  [ $((dark_after * 4)) -le "$dark_before" ]
}
if poll 2 greyed; then
  pass "关机 caption greyed once armed ($dark_before -> $dark_after dark pixels)"
else
  fail "关机 caption should turn grey once armed: $dark_before -> $dark_after dark pixels"
fi
click_at 356 164
sleep 1.5
stray=$(others)
if [ -z "$stray" ]; then
  pass "a second click on the disabled 关机 shows nothing"
else
  fail "a second click on 关机 should do nothing, got window: $stray"
  close_others
fi

# ---------------------------------------------------------------- 4. into the tray and back

unmapped() { read_geometry; [ "$map_state" = IsUnMapped ]; }
viewable() { read_geometry; [ "$map_state" = IsViewable ]; }
icons_there() { icons=$(probe tray-icons "$app") && [ -n "$icons" ]; }
icon_viewable() { xwininfo -id "$icon" 2>/dev/null | grep -q 'Map State: IsViewable'; }

for round in 1 2; do
  park_pointer
  read_geometry
  click_at 444 116  # 最小化到系统托盘
  if poll 5 unmapped; then
    pass "round $round: 最小化到系统托盘 hides the window"
  else
    fail "round $round: the window should be unmapped after 最小化到系统托盘, map state $map_state"
  fi
  # A duplicate icon may come a moment after the first one.
  poll 5 icons_there && sleep 0.5
  icons=$(probe tray-icons "$app")
  count=$(grep -c . <<<"$icons")
  if [ "$count" -eq 1 ]; then
    pass "round $round: the tray holds exactly one icon of the program"
  else
    fail "round $round: the tray should hold one icon of the program, holds $count"
  fi
  [ "$count" -ge 1 ] || fatal "round $round: no tray icon to double-click"
  read -r icon ix iy iw ih <<<"$(head -n1 <<<"$icons")"
  poll 3 icon_viewable
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) sleep 0.3
  xdotool click --repeat 2 --delay 80 1
  if poll 5 viewable; then
    pass "round $round: a double-click on the icon shows the window again"
  else
    fail "round $round: the window should be mapped after a double-click on the icon, map state $map_state"
    xdotool windowmap "$win"
  fi
  check_placement "round $round, back from the tray"
done

# ---------------------------------------------------------------- 5. Esc ends the program

park_pointer
activate "$win"
xdotool key Escape
ended() { ! alive "$app"; }
if poll 5 ended; then
  wait "$app"
  rc=$?
  app=""
  if [ "$rc" -eq 0 ]; then pass "Esc ends the program with exit code 0"; else fail "Esc ended the program with exit code $rc, want 0"; fi
else
  fail "Esc should end the program; still running after 5 s"
fi

summary
[ "$failed" -eq 0 ]
