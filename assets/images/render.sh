#!/usr/bin/env bash
# Renders the background images from their editable SVG sources in src/ (rsvg-convert from
# Debian's librsvg2-bin). The PNGs are committed; run this after changing a source.
set -euo pipefail
cd "$(dirname "$0")"
for source in src/*.svg; do
  name=$(basename "$source" .svg)
  rsvg-convert --width 1920 --height 1080 --format png --output "$name.png" "$source"
  echo "$name.png"
done
