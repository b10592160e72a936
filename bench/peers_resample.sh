#!/usr/bin/env bash
# Resampling speed next to libvips, ImageMagick, GraphicsMagick and Pillow, on the same
# 6000 x 4000 image, to 1920 x 1280 and 1000 x 667, all in the same run (the machine is shared,
# so the ratios are the figures that count).
#   bench/peers_resample.sh [BUILD_BIN_DIR]     (default build/bin; needs bench_resample built)
# Installs the peers from Debian when they are missing. Codecs are kept out of every figure:
#   vantrel      bench_resample, warm target buffers, 2 threads (median of repetitions)
#   libvips      `vips resize` on .v files, its own reported pipeline time ("done in"), 2 threads
#   ImageMagick  `convert -filter Lanczos -resize` minus the same convert without the resize
#   GraphicsMagick  the same with `gm convert`
#   Pillow       Image.resize(LANCZOS) on a loaded image, repeated (warm), single-threaded
set -euo pipefail
BIN=$(realpath "${1:-build/bin}")
RUNS=${RUNS:-7}
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
need=()
command -v vips >/dev/null || need+=(libvips-tools)
[ -x /usr/bin/convert ] || need+=(imagemagick)
command -v gm >/dev/null || need+=(graphicsmagick)
/usr/bin/python3 -c 'import PIL, numpy' 2>/dev/null || need+=(python3-pil python3-numpy)
if [ ${#need[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
# A photo-like test image: smooth gradients, fine texture and edges.
/usr/bin/python3 - "$TMP/img.ppm" <<'PY'
import sys
import numpy as np
h, w = 4000, 6000
y, x = np.mgrid[0:h, 0:w].astype(np.float32)
b = 127.5 + 127.5 * np.sin(x * 0.013 + np.cos(y * 0.007) * 3)
g = ((x.astype(np.int32) ^ y.astype(np.int32)) & 255).astype(np.float32)
r = ((x.astype(np.int32) * 3 + y.astype(np.int32)) & 255).astype(np.float32)
rgb = np.dstack([r, g, b]).astype(np.uint8)
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    f.write(rgb.tobytes())
PY
vips copy "$TMP/img.ppm" "$TMP/img.v"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
elapsed_ms() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", (b - a) * 1000}'; }

declare -A T
# --- vantrel
csv=$(VANTREL_BENCH_IMAGE="$TMP/img.ppm" "$BIN/bench_resample" \
  --benchmark_filter='(CubicHQ|Lanczos3)_(1920|1000)/2/|FastLinear_Preview1600/2/' \
  --benchmark_repetitions="$RUNS" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null)
while IFS=, read -r name _ real _; do
  case "$name" in
    *_median*) key=$(echo "$name" | tr -d '"' | sed 's|/2/real_time_median||; s|BM_||'); T[$key]=$real ;;
  esac
done <<<"$csv"

# --- libvips (own pipeline time), ImageMagick and GraphicsMagick (net of the codec round trip)
for size in 1920x1280 1000x667; do
  w=${size%x*}
  scale=$(awk -v w="$w" 'BEGIN {printf "%.10f", w / 6000}')
  v=()
  for _ in $(seq "$RUNS"); do
    out=$(vips resize "$TMP/img.v" "$TMP/out.v" "$scale" --kernel lanczos3 --vips-concurrency=2 --vips-progress 2>&1)
    v+=("$(echo "$out" | tr '\r' '\n' | sed -n 's/.*done in \([0-9.]*\)s.*/\1/p' | tail -1)")
  done
  T[vips_$w]=$(printf '%s\n' "${v[@]}" | awk '{print $1 * 1000}' | median)
  for tool in im gm; do
    if [ $tool = im ]; then cmd=(/usr/bin/convert -limit thread 2); else cmd=(env OMP_NUM_THREADS=2 gm convert); fi
    with=(); without=()
    for _ in $(seq "$RUNS"); do
      a=$(now); "${cmd[@]}" "$TMP/img.ppm" -filter Lanczos -resize "${size}!" "$TMP/out.ppm"; b=$(now)
      with+=("$(elapsed_ms "$a" "$b")")
      a=$(now); "${cmd[@]}" "$TMP/img.ppm" "$TMP/copy.ppm"; b=$(now)
      without+=("$(elapsed_ms "$a" "$b")")
    done
    tw=$(printf '%s\n' "${with[@]}" | median); to=$(printf '%s\n' "${without[@]}" | median)
    T[${tool}_$w]=$(awk -v a="$tw" -v b="$to" 'BEGIN {printf "%.1f", a - b}')
  done
done

# --- Pillow, warm
read -r p1920 p1000 < <(/usr/bin/python3 - "$TMP/img.ppm" "$RUNS" <<'PY'
import sys, time
from PIL import Image
im = Image.open(sys.argv[1]); im.load()
runs = int(sys.argv[2])
res = []
for size in ((1920, 1280), (1000, 667)):
    im.resize(size, Image.LANCZOS)
    t = []
    for _ in range(runs):
        a = time.perf_counter(); im.resize(size, Image.LANCZOS); t.append(time.perf_counter() - a)
    t.sort(); res.append("%.1f" % (t[len(t) // 2] * 1000))
print(*res)
PY
)
T[pil_1920]=$p1920; T[pil_1000]=$p1000

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "Median times in ms (ratio = vantrel / peer; below 1 is faster)."
printf '%-10s %-18s %9s | %9s %6s | %9s %6s | %9s %6s | %9s %6s\n' target vantrel ms "vips" ratio "IM net" ratio "GM net" ratio Pillow ratio
for w in 1920 1000; do
  for f in CubicHQ Lanczos3; do
    ours=${T[${f}_$w]}
    printf '%-10s %-18s %9.1f | %9.1f %6s | %9.1f %6s | %9.1f %6s | %9.1f %6s\n' "$w" "$f" "$ours" \
      "${T[vips_$w]}" "$(ratio "$ours" "${T[vips_$w]}")" "${T[im_$w]}" "$(ratio "$ours" "${T[im_$w]}")" \
      "${T[gm_$w]}" "$(ratio "$ours" "${T[gm_$w]}")" "${T[pil_$w]}" "$(ratio "$ours" "${T[pil_$w]}")"
  done
done
echo "fast linear 6000x4000 -> 1600x1067 (preview), 2 threads: ${T[FastLinear_Preview1600]} ms"
