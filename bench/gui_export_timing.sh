#!/usr/bin/env bash
# The window's export against the command line's: the twelve 24 MP JPEGs of
# bench/export_vs_peers.sh with their stored chains (run that script first; it makes the photos,
# the edit store and the JPEG quality 90 parameter file), exported at 1920 x 1258 JPEG quality 90
# by File > Export Marked Photos in the real window under Xvfb (the export timing probe answers
# the dialog) and by `vantrel-cli export --fit 1920x1920 --jobs 2`, taking turns, best of ROUNDS.
# The window's time runs from the export's start to its end (its start-up and the first photo's
# opening are not counted); each window exports twice, the second time with the pixel buffers of
# the first (warm), and both times are shown. The outputs of both are compared pixel by pixel.
#
#   bench/gui_export_timing.sh [BUILD_DIR] [ROUNDS]     (default: build, 3 rounds)
. "$(dirname "$0")/gui_bench_setup.sh" export "$@"
ROUNDS=${2:-3}
CLI=$BUILD/bin/vantrel-cli
DATA=$(cd "$BUILD" && pwd)/bench-data/export
[ -f "$DATA/q90.dt" ] && [ -d "$DATA/store" ] || { echo "run bench/export_vs_peers.sh first" >&2; exit 1; }
PHOTOS=("$DATA"/photos/photo*.jpg)

# The window's home: the same edit store and format parameters.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR/Documents/Vantrel/NDE" "$HOME_DIR/.local/share/Vantrel" "$WORK/gui" "$WORK/cli"
cp "$DATA"/store/*.ndeg "$HOME_DIR/Documents/Vantrel/NDE/"
cp "$DATA/q90.dt" "$HOME_DIR/.local/share/Vantrel/formatparams.dt"
cat "${PHOTOS[@]}" >/dev/null

gui_once() {
  rm -f "$WORK"/gui/*
  HOME=$HOME_DIR XDG_CONFIG_HOME=$HOME_DIR/.config XDG_DATA_HOME=$HOME_DIR/.local/share \
    VANTREL_TIMING=600000 VANTREL_TIMING_EXPORT=$WORK/gui VANTREL_TIMING_EXPORT_ROUNDS=2 \
    VANTREL_TIMING_EXPORT_SIZE=1920x1258 xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$APP" "${PHOTOS[0]}" 2>&1 | grep -E '^timing export-marked' | awk '{ printf "%s ", $3 / 1000 }'
}
cli_once() {
  rm -f "$WORK"/cli/*
  local t0 t1
  t0=$(date +%s%N)
  "$CLI" export --out "$WORK/cli" --store "$DATA/store" --params "$DATA/q90.dt" --fit 1920x1920 \
    --jobs 2 "${PHOTOS[@]}" >/dev/null
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 1000000000" | bc -l
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
best_gui='' best_warm='' best_cli=''
better() { [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; }
for round in $(seq "$ROUNDS"); do
  read -r g w <<<"$(gui_once)"
  c=$(cli_once)
  echo "round $round: window ${g} s (again in the same process ${w} s), command line ${c} s, load $(cut -d' ' -f1 /proc/loadavg)"
  better "$best_gui" "$g" && best_gui=$g
  better "$best_warm" "$w" && best_warm=$w
  better "$best_cli" "$c" && best_cli=$c
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'best: window %.2f s (again %.2f s), command line %.2f s, ratio %.2f (again %.2f)\n' "$best_gui" \
  "$best_warm" "$best_cli" "$(echo "$best_gui / $best_cli" | bc -l)" "$(echo "$best_warm / $best_cli" | bc -l)"
# The same pixels from both faces.
diffs=0
for f in "$WORK"/cli/*.jpg; do
  n=$(/usr/bin/compare-im6.q16 -metric AE "$f" "$WORK/gui/$(basename "$f")" null: 2>&1 || true)
  [ "$n" = 0 ] || { echo "differs: $(basename "$f") ($n pixels)"; diffs=$((diffs + 1)); }
done
echo "files compared: $(ls "$WORK"/cli | wc -l) / $(ls "$WORK"/gui | wc -l), differing: $diffs"
