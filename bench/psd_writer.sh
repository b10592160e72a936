#!/usr/bin/env bash
# The PSD writer, two builds of vantrel-cli side by side on the same 6000 x 4000 photo-like PPM
# (72 MB, made by vips: gradient, noise, ramp), alternately in one run:
#   bench/psd_writer.sh OLD_CLI NEW_CLI
#   vantrel-cli resize --filter 5 --size 0x0 in.ppm out.psd   (read, no resampling, write PSD)
# and the same from a JPEG of it (quality 90), whose small mapped file leaves the peak to the
# bitmap (72 MB) and the writer. Figures: median wall and CPU (user + system) seconds and median
# peak resident memory of RUNS runs each (default 5) after one warm-up; both outputs must be the
# same bytes.
set -euo pipefail
HERE=$(dirname "$(realpath "$0")")
OLD=$(realpath "$1")
NEW=$(realpath "$2")
RUNS=${RUNS:-5}
TMP=$(mktemp -d "${TMPDIR:-/var/tmp}/vantrel-psd.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
cd "$TMP"
"$HERE/photo_like_ppm.sh" in.ppm
vips copy in.ppm in.jpg[Q=90]

timed() {  # prints "wall cpu maxrss_kb"
  /usr/bin/time -f "%e %U %S %M" -o t.txt "$@" >/dev/null 2>&1
  awk '{printf "%s %.3f %s\n", $1, $2 + $3, $4}' t.txt
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for input in in.ppm in.jpg; do
  echo "from $input:"
  : >old.txt; : >new.txt
  timed "$OLD" resize --filter 5 --size 0x0 $input old.psd >/dev/null
  timed "$NEW" resize --filter 5 --size 0x0 $input new.psd >/dev/null
  for ((i = 0; i < RUNS; ++i)); do
    timed "$OLD" resize --filter 5 --size 0x0 $input old.psd >>old.txt
    timed "$NEW" resize --filter 5 --size 0x0 $input new.psd >>new.txt
  done
  for k in old new; do
    printf "  %s  wall %5.2f s  cpu %5.2f s  peak memory %6.1f MB\n" "$k" "$(cut -d' ' -f1 $k.txt | median)" \
      "$(cut -d' ' -f2 $k.txt | median)" "$(cut -d' ' -f3 $k.txt | median | awk '{print $1 / 1024}')"
  done
  echo "  file size: $(stat -c %s new.psd) bytes"
  cmp -s old.psd new.psd && echo "  outputs: the same bytes" || echo "  outputs DIFFER"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
