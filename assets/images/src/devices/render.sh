#!/bin/sh
# Renders the device pictures from their SVG sources in this folder to assets/images/*.png, at
# the size the sources are drawn (2x of what the pages show), and to assets/images/1x/*.png at the
# size the pages show them, which a screen at 100 % decodes without scaling. Needs rsvg-convert
# (Debian package librsvg2-bin). keyboards.py writes the two keyboard sources; run it first when
# their layout changes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/../.." && pwd)
command -v rsvg-convert >/dev/null || {
    echo "render.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
}
mkdir -p "$out/1x"
for name in mouse mouse2 keyboard keyboard2 HollowReed EmberChorus; do
    rsvg-convert --format=png --output="$out/$name.png" "$here/$name.svg"
    rsvg-convert --format=png --zoom=0.5 --output="$out/1x/$name.png" "$here/$name.svg"
    echo "$out/$name.png $out/1x/$name.png"
done
# Lossless recompression (Debian's optipng): smaller files, the same pixels.
if command -v optipng >/dev/null; then
    for name in mouse mouse2 keyboard keyboard2 HollowReed EmberChorus; do
        optipng -quiet -o2 "$out/$name.png" "$out/1x/$name.png"
    done
else
    echo "render.sh: optipng is missing (scripts/install-deps); the PNGs are left larger" >&2
fi
