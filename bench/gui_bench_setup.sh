# Sourced by the benchmarks that time the real window under Xvfb:
#   . "$(dirname "$0")/gui_bench_setup.sh" NAME "$@"
# Moves to the source tree, sets BUILD (the first argument, default build), APP (its vantrel),
# checks that both it and xvfb-run are there, installs ImageMagick when missing (the scripts
# draw their photos with it) and makes WORK, a scratch folder removed on exit. The window's
# timing probes are linked only into a benchmark build: BUILD is switched to one
# (-DVANTREL_TIMING_PROBES=ON) and vantrel rebuilt when it is not one yet.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${2:-build}
APP=$BUILD/bin/vantrel
[ -x "$APP" ] || { echo "build $APP first (./build.sh run builds it)" >&2; exit 1; }
if ! grep -q '^VANTREL_TIMING_PROBES:BOOL=ON' "$BUILD/CMakeCache.txt"; then
  echo "switching $BUILD to a benchmark build (the window's timing probes linked in)" >&2
  cmake -S . -B "$BUILD" -DVANTREL_TIMING_PROBES=ON >/dev/null
fi
cmake --build "$BUILD" --target vantrel >/dev/null
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (apt-get install xvfb xauth)" >&2; exit 1; }
command -v convert >/dev/null || apt-get install -y -qq imagemagick >/dev/null
WORK=$(mktemp -d "/tmp/vantrel-$1-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
