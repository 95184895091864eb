#!/bin/sh
# Regenerates veltrim.ico (icon group 101 of veltrim.exe) from veltrim_icon.svg: six sizes,
# 16 to 256 px. Needs rsvg-convert (librsvg2-bin) and convert (imagemagick).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 24 32 48 64 256; do
    rsvg-convert -w "$size" -h "$size" "$here/veltrim_icon.svg" -o "$work/icon_$size.png"
done
convert "$work/icon_16.png" "$work/icon_24.png" "$work/icon_32.png" "$work/icon_48.png" \
    "$work/icon_64.png" "$work/icon_256.png" "$here/veltrim.ico"
echo "wrote $here/veltrim.ico"
