# Installs the Debian packages named, skipping those already there. Sourced by the set-up scripts.
need_packages() {
  local missing=()
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  for p in "$@"; do
    if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      "${sudo[@]}" dpkg --add-architecture i386
    fi
  done
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

# Building the program: the core, the Qt window and its X hints, sound and power; a Song-style CJK
# font and the audio output modules for running it.
BUILD_PACKAGES=(g++ make cmake pkg-config tzdata qt6-base-dev libgl-dev libxcb1-dev libmpg123-dev
  mpg123 fonts-arphic-uming)
# Testing it besides: GoogleTest, an X server with a window manager and a notification area,
# input and screenshots, a mock logind on a private bus, tone and MP3 makers, a fake clock, the
# accessibility bus and a reader of it.
TEST_PACKAGES=(libgtest-dev xvfb xauth openbox trayer xdotool imagemagick x11-utils dbus
  python3-dbusmock sox lame faketime iproute2 at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  python3-gi)
# The sanitizer build and the fuzz targets: clang with libFuzzer and its sanitizer runtimes.
HARDENING_PACKAGES=(clang libclang-rt-14-dev llvm-14)
# The 32-bit Windows build and its run under Wine.
# GStreamer carries the MP3 decoder and parser that MCI uses under Wine.
WIN32_PACKAGES=(g++-mingw-w64-i686 python3 wine wine32:i386 wine64
  gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386)
