#!/usr/bin/env bash
# Installs the peer of bench_tone_colour (OpenCV's imgproc, for its table look-up and its
# BGR <-> HLS round trip), rebuilds the benchmark and runs it. Usage: bench/peers_tone_colour.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ $# -gt 0 ] && shift
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
dpkg-query -W -f='${Status}' libopencv-imgproc-dev 2>/dev/null | grep -q "install ok installed" ||
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libopencv-imgproc-dev
cmake "$dir" >/dev/null
cmake --build "$dir" --target bench_tone_colour
"$dir/bin/bench_tone_colour" --benchmark_min_time=0.5 "$@"
