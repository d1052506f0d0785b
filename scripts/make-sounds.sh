#!/usr/bin/env bash
# Makes the four sounds of src/sounds: the reminder chime (RIFF WAVE, mono,
# 22,050 Hz, 16-bit, 70,560 samples) and three calm generated tone pieces in
# mono Ogg Opus that stand in for the recorded calls to prayer, which the
# project cannot bundle. Needs g++ and opusenc (opus-tools).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/src/sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -o "$work/synth" "$root/scripts/sound-synth/synth.cpp"
mkdir -p "$out"
"$work/synth" chime "$out/chime.wav"

serial=1
for name in sunni fajr shia; do
  "$work/synth" "$name" "$work/$name.wav"
  # A fixed serial number keeps the output identical from run to run.
  opusenc --quiet --bitrate 40 --downmix-mono --serial "$serial" \
    --title "Peloryn ${name} tone" --artist "the Peloryn project" \
    "$work/$name.wav" "$out/adhan-$name.ogg"
  serial=$((serial + 1))
done
