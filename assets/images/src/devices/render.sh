#!/bin/sh
# Renders the device pictures from their SVG sources in this folder to assets/images/*.png, at
# the size the sources are drawn (2x of what the pages show). Needs rsvg-convert (Debian package
# librsvg2-bin). keyboards.py writes the two keyboard sources; run it first when their layout
# changes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/../.." && pwd)
command -v rsvg-convert >/dev/null || {
    echo "render.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
}
for name in mouse mouse2 keyboard keyboard2 HollowReed EmberChorus; do
    rsvg-convert --format=png --output="$out/$name.png" "$here/$name.svg"
    echo "$out/$name.png"
done
