#!/usr/bin/env bash
# The export benchmark: twelve 24 MP JPEGs with texture at every scale, each with a stored chain
# (exposure, levels, curve, crop), exported with --fit 1920x1920 to JPEG quality 90 by
# `vantrel-cli export --jobs 2` (and its --draft path), side by side with vipsthumbnail (no edits)
# and ImageMagick through `xargs -P2` (SKIP_MAGICK=1 leaves it out) on the same files in the same
# run, taking turns round by round. Prints the times, the ratios, the load average and the draft
# path's PSNR.
#
#   bench/export_vs_peers.sh [BUILD_DIR] [ROUNDS]     (default: build, 3 rounds; best round counts)
#
# Needs a Release build (./build.sh run or cmake --preset release). Installs its peers
# (libvips-tools, imagemagick) with apt-get when they are missing; the photos are generated once
# into BUILD_DIR/bench-data/export and kept.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROUNDS=${2:-3}
CLI=$BUILD/bin/vantrel-cli
HELPER=$BUILD/bin/bench_export
[ -x "$CLI" ] && [ -x "$HELPER" ] || { echo "build $CLI and $HELPER first" >&2; exit 1; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# /usr/bin/convert-im6.q16 by name: another "convert" may come first on PATH.
MAGICK=/usr/bin/convert-im6.q16
if ! command -v vipsthumbnail >/dev/null || ! command -v vips >/dev/null || [ ! -x "$MAGICK" ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends libvips-tools imagemagick >/dev/null
fi

DATA=$(cd "$BUILD" && pwd)/bench-data/export
mkdir -p "$DATA/photos"

make_photo() {  # INDEX OUTPUT: 6000 x 4000, broad colour areas, fine structure and grain
  local i=$1 out=$2 t c
  t=$(mktemp -d)
  vips perlin "$t/d.v" 6000 4000 --cell-size 23 --seed $((i * 11 + 1))
  vips linear "$t/d.v" "$t/dd.v" 45 0
  vips gaussnoise "$t/n.v" 6000 4000 --sigma 9 --mean 0 --seed $((i * 11 + 2))
  for c in 0 1 2; do
    vips perlin "$t/l.v" 6000 4000 --cell-size 700 --seed $((i * 11 + 3 + c))
    vips linear "$t/l.v" "$t/ll.v" 100 128
    vips add "$t/ll.v" "$t/dd.v" "$t/s.v"
    vips add "$t/s.v" "$t/n.v" "$t/c$c.v"
  done
  vips bandjoin "$t/c0.v $t/c1.v $t/c2.v" "$t/rgb.v"
  vips cast "$t/rgb.v" "$t/rgb8.v" uchar
  vips copy "$t/rgb8.v" "$t/srgb.v" --interpretation srgb
  vips jpegsave "$t/srgb.v" "$out.tmp.jpg" --Q 92
  mv "$out.tmp.jpg" "$out"
  rm -rf "$t"
}

# The others from the first, mirrored, turned and shifted in brightness: twelve different files
# (twelve keys) of the same kind, for a fraction of the generation time.
derive_photo() {  # INDEX OUTPUT
  local i=$1 out=$2 t
  t=$(mktemp -d)
  case $((i % 4)) in
    0) vips flip "$DATA/photos/photo01.jpg" "$t/a.v" horizontal ;;
    1) vips flip "$DATA/photos/photo01.jpg" "$t/a.v" vertical ;;
    2) vips rot "$DATA/photos/photo01.jpg" "$t/a.v" d180 ;;
    3) vips copy "$DATA/photos/photo01.jpg" "$t/a.v" ;;
  esac
  vips linear --uchar -- "$t/a.v" "$t/b.v" 1 $((i - 6))  # "--": the offset may be negative
  vips copy "$t/b.v" "$t/srgb.v" --interpretation srgb
  vips jpegsave "$t/srgb.v" "$out.tmp.jpg" --Q 92
  mv "$out.tmp.jpg" "$out"
  rm -rf "$t"
}

PHOTOS=()
for i in $(seq -w 1 12); do
  f=$DATA/photos/photo$i.jpg
  if [ ! -f "$f" ]; then
    echo "generating $f" >&2
    if [ "$i" = 01 ]; then make_photo 1 "$f"; else derive_photo "$((10#$i))" "$f"; fi
  fi
  PHOTOS+=("$f")
done

# The edit store: the same chain for every photo under its own key; crop 100 px at each side
# leaves 5800 x 3800, which 1920 px wide keeps in proportion at 1920 x 1258.
STORE=$DATA/store
rm -rf "$STORE" && mkdir -p "$STORE"
"$HELPER" --write-chain "$DATA/chain.ndeg"
for f in "${PHOTOS[@]}"; do
  key=$("$CLI" md5 "$f" | cut -d' ' -f1)
  cp "$DATA/chain.ndeg" "$STORE/$key.ndeg"
done
"$HELPER" --write-params "$DATA/q90.dt"

cat "${PHOTOS[@]}" >/dev/null  # every tool starts from the page cache

now() { date +%s.%N; }
# The tools take turns, one run each per round, so a change in the machine's load falls on all of
# them alike; each tool's best round counts.
declare -A BEST
run_once() {  # NAME COMMAND...
  local name=$1 t0 t1 t; shift
  rm -rf "$DATA/out" && mkdir -p "$DATA/out"
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  t=$(echo "$t1 - $t0" | bc -l)
  if [ -z "${BEST[$name]:-}" ] || [ "$(echo "$t < ${BEST[$name]}" | bc -l)" = 1 ]; then
    BEST[$name]=$t
  fi
}

ours() {
  "$CLI" export --out "$DATA/out" --store "$STORE" --params "$DATA/q90.dt" --fit 1920x1920 \
    --jobs 2 "${PHOTOS[@]}"
}
# One photo at a time, each split over the worker pool: the other way to use both cores (the
# split waits for its slowest band, which under load is often one whose thread is not running).
ours_split() {
  "$CLI" export --out "$DATA/out" --store "$STORE" --params "$DATA/q90.dt" --fit 1920x1920 \
    --jobs 1 "${PHOTOS[@]}"
}
# The opt-in draft path: reduced JPEG decode (DCT scaling), crop margins scaled.
ours_draft() {
  "$CLI" export --out "$DATA/out" --store "$STORE" --params "$DATA/q90.dt" --fit 1920x1920 \
    --jobs 2 --draft "${PHOTOS[@]}"
}
vipsthumb() { vipsthumbnail -s 1920 -o "$DATA/out/%s.jpg[Q=90]" "${PHOTOS[@]}"; }
magick() {
  printf '%s\n' "${PHOTOS[@]}" |
    xargs -P2 -I{} sh -c '"$0" "$1" -resize 1920x -quality 90 "$2/$(basename "$1")"' \
      "$MAGICK" {} "$DATA/out"
}

command -v bc >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get -o \
  DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends bc >/dev/null

echo "12 photos 6000 x 4000 -> --fit 1920x1920 JPEG q90, best of $ROUNDS, $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
TOOLS=(ours split draft vips)
[ -z "${SKIP_MAGICK:-}" ] && TOOLS+=(magick)
declare -A LABEL=([ours]="vantrel-cli export --jobs 2 (edits)" [split]="vantrel-cli export --jobs 1 (split)"
  [draft]="vantrel-cli export --draft (edits)" [vips]="vipsthumbnail -s 1920 (no edits)"
  [magick]="ImageMagick convert, xargs -P2")
declare -A COMMAND=([ours]=ours [split]=ours_split [draft]=ours_draft [vips]=vipsthumb [magick]=magick)
for round in $(seq "$ROUNDS"); do
  for tool in "${TOOLS[@]}"; do run_once "$tool" "${COMMAND[$tool]}"; done
  echo "round $round done, load average $(cut -d' ' -f1 /proc/loadavg)"
done
for tool in "${TOOLS[@]}"; do
  printf '%-36s %6.2f s  %5.2f files/s\n' "${LABEL[$tool]}" "${BEST[$tool]}" \
    "$(echo "12 / ${BEST[$tool]}" | bc -l)"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
VIPS=${BEST[vips]}
printf 'ratio vantrel / vipsthumbnail:          %.2f\n' "$(echo "${BEST[ours]} / $VIPS" | bc -l)"
printf 'ratio vantrel --jobs 1 / vipsthumbnail: %.2f\n' "$(echo "${BEST[split]} / $VIPS" | bc -l)"
printf 'ratio vantrel --draft / vipsthumbnail:  %.2f\n' "$(echo "${BEST[draft]} / $VIPS" | bc -l)"
[ -n "${BEST[magick]:-}" ] && printf 'ratio vantrel / ImageMagick:            %.2f\n' \
  "$(echo "${BEST[ours]} / ${BEST[magick]}" | bc -l)"

# The draft's pixels against the default path's, photo by photo (ImageMagick's PSNR).
rm -rf "$DATA/out" "$DATA/out-draft" && mkdir -p "$DATA/out" "$DATA/out-draft"
ours >/dev/null
"$CLI" export --out "$DATA/out-draft" --store "$STORE" --params "$DATA/q90.dt" --fit 1920x1920 \
  --jobs 2 --draft "${PHOTOS[@]}" >/dev/null
for f in "$DATA"/out/*.jpg; do
  /usr/bin/compare-im6.q16 -metric PSNR "$f" "$DATA/out-draft/$(basename "$f")" null: 2>&1 || true
  echo
done | sort -n | awk 'NF { v[n++] = $1 } END { printf "draft PSNR against the default path: min %s dB, median %s dB\n", v[0], v[int(n / 2)] }'
