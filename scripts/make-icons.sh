#!/usr/bin/env bash
# Renders the application icons of desktop/icons from icon.svg: the three
# PNG bundle icons and icon.ico with 16, 24, 32, 48, 64 and 256 pixel
# images. Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
icons="$root/desktop/icons"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { rsvg-convert --width "$1" --height "$1" --format png "$icons/icon.svg" -o "$2"; }

render 32 "$icons/32x32.png"
render 128 "$icons/128x128.png"
render 256 "$icons/128x128@2x.png"

for size in 16 24 32 48 64 256; do
  render "$size" "$work/$size.png"
done
# The small images as 32-bit bitmaps, the 256 one PNG-compressed as usual.
icotool --create --output "$icons/icon.ico" \
  "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  --raw="$work/256.png"
