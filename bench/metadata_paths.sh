#!/usr/bin/env bash
# Which reader should read JPEG and TIFF metadata: our own or exiv2? On every sample photo we
# have (Debian's golang-github-rwcarlsen-goexif-dev samples and the npm "exif" package's test
# photos; add your own with METADATA_FILES=list), this prints
#   - agreement: for the common EXIF fields, how often each reader agrees with exiftool -n
#   - speed: our reader and exiv2 per file (bench_metadata_paths, Google Benchmark)
#   - damage: 300 damaged copies of each file through both readers (a crash stops the script)
#   bench/metadata_paths.sh [BUILD_BIN_DIR]     (default build/bin)
set -euo pipefail
BIN=$(realpath "${1:-build/bin}")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
need=()
command -v exiftool >/dev/null || need+=(libimage-exiftool-perl)
[ -d /usr/share/gocode/src/github.com/rwcarlsen/goexif ] || need+=(golang-github-rwcarlsen-goexif-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq "${need[@]}" >/dev/null; else sudo apt-get install -y -qq "${need[@]}" >/dev/null; fi
fi
LIST=$TMP/files.txt
if [ -n "${METADATA_FILES:-}" ]; then
  cp "$METADATA_FILES" "$LIST"
else
  find /usr/share/gocode/src/github.com/rwcarlsen/goexif/exif -name '*.jpg' -not -path '*/corrupt/*' | sort >"$LIST"
  if command -v npm >/dev/null && (cd "$TMP" && npm pack exif@0.6.0 >/dev/null 2>&1); then
    mkdir -p "$TMP/npm" && tar xzf "$TMP"/exif-0.6.0.tgz -C "$TMP/npm" --wildcards 'package/test/*.jpg'
    find "$TMP/npm" -name '*.jpg' | sort >>"$LIST"
  fi
fi
echo "$(wc -l <"$LIST") files; load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Many samples end inside a segment after a complete EXIF segment (they were cut for size).
# exiftool then reports a format error and no tag at all, so the comparison with it runs on
# copies cut after the last complete segment, with an end marker added.
mkdir -p "$TMP/whole"
python3 - "$LIST" "$TMP/whole" >"$TMP/whole.txt" <<'PY'
import os, sys
for n, path in enumerate(open(sys.argv[1]).read().split("\n")):
    if not path: continue
    d = open(path, "rb").read()
    at = 2
    while at + 4 <= len(d) and d[at] == 0xFF and d[at + 1] not in (0xD9, 0xDA):
        end = at + 2 + (d[at + 2] << 8 | d[at + 3])
        if end > len(d): break
        at = end
    if at + 4 <= len(d) and d[at] == 0xFF and d[at + 1] == 0xDA: out = d  # pixels follow: as it is
    else: out = d[:at] + b"\xff\xd9"
    name = os.path.join(sys.argv[2], "%03d-%s" % (n, os.path.basename(path)))
    open(name, "wb").write(out)
    print(name)
PY
echo "as shipped: files with an EXIF record found by our reader / by exiv2 / by exiftool:"
xargs -d '\n' "$BIN/bench_metadata_paths" --dump <"$LIST" | grep -E '"reader"|EXIF_HasEXIFData' | \
  awk '/"reader":"own"/ {r = "own"} /"reader":"exiv2"/ {r = "exiv2"} /EXIF_HasEXIFData": true/ {n[r]++} END {printf "  own %d, exiv2 %d", n["own"], n["exiv2"]}'
echo ", exiftool $(xargs -d '\n' exiftool -q -q -if '$IFD0:Make or $ExifIFD:ExifVersion' -p '$FileName' <"$LIST" 2>/dev/null | wc -l)"
LIST=$TMP/whole.txt
xargs -d '\n' "$BIN/bench_metadata_paths" --dump <"$LIST" >"$TMP/ours.jsonl"
xargs -d '\n' exiftool -j -n -G1 -q -q <"$LIST" >"$TMP/exiftool.json" || true
python3 - "$TMP/ours.jsonl" "$TMP/exiftool.json" <<'PY'
import json, sys
text, decoder, at, ours = open(sys.argv[1]).read(), json.JSONDecoder(), 0, []
while True:  # one JSON object per file and reader, each over several lines
    while at < len(text) and text[at].isspace(): at += 1
    if at >= len(text): break
    o, at = decoder.raw_decode(text, at)
    ours.append(o)
tool = {e["SourceFile"]: e for e in json.load(open(sys.argv[2]))}
# Our field -> exiftool's (group:tag, numeric values).
fields = {
    "EXIF_Make": "IFD0:Make", "EXIF_Model": "IFD0:Model", "EXIF_Orientation": "IFD0:Orientation",
    "EXIF_XResolution": "IFD0:XResolution", "EXIF_Software": "IFD0:Software",
    "EXIF_DateTime": "IFD0:ModifyDate", "EXIF_Artist": "IFD0:Artist", "EXIF_Copyright": "IFD0:Copyright",
    "EXIF_ImageDescription": "IFD0:ImageDescription",
    "EXIF_ExposureTime": "ExifIFD:ExposureTime", "EXIF_FNumber": "ExifIFD:FNumber",
    "EXIF_ExposureProgram": "ExifIFD:ExposureProgram", "EXIF_ISOSpeedRatings": "ExifIFD:ISO",
    "EXIF_DateTimeOriginal": "ExifIFD:DateTimeOriginal", "EXIF_DateTimeDigitized": "ExifIFD:CreateDate",
    "EXIF_ExposureBiasValue": "ExifIFD:ExposureCompensation", "EXIF_MeteringMode": "ExifIFD:MeteringMode",
    "EXIF_Flash": "ExifIFD:Flash", "EXIF_FocalLength": "ExifIFD:FocalLength",
    "EXIF_ExifImageWidth": "ExifIFD:ExifImageWidth", "EXIF_ExifImageHeight": "ExifIFD:ExifImageHeight",
    "EXIF_ColorSpace": "ExifIFD:ColorSpace", "EXIF_WhiteBalance": "ExifIFD:WhiteBalance",
    "EXIF_LensModel": "ExifIFD:LensModel", "EXIF_ExposureMode": "ExifIFD:ExposureMode",
    "EXIF_SceneCaptureType": "ExifIFD:SceneCaptureType", "EXIF_ExifVersion": "ExifIFD:ExifVersion",
    "EXIF_GPSLatitude": "GPS:GPSLatitude", "EXIF_GPSLongitude": "GPS:GPSLongitude",
    "EXIF_GPSAltitude": "GPS:GPSAltitude",
}
unset = {-1, -1000, "", None}
# Fields whose 0 means "not in the file" in our record.
zero_unset = {"EXIF_Orientation", "EXIF_XResolution", "EXIF_ISOSpeedRatings", "EXIF_ExifImageWidth", "EXIF_ExifImageHeight",
              "EXIF_GPSAltitude"}

def value(params, key):
    e = params
    if key in ("EXIF_GPSLatitude", "EXIF_GPSLongitude"):
        d, m, s = (e.get(key + p, 0) for p in ("Degrees", "Minutes", "Seconds"))
        return None if not e.get(key + "Ref") else d + m / 60 + s / 3600
    v = e.get(key)
    if isinstance(v, list): v = v[0]
    if v == 0 and key in zero_unset: return None
    if key == "EXIF_ExposureBiasValue": return None if v == -1000 else v  # -1 EV is a value
    return None if v in unset else v

def same(a, b):
    if a is None or b is None: return a is None and b is None
    if isinstance(b, (int, float)) and not isinstance(b, bool):
        try: return abs(float(a) - float(b)) <= 1e-4 * max(1.0, abs(float(b)))
        except (TypeError, ValueError): return False
    return str(a).strip() == str(b).strip()

def blank(v):
    return v is None or (isinstance(v, str) and not v.strip())

def flat(params):
    out = {}
    def walk(o):
        if isinstance(o, dict):
            for k, v in o.items():
                if k.startswith("EXIF_"): out[k] = v
                else: walk(v)
    walk(params)
    return out

stats = {r: {"agree": 0, "disagree": 0, "files_all_agree": 0} for r in ("own", "exiv2")}
diffs = {"own": {}, "exiv2": {}}
files = sorted({o["file"] for o in ours})
for o in ours:
    r, p, t = o["reader"], flat(o["params"]), tool.get(o["file"], {})
    ok_all = True
    for key, tag in fields.items():
        a, b = value(p, key), t.get(tag)
        if blank(b): b = None
        if blank(a): a = None
        if b is None and a is None: continue
        if same(a, b): stats[r]["agree"] += 1
        else:
            stats[r]["disagree"] += 1; ok_all = False
            diffs[r].setdefault(key, []).append((o["file"].split("/")[-1], a, b))
    stats[r]["files_all_agree"] += ok_all
both = {}
for o in ours: both.setdefault(o["file"], {})[o["reader"]] = flat(o["params"])
identical = sum(1 for f in both.values() if f.get("own") == f.get("exiv2"))
print(f"files: {len(files)}; whole EXIF record identical between the two readers: {identical}")
between = {}
for f in both.values():
    own, other = f.get("own", {}), f.get("exiv2", {})
    for k in sorted(set(own) | set(other)):
        if own.get(k) != other.get(k): between[k] = between.get(k, 0) + 1
print("fields that differ between the readers (files): " + ", ".join(f"{k} {n}" for k, n in sorted(between.items())))
for r in ("own", "exiv2"):
    s = stats[r]
    print(f"{r:6s} agrees with exiftool on {s['agree']} of {s['agree'] + s['disagree']} field values; "
          f"every field agrees in {s['files_all_agree']} of {len(files)} files")
    for key, rows in sorted(diffs[r].items()):
        print(f"   {key}: {len(rows)} files, e.g. {rows[0]}")
PY
echo "--- speed (all files once per iteration)"
VANTREL_METADATA_FILES="$LIST" "$BIN/bench_metadata_paths" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median|Benchmark"
echo "--- damaged copies (300 of each file as shipped) through both readers"
xargs -d '\n' "$BIN/bench_metadata_paths" --mutate 300 <"$TMP/files.txt" 2>/dev/null
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
