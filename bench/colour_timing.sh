#!/usr/bin/env bash
# Cost of colour-managed viewing, measured on the real window under Xvfb: clicking a 24 MP JPEG
# in the strip to its fitted, painted preview, for photos without a profile and for the very
# same photos with an Adobe RGB profile embedded (Ghostscript's a98.icc, added by exiftool
# without touching the compressed data). Both folders are clicked in the same run, alternating,
# so the load of the machine weighs on both alike. Goal: with a profile <= 1.1 x without.
#   bench/colour_timing.sh [BUILD_DIR] [ROUNDS]      (default: build, a Release build; 3 rounds)
. "$(dirname "$0")/gui_bench_setup.sh" colour "$@"
ROUNDS=${2:-3}
A98=/usr/share/color/icc/ghostscript/a98.icc
for tool in xvfb-run convert exiftool; do
  command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
[ -f "$A98" ] || { echo "needs $A98 (apt-get install libgs-common)" >&2; exit 1; }

mkdir -p "$WORK/home" "$WORK/plain" "$WORK/wide"
convert -size 1500x1000 plasma:orange-navy -resize 6000x4000! -quality 90 "$WORK/plain/IMG_1.jpg"
convert -size 1500x1000 -seed 7 plasma: -resize 6000x4000! -quality 90 "$WORK/plain/IMG_2.jpg"
cp "$WORK/plain/"*.jpg "$WORK/wide/"
exiftool -q -overwrite_original "-ICC_Profile<=$A98" "$WORK/wide/"*.jpg

run() {  # folder
  HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
  XDG_CACHE_HOME=$WORK/home/.cache VANTREL_TIMING=7000 VANTREL_TIMING_SELECT=4 \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$APP" "$1" 2>&1 | grep '^timing select' | awk '{print $3}' || true
  rm -rf "$WORK/home"/*
}
plain=() wide=()
for r in $(seq 1 "$ROUNDS"); do
  echo "round $r (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  p=$(run "$WORK/plain" | tr '\n' ' '); w=$(run "$WORK/wide" | tr '\n' ' ')
  echo "  without profile: $p ms"
  echo "  with a98 profile: $w ms"
  plain+=($p) wide+=($w)
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
mp=$(median "${plain[@]}"); mw=$(median "${wide[@]}")
echo "median click to fitted preview: without $mp ms, with profile $mw ms, ratio $(awk -v a="$mw" -v b="$mp" 'BEGIN {printf "%.3f", a / b}')"
