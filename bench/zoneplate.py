#!/usr/bin/python3
"""Zone-plate and edge comparison of our scalers with libvips' default reduce.

A 2000 x 2000 zone plate (frequency rising from 0 at the centre to 0.5 cycles/pixel at the
edges) is reduced 4:1 by vantrel-cli (high-quality cubic, Lanczos 3) and by `vips resize`
(its default kernel). Reported per result:
  alias   RMS deviation from flat grey where the source frequency is beyond the target's
          Nyquist limit (everything there is aliasing; lower is better)
  pass    RMS error against the ideal reduced zone plate where the frequency is at most half the
          target's Nyquist limit (detail kept; lower is better)
  ring    over- or undershoot at a hard 64 | 192 edge reduced 4:1, in grey levels (lower is better)
Writes docs/resample-zoneplate.png: the same corner crop of every result, side by side.
Usage: bench/zoneplate.py BUILD_BIN_DIR OUT_PNG     (needs numpy, libvips-tools, imagemagick)
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

N, F = 2000, 4
M = N // F


def write_ppm(path, rgb):
    h, w = rgb.shape[:2]
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(np.ascontiguousarray(rgb, dtype=np.uint8).tobytes())


def read_ppm(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace() or data[pos:pos + 1] == b"#":
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(data[start:pos])
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[pos + 1:pos + 1 + w * h * 3], dtype=np.uint8).reshape(h, w, 3)


def zone(n, scale):
    # Source pixel centres; the phase k r^2 has frequency k r / pi = 0.5 c/px at r = N / 2.
    c = (np.arange(n) + 0.5) * scale - N / 2
    x, y = np.meshgrid(c, c)
    r2 = x * x + y * y
    k = np.pi * 0.5 / (N / 2)
    return 127.5 + 127.5 * np.cos(k * r2), np.sqrt(r2) * k / np.pi  # value, cycles/source px


def main():
    bindir, out_png = sys.argv[1], sys.argv[2]
    cli = os.path.join(bindir, "vantrel-cli")
    tmp = tempfile.mkdtemp()
    plate, _ = zone(N, 1.0)
    g = np.round(plate).astype(np.uint8)
    write_ppm(f"{tmp}/zone.ppm", np.dstack([g, g, g]))
    edge = np.full((N, N), 64, np.uint8)  # 64 | 192, so over- and undershoot stay visible
    edge[:, N // 2 + 2:] = 192
    write_ppm(f"{tmp}/edge.ppm", np.dstack([edge, edge, edge]))
    runs = {}
    for name, filt in [("vantrel high-quality cubic", "wiccubichq"), ("vantrel Lanczos 3", "lanczos3"),
                       ("vantrel fast linear", "fastlinear")]:
        for src in ("zone", "edge"):
            subprocess.run([cli, "resize", "--filter", filt, "--size", f"{M}x{M}", f"{tmp}/{src}.ppm",
                            f"{tmp}/{src}-{filt}.ppm"], check=True)
        runs[name] = filt
    for src in ("zone", "edge"):
        subprocess.run(["vips", "resize", f"{tmp}/{src}.ppm", f"{tmp}/{src}-vips.ppm", str(1 / F)], check=True)
    runs["libvips resize (default)"] = "vips"

    ideal, freq = zone(M, F)  # sampled at target centres, in source units
    nyq = 0.5 / F
    alias_mask = freq > nyq * 1.05
    pass_mask = freq < nyq * 0.5
    print(f"{'result':32s} {'alias RMS':>10s} {'pass RMS':>9s} {'ring':>6s}")
    crops = []
    for name, tag in runs.items():
        z = read_ppm(f"{tmp}/zone-{tag}.ppm")[:, :, 1].astype(float)
        e = read_ppm(f"{tmp}/edge-{tag}.ppm")[:, :, 1].astype(float)
        alias = np.sqrt(np.mean((z[alias_mask] - 127.5) ** 2))
        passe = np.sqrt(np.mean((z[pass_mask] - ideal[pass_mask]) ** 2))
        row = e[M // 2]
        ring = max(64 - row.min(), row.max() - 192, 0)
        print(f"{name:32s} {alias:10.2f} {passe:9.2f} {ring:6.1f}")
        crops.append(z[M // 2:M // 2 + 220, M // 2:M // 2 + 220])
    gap = np.full((220, 6), 255.0)
    strip = np.hstack([c if i == 0 else np.hstack([gap, c]) for i, c in enumerate(crops)])
    big = np.kron(strip, np.ones((2, 2)))
    s = np.clip(np.round(big), 0, 255).astype(np.uint8)
    write_ppm(f"{tmp}/strip.ppm", np.dstack([s, s, s]))
    subprocess.run(["/usr/bin/convert", f"{tmp}/strip.ppm", out_png], check=True)
    print("order, left to right:", ", ".join(runs))


if __name__ == "__main__":
    main()
