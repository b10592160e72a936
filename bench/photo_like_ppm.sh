#!/usr/bin/env bash
# Writes the benchmarks' photo-like picture, made by vips: a smooth two-way gradient (red),
# noise (green) and a ramp (blue), as a binary PPM.
#   bench/photo_like_ppm.sh OUT.ppm [WIDTH HEIGHT]     (default 6000 x 4000, 72 MB)
set -euo pipefail
OUT=$(realpath "$1")
W=${2:-6000}
H=${3:-4000}
WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vantrel-photo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
vips sines s.v "$W" "$H" --hfreq 3 --vfreq 2
vips linear s.v r.v 100 128 --uchar
vips gaussnoise n.v "$W" "$H" --sigma 30 --mean 128
vips cast n.v g.v uchar
vips xyz xy.v "$W" "$H"
vips extract_band xy.v x.v 0
vips linear x.v b.v "$(awk -v w="$W" 'BEGIN {print 255 / w}')" 0 --uchar
vips bandjoin "r.v g.v b.v" "$OUT"
