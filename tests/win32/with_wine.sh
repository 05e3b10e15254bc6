#!/usr/bin/env bash
# Runs a command against a throw-away 32-bit Wine prefix on an X server of its own, with a silent
# sound device and an MP3 tone for the player's tests; exits with the command's exit code.
#   bash tests/win32/with_wine.sh ctest --test-dir build-win32 --output-on-failure
set -uo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pellowin-wine.XXXXXX") || exit 1
xvfb_pid=""

cleanup() {
  if [[ -d $work/prefix ]]; then
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$work/prefix wineserver -w >/dev/null 2>&1
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The first free display from :81 up. Xvfb refuses a display whose lock another server holds,
# so a lost race only moves on to the next number.
start_xvfb() {
  local n
  for ((n = 81; n < 200; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      if [[ -S /tmp/.X11-unix/X$n ]]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  echo "with_wine.sh: no X display could be started" >&2
  return 1
}
start_xvfb || exit 1

# Wine keeps its server's socket directory under TMPDIR; this one goes with the rest.
mkdir "$work/tmp" && export TMPDIR=$work/tmp
# A 32-bit prefix: the program is 32-bit, and a prefix of one architecture boots faster.
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
# Wine names host files in the locale's encoding: under C, Chinese file names cannot exist.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No Mono or Gecko install prompt, and no menu entries written into the user's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# winmm needs an audio device that opens; this one swallows the sound.
cat >"$work/asound.conf" <<'EOF'
</usr/share/alsa/alsa.conf>
pcm.!default { type null }
ctl.!default { type hw card 0 }
EOF
export ALSA_CONFIG_PATH=$work/asound.conf

if ! wineboot -i >"$work/wineboot.log" 2>&1; then
  cat "$work/wineboot.log" >&2
  echo "with_wine.sh: wineboot failed" >&2
  exit 1
fi
wineserver -w
# Kept running, so each test process does not start a server of its own.
wineserver -p
# With no window manager on the display, Wine waits 2 s for one each time a window it would
# manage is hidden; windows it does not hand to a manager are hidden at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The Chinese texts in the host's CJK font (fonts-arphic-uming, found through fontconfig), under
# the faces the program asks for and the one Wine links its own UI fonts to. A UTF-16 .reg file,
# because `wine reg add` passes a UTF-8 name like 宋体 on only under a UTF-8 locale.
{
  printf '\xff\xfe'
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"SimSun"="AR PL UMing CN"' '"宋体"="AR PL UMing CN"' | iconv -f UTF-8 -t UTF-16LE
} >"$work/fonts.reg"
if ! wine reg import "Z:${work//\//\\}\\fonts.reg" >/dev/null 2>&1; then
  echo "with_wine.sh: the font replacements could not be imported" >&2
  exit 1
fi

# The player's fixture, made here because the tests run under Wine without sox or lame.
if command -v sox >/dev/null && command -v lame >/dev/null &&
  sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth 0.8 sine 660 2>/dev/null &&
  lame --quiet -b 64 "$work/tone.wav" "$work/tone.mp3"; then
  export PELLOWIN_TEST_MP3="Z:${work//\//\\}\\tone.mp3"
else
  echo "with_wine.sh: no sox or lame; the MP3 tests will skip" >&2
fi

"$@"
exit $?
