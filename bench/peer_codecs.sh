#!/bin/sh
# Codec speed against the peers on the same files in the same run: our bench_codecs, then
# djpeg / cjpeg (libjpeg-turbo-progs) and dcraw_emu (libraw-bin) with the same options, each the
# best of five runs. Usage: bench/peer_codecs.sh [BUILD_DIR]   (a Release build, default build)
set -e
BUILD=${1:-build}
DIR=${VANTREL_BENCH_DIR:-/tmp/vantrel-bench-codecs}
export VANTREL_BENCH_DIR=$DIR
need() { command -v "$1" >/dev/null 2>&1 || { SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo; $SUDO apt-get install -y "$2" >/dev/null; }; }
need djpeg libjpeg-turbo-progs
need cjpeg libjpeg-turbo-progs
need dcraw_emu libraw-bin
"$BUILD/bin/bench_codecs" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_min|_median|Benchmark" || \
  "$BUILD/bin/bench_codecs"
best() {  # best wall time in ms of five runs of a command
  b=999999
  for i in 1 2 3 4 5; do
    s=$(date +%s%N); sh -c "$1" >/dev/null 2>&1; e=$(date +%s%N)
    t=$(( (e - s) / 1000000 )); [ $t -lt $b ] && b=$t
  done
  echo "$b"
}
echo "djpeg full:        $(best "djpeg -outfile /dev/null $DIR/photo24mp.jpg") ms"
echo "djpeg -scale 1/8:  $(best "djpeg -scale 1/8 -outfile /dev/null $DIR/photo24mp.jpg") ms"
echo "cjpeg -quality 90: $(best "cjpeg -quality 90 -outfile /dev/null $DIR/photo24mp.ppm") ms"
echo "dcraw_emu -q 0:    $(best "dcraw_emu -w -q 0 -Z - $DIR/sensor24mp.dng") ms"
echo "dcraw_emu -q 3:    $(best "dcraw_emu -w -q 3 -Z - $DIR/sensor24mp.dng") ms"
