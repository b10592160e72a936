# Sourced by the benchmarks that time the real window under Xvfb:
#   . "$(dirname "$0")/gui_bench_setup.sh" NAME "$@"
# Moves to the source tree, sets BUILD (the first argument, default build), APP (its vantrel),
# checks that both it and xvfb-run are there, installs ImageMagick when missing (the scripts
# draw their photos with it) and makes WORK, a scratch folder removed on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${2:-build}
APP=$BUILD/bin/vantrel
[ -x "$APP" ] || { echo "build $APP first (./build.sh run builds it)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (apt-get install xvfb xauth)" >&2; exit 1; }
command -v convert >/dev/null || apt-get install -y -qq imagemagick >/dev/null
WORK=$(mktemp -d "/tmp/vantrel-$1-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
