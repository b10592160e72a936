#!/usr/bin/env bash
# Ratings and labels of a 10,000-photo folder, as the browser would read them on opening it:
# makes a folder like a day's card with a few edited photos, then times
#   - bench_culling (Google Benchmark): the core's bulk reader over the whole folder, warm disk,
#     on all cores and on one, and the pieces (one sidecar's parse, one photo's head);
#   - exiftool reading the same fields of the same folder, in the same run, as the peer.
#   bench/culling_folder.sh [BUILD_BIN_DIR [COUNT [FOLDER]]]     (default build/bin 10000)
# FOLDER, when given, is where the photos go and is kept (for runs of bench_culling alone:
# VANTREL_CULLING_FOLDER=FOLDER build/bin/bench_culling).
# The folder: 70 % camera JPEGs (640 x 480, EXIF with maker, exposure, dates and a 160 x 120
# thumbnail, no XMP), 20 % camera JPEGs that also carry a small XMP packet (as Canon's and
# phones' do: xmp:Rating 0, dates, tool), 10 % TIFF-structured RAW files (.dng) each with a
# darktable-style sidecar NAME.EXT.xmp (rating, label, tags, an edit history). Every file is
# given a photo's size with a sparse tail past its end (no disk used), so that only reading
# the head is as cheap as it looks.
set -euo pipefail
BIN=$(realpath "${1:-build/bin}")
COUNT=${2:-10000}
command -v exiftool >/dev/null || { echo "needs exiftool (libimage-exiftool-perl)" >&2; exit 1; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
T=$TMP/templates
FOLDER=${3:-$TMP/folder}
mkdir -p "$T" "$FOLDER"

python3 - "$T" <<'PY'
import sys
t = sys.argv[1]
def ppm(path, w, h):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(bytes(((x * 255 // w) if c == 0 else (y * 255 // h) if c == 1 else ((x + y) % 256))
                      for y in range(h) for x in range(w) for c in range(3)))
ppm(t + "/photo.ppm", 640, 480)
ppm(t + "/thumb.ppm", 160, 120)
PY
"$BIN/vantrel-cli" resize --filter 0 --size 640x480 "$T/photo.ppm" "$T/camera.jpg" >/dev/null
"$BIN/vantrel-cli" resize --filter 0 --size 160x120 "$T/thumb.ppm" "$T/thumb.jpg" >/dev/null
# A TIFF structure named as a RAW file: what the reader walks in DNG, NEF, CR2, ARW ...
"$BIN/vantrel-cli" resize --filter 0 --size 640x480 "$T/photo.ppm" "$T/raw.tif" >/dev/null
mv "$T/raw.tif" "$T/raw.dng"
exif=(-Make=Canon "-Model=Canon EOS R6" "-DateTimeOriginal=2026:06:01 10:20:30" "-CreateDate=2026:06:01 10:20:30"
      -ExposureTime=1/250 -FNumber=5.6 -ISO=400 -FocalLength=50 "-LensModel=RF24-105mm F4 L IS USM"
      -Orientation#=1 "-Artist=A. Photographer" "-Copyright=A. Photographer")
exiftool -q -q -overwrite_original "${exif[@]}" "-ThumbnailImage<=$T/thumb.jpg" "$T/camera.jpg"
exiftool -q -q -overwrite_original "${exif[@]}" "$T/raw.dng"
cp "$T/camera.jpg" "$T/camera-xmp.jpg"
exiftool -q -q -overwrite_original -XMP-xmp:Rating=0 "-XMP-xmp:CreateDate=2026:06:01 10:20:30" \
  "-XMP-xmp:ModifyDate=2026:06:01 10:20:30" "-XMP-xmp:CreatorTool=Canon EOS R6" "-XMP-dc:Format=image/jpeg" \
  "-XMP-photoshop:DateCreated=2026:06:01 10:20:30" "$T/camera-xmp.jpg"
cat >"$T/sidecar.xmp" <<'XMP'
<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:exif="http://ns.adobe.com/exif/1.0/" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:lr="http://ns.adobe.com/lightroom/1.0/" xmlns:darktable="http://darktable.sf.net/"
   exif:DateTimeOriginal="2026:06:01 10:20:30" xmp:Rating="3" xmp:Label="Green"
   xmpMM:DerivedFrom="IMG.dng" darktable:import_timestamp="63868792830000000"
   darktable:change_timestamp="63868793100000000" darktable:xmp_version="5" darktable:raw_params="0"
   darktable:auto_presets_applied="1" darktable:history_end="4" darktable:iop_order_version="4">
   <dc:subject><rdf:Bag><rdf:li>Lyon</rdf:li><rdf:li>Places</rdf:li><rdf:li>France</rdf:li></rdf:Bag></dc:subject>
   <lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|France|Lyon</rdf:li></rdf:Bag></lr:hierarchicalSubject>
   <darktable:masks_history><rdf:Seq/></darktable:masks_history>
   <darktable:history>
    <rdf:Seq>
     <rdf:li darktable:num="0" darktable:operation="rawprepare" darktable:enabled="1" darktable:modversion="1"
      darktable:params="00000000000000000000000000000000" darktable:multi_name="" darktable:multi_priority="0"
      darktable:blendop_version="13" darktable:blendop_params="gz14eJxjYIAACQYYOOHEgAZY0QVwggZ7CB6pfAgQ"/>
     <rdf:li darktable:num="1" darktable:operation="temperature" darktable:enabled="1" darktable:modversion="3"
      darktable:params="0000803f0000803f0000803f0000807f" darktable:multi_name="" darktable:multi_priority="0"
      darktable:blendop_version="13" darktable:blendop_params="gz14eJxjYIAACQYYOOHEgAZY0QVwggZ7CB6pfAgQ"/>
     <rdf:li darktable:num="2" darktable:operation="exposure" darktable:enabled="1" darktable:modversion="6"
      darktable:params="00000000000080b9333333400000484201000000" darktable:multi_name="" darktable:multi_priority="0"
      darktable:blendop_version="13" darktable:blendop_params="gz14eJxjYIAACQYYOOHEgAZY0QVwggZ7CB6pfAgQ"/>
     <rdf:li darktable:num="3" darktable:operation="filmicrgb" darktable:enabled="1" darktable:modversion="6"
      darktable:params="gz02eJxjYGiwP9dgv5rBgYGBgYmBgYGJAQMAAOksBSY=" darktable:multi_name="" darktable:multi_priority="0"
      darktable:blendop_version="13" darktable:blendop_params="gz14eJxjYIAACQYYOOHEgAZY0QVwggZ7CB6pfAgQ"/>
    </rdf:Seq>
   </darktable:history>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
XMP

python3 - "$T" "$FOLDER" "$COUNT" <<'PY'
import os, shutil, sys
t, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    kind = i % 10
    if kind == 0:
        name = "IMG_%05d.dng" % i
        shutil.copyfile(t + "/raw.dng", folder + "/" + name)
        shutil.copyfile(t + "/sidecar.xmp", folder + "/" + name + ".xmp")
        size = 25 << 20
    else:
        name = "IMG_%05d.jpg" % i
        shutil.copyfile(t + ("/camera-xmp.jpg" if kind in (1, 2) else "/camera.jpg"), folder + "/" + name)
        size = 6 << 20
    os.truncate(folder + "/" + name, size)  # a sparse tail: a photo's size, no disk
PY
echo "$COUNT photos in $FOLDER ($(ls "$FOLDER" | wc -l) files, $(du -sh "$FOLDER" | cut -f1) on disk);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
VANTREL_CULLING_FOLDER=$FOLDER "$BIN/bench_culling" --benchmark_min_time=1 \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# The peer, warm as well: the same three fields of every photo (the sidecars are separate files
# to exiftool, so the photos' own XMP and EXIF only - less than the core reads).
exiftool -q -fast2 -T -XMP-xmp:Rating -XMP-xmp:Label -IFD0:Rating -ext jpg -ext dng "$FOLDER" >/dev/null
start=$(date +%s.%N)
exiftool -q -fast2 -T -XMP-xmp:Rating -XMP-xmp:Label -IFD0:Rating -ext jpg -ext dng "$FOLDER" >/dev/null
end=$(date +%s.%N)
echo "exiftool -fast2, the same folder warm: $(echo "$end - $start" | bc) s"
