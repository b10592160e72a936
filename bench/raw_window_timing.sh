#!/usr/bin/env bash
# A 24 MP camera RAW photo in the window, measured on the real window under Xvfb against
# dcraw_emu (libraw-bin) with the same options in the same run:
#   open-to-fitted-preview     the photo named on the command line to its first painted picture
#                              (the camera's embedded preview)
#   open-to-developed          the same start to the developed photo in the view
#   raw-option-to-developed    one brightness change to its developed picture
#   select-to-fitted-preview   in a window already showing a small JPEG of the same folder, a
#                              click on the RAW photo's thumbnail to its first painted picture
#                              (then open-to-developed from that click's opening)
# The options are those a photo without stored options opens with: linear interpolation, camera
# and automatic white balance, gamma 2.222 / 4.5, brightness 1, no automatic brightness, sRGB,
# highlights clipped, 8 bits. The load average is printed: the figures mean something only on a
# quiet machine.   bench/raw_window_timing.sh [BUILD_DIR]   (a Release build, default build)
# VANTREL_RAW_PROBE_MS (default 8000): how long the window waits for the developed photo before it
# gives up; a loaded machine needs more (the figures it could not reach are then missing).
. "$(dirname "$0")/gui_bench_setup.sh" raw "$@"
command -v dcraw_emu >/dev/null || apt-get install -y -qq libraw-bin >/dev/null
DIR=${VANTREL_BENCH_DIR:-/tmp/vantrel-bench-codecs}
export VANTREL_BENCH_DIR=$DIR
# Makes the DNG (6000 x 4000 mosaic, 3000 x 2000 preview) and times the preview alone.
"$BUILD/bin/bench_codecs" --benchmark_filter=RawEmbeddedPreview
DNG=$DIR/sensor24mp_preview.dng
mkdir -p "$WORK/home" "$WORK/photo"
cp "$DNG" "$WORK/photo/shot.dng"
mkdir -p "$WORK/folder"
cp "$DNG" "$WORK/folder/shot.dng"
convert -size 640x480 plasma:fractal "$WORK/folder/a.jpg" 2>/dev/null
load() { echo "   (load average: $(cut -d' ' -f1-3 /proc/loadavg))"; }
# Three rounds of: the window on OPEN with the probe's SWITCH set, its lines matching SHOWN, then
# dcraw_emu on the same file with the same options, at the same load.
rounds() {  # SWITCH OPEN SHOWN
  for r in 1 2 3; do
    load
    rm -rf "$WORK/home"/*
    env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
      VANTREL_TIMING="${VANTREL_RAW_PROBE_MS:-8000}" "$1=1" xvfb-run -a -s "-screen 0 1920x1080x24" \
      "$APP" "$2" 2>&1 | grep -E "^timing ($3)" || true
    s=$(date +%s%N)
    dcraw_emu -w -a -q 0 -g 2.222 4.5 -b 1 -W -o 1 -H 0 -Z - "$DNG" >/dev/null 2>&1
    e=$(date +%s%N)
    echo "timing dcraw_emu-same-options $(( (e - s) / 1000000 ))"
  done
}
rounds VANTREL_TIMING_RAW_OPTION "$WORK/photo/shot.dng" 'open-to|raw-option'
# The same photo clicked in a window that is already open on its folder (a small JPEG first).
rounds VANTREL_TIMING_SELECT "$WORK/folder" 'select-to|open-to-developed'
