#!/usr/bin/env bash
# Speed of the desktop shell, measured on the real window under Xvfb:
#   start to first painted window, opening a 24 MP JPEG named on the command line to its fitted
#   preview, clicking the thumbnail of a 24 MP JPEG in the strip to its fitted preview, and the
#   first thumbnails of a 500-photo folder. The load average is printed with each section: the
#   figures only mean something on a quiet machine.
# The program prints "timing NAME MS" lines when VANTREL_TIMING is set.
#   bench/shell_timing.sh [BUILD_DIR]      (default: build, a Release build)
. "$(dirname "$0")/gui_bench_setup.sh" shell "$@"

mkdir -p "$WORK/home" "$WORK/big" "$WORK/pair" "$WORK/many"
# A 24 MP photo with detail, and 500 photos of 12 MP (copies of a few distinct ones: the
# thumbnail cache is keyed by path, so every copy is decoded).
convert -size 1500x1000 plasma:orange-navy -resize 6000x4000! -quality 90 "$WORK/big/photo24mp.jpg"
# Two different 24 MP photos for the clicks in the strip (each click opens the other one).
cp "$WORK/big/photo24mp.jpg" "$WORK/pair/IMG_1.jpg"
convert -size 1500x1000 -seed 7 plasma: -resize 6000x4000! -quality 90 "$WORK/pair/IMG_2.jpg"
for i in 1 2 3 4 5; do
  convert -size 1000x750 -seed $i plasma: -resize 4000x3000! -quality 90 "$WORK/seed$i.jpg"
done
for i in $(seq 1 500); do cp "$WORK/seed$(( (i % 5) + 1 )).jpg" "$WORK/many/IMG_$i.jpg"; done

run() {  # seconds, arguments...
  local secs=$1; shift
  HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
  VANTREL_TIMING=$((secs * 1000)) xvfb-run -a -s "-screen 0 1920x1080x24" "$APP" "$@" 2>&1 |
    grep '^timing' || true
}
load() { echo "   (load average: $(cut -d' ' -f1-3 /proc/loadavg))"; }
echo "== start to the first painted window (no argument, empty pictures folder)"
load
for r in 1 2 3; do run 4; rm -rf "$WORK/home"/*; done
echo "== open the 24 MP JPEG (argument: the file) to its fitted preview"
load
for r in 1 2 3; do run 6 "$WORK/big/photo24mp.jpg" | grep open; rm -rf "$WORK/home"/*; done
echo "== click the thumbnail of the other 24 MP JPEG in the strip, to its fitted preview"
echo "   (four clicks a second apart in each of three runs; the edits of the photo left are stored first)"
load
for r in 1 2 3; do VANTREL_TIMING_SELECT=4 run 7 "$WORK/pair" | grep select; rm -rf "$WORK/home"/*; done
echo "== peer: djpeg (libjpeg-turbo) decoding the same 24 MP JPEG, and one of the 12 MP ones"
for r in 1 2 3; do
  /usr/bin/time -f "djpeg-24mp %e s" djpeg -outfile /dev/null "$WORK/big/photo24mp.jpg"
  /usr/bin/time -f "djpeg-12mp-scale-1/8 %e s" djpeg -scale 1/8 -outfile /dev/null "$WORK/seed1.jpg"
done
echo "== the 500-photo folder"
load
for r in 1 2 3; do run 10 "$WORK/many" | grep thumbnail; rm -rf "$WORK/home"/*; done
