#!/usr/bin/env bash
# Writes the player target's seed files into DIR: tiny MP3 tones made here with sox and lame (so
# no audio is kept in the repository), and a few files that are no MP3 at all.
# Usage: make_corpus.sh DIR
set -euo pipefail
out=${1:?usage: make_corpus.sh DIR}
for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "make_corpus.sh: $tool is missing (packages: sox lame)" >&2; exit 1; }
done
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# tone NAME RATE CHANNELS SECONDS LAME_OPTIONS...
tone() {
  local name=$1 rate=$2 channels=$3 seconds=$4
  shift 4
  sox -n -r "$rate" -c "$channels" -b 16 "$tmp/$name.wav" synth "$seconds" sine 440 vol 0.5
  # lame would pick a lower rate for low bit rates on its own; keep the one named.
  lame --quiet --resample "$(awk -v r="$rate" 'BEGIN { printf "%g", r / 1000 }')" "$@" \
    "$tmp/$name.wav" "$out/$name.mp3"
}
tone mono-44k-32k 44100 1 0.05 -b 32
tone stereo-22k-64k 22050 2 0.1 -b 64
tone mono-8k-8k 8000 1 0.2 -b 8                       # MPEG 2.5
tone stereo-48k-vbr 48000 2 0.1 -V 9                  # variable rate, with its Xing header
tone joint-32k-tagged 32000 2 0.05 -b 96 -m j --add-id3v2 --tt tone --ta sox
tone mono-16k-nohdr 16000 1 0.1 -b 24 -t              # no Info header

: >"$out/empty"
printf 'not an mp3 file\n' >"$out/text.txt"
printf 'ID3\004\000\000\000\000\000\010tiny' >"$out/id3-header-only"
# A tone cut short in its second frame.
head -c 300 "$out/stereo-22k-64k.mp3" >"$out/cut-short.mp3"
