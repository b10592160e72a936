#!/usr/bin/env bash
# Uncompressed image files at memory speed: whole vantrel-cli runs next to libvips on the same
# 6000 x 4000 PPM (72 MB), alternately in one run, so both see the same machine.
#   bench/peer_file_speed.sh [BUILD_BIN_DIR]      (default build/bin; a Release build)
#   copy     vantrel-cli resize --filter 5 --size 0x0 IN.ppm OUT.ppm   vs  vips copy IN.ppm OUT.ppm
#   resize   vantrel-cli resize --filter 5 --size 1920x1280 ...        vs  vips resize IN OUT 0.32 --kernel lanczos3
# Figures: median wall and CPU (user + system) seconds of RUNS runs each (default 7) after one
# warm-up, and the ratio vantrel / vips of the medians. Our writes are flushed to the disk before
# the file is named (a crash never leaves half a file); vips does not flush, so our wall time
# carries that wait and vips's does not. The load average is printed before and after.
set -euo pipefail
HERE=$(dirname "$(realpath "$0")")
BIN=$(realpath "${1:-build/bin}")
RUNS=${RUNS:-7}
command -v vips >/dev/null || {
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq libvips-tools >/dev/null; else sudo apt-get install -y -qq libvips-tools >/dev/null; fi
}
TMP=$(mktemp -d "${TMPDIR:-/var/tmp}/vantrel-files.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
cd "$TMP"
# A photo-like picture made by vips itself: a smooth two-way gradient, noise and a ramp.
"$HERE/photo_like_ppm.sh" in.ppm

# One timed run: prints "wall cpu".
timed() {
  /usr/bin/time -f "%e %U %S" -o t.txt "$@" >/dev/null 2>&1
  awk '{printf "%s %.3f\n", $1, $2 + $3}' t.txt
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

compare() {  # label, then our command and vips's as two strings
  local label=$1 ours=$2 peer=$3 i
  : >a.txt; : >b.txt
  timed $ours >/dev/null; timed $peer >/dev/null
  for ((i = 0; i < RUNS; ++i)); do
    timed $ours >>a.txt
    timed $peer >>b.txt
  done
  local aw ac bw bc
  aw=$(cut -d' ' -f1 a.txt | median); ac=$(cut -d' ' -f2 a.txt | median)
  bw=$(cut -d' ' -f1 b.txt | median); bc=$(cut -d' ' -f2 b.txt | median)
  printf "%-8s vantrel wall %5.2f s cpu %5.2f s | vips wall %5.2f s cpu %5.2f s | ratio wall %.2f cpu %.2f\n" \
    "$label" "$aw" "$ac" "$bw" "$bc" "$(awk -v a="$aw" -v b="$bw" 'BEGIN {print a / b}')" \
    "$(awk -v a="$ac" -v b="$bc" 'BEGIN {print a / b}')"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
compare copy "$BIN/vantrel-cli resize --filter 5 --size 0x0 in.ppm ours.ppm" "vips copy in.ppm peer.ppm"
# The headers differ (comments); the 72,000,000 pixel bytes at the end must not.
cmp -s <(tail -c 72000000 ours.ppm) <(tail -c 72000000 in.ppm) || echo "(the copy's pixels differ from the input!)"
compare resize "$BIN/vantrel-cli resize --filter 5 --size 1920x1280 in.ppm ours.ppm" \
  "vips resize in.ppm peer.ppm 0.32 --kernel lanczos3"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
