#!/usr/bin/env bash
# Speed of editing in the window, measured on the real program under Xvfb: the Exposure slider
# of the "Light" panel dragged from one end to the other over a 24 MP JPEG, in 120 moves 16 ms
# apart (a mouse at 60 Hz, about two seconds). Reported per run:
#   drag-refreshes-per-second   previews rendered per second during the drag (goal >= 25)
#   drag-last-move-to-frame     ms from the last move to the painted frame that shows it (goal <= 60)
#   drag-previews-at-once       the most previews running at the same time (must be 1)
#   drag-last-value-shown       1 when the final frame shows the slider's last value
# The program prints "timing NAME VALUE" lines when VANTREL_TIMING is set; the load average is
# printed with each section: the figures only mean something on a quiet machine.
#   bench/editing_drag.sh [BUILD_DIR]      (default: build, a Release build)
. "$(dirname "$0")/gui_bench_setup.sh" editing "$@"

mkdir -p "$WORK/home" "$WORK/plain"
convert -size 1500x1000 plasma:orange-navy -resize 6000x4000! -quality 90 "$WORK/plain/photo24mp.jpg"

run() {  # seconds, arguments...
  local secs=$1; shift
  HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
  VANTREL_TIMING=$((secs * 1000)) VANTREL_TIMING_DRAG=120 \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$APP" "$@" 2>&1 | grep '^timing drag' || true
}
load() { echo "   (load average: $(cut -d' ' -f1-3 /proc/loadavg))"; }

echo "== drag the Exposure slider over a 24 MP JPEG without other edits"
load
for r in 1 2 3; do run 7 "$WORK/plain/photo24mp.jpg"; rm -rf "$WORK/home"/*; done
