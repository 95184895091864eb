#!/usr/bin/env bash
# Renders the background images from their editable SVG sources in src/ (rsvg-convert from
# Debian's librsvg2-bin) at the sizes the program chooses from: the smallest that covers the window
# in device pixels is decoded as it is, so no size is scaled up and none is decoded larger than
# needed. 1920 x 1080 lies beside this script under the names the screens use; each other size in
# a folder named after it. The PNGs are committed; run this after changing a source.
set -euo pipefail
cd "$(dirname "$0")"
# Keep in step with BackgroundImages' renditions (veltrim/presentation/main_screen.cpp).
sizes=(1440x810 1920x1080 2560x1440 3840x2160)
rendered=()
for source in src/*.svg; do
  name=$(basename "$source" .svg)
  for size in "${sizes[@]}"; do
    folder=.
    [ "$size" = 1920x1080 ] || folder=$size
    mkdir -p "$folder"
    rsvg-convert --width "${size%x*}" --height "${size#*x}" --format png \
      --output "$folder/$name.png" "$source"
    rendered+=("$folder/$name.png")
    echo "$folder/$name.png"
  done
done
# Lossless recompression (Debian's optipng): a third smaller, the same pixels.
if command -v optipng >/dev/null; then
  optipng -quiet -o2 "${rendered[@]}"
else
  echo "render.sh: optipng is missing (scripts/install-deps); the PNGs are left larger" >&2
fi
