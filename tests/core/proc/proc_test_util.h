#pragma once
// Tiny bitmaps made in code for the processing tests.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/bitmap.h"
#include "core/util/cpu.h"

namespace vantrel::test {

// One row of the given pixels.
inline TIEBitmap RowOf(const std::vector<TRGB>& pixels) {
  TIEBitmap b(static_cast<int>(pixels.size()), 1, PixelFormat::BGR24);
  for (size_t i = 0; i < pixels.size(); ++i) b.RGBRow(0)[i] = pixels[i];
  return b;
}

// Each pixel a different colour, from a fixed seed (reproducible).
inline TIEBitmap Noise(int width, int height, uint32_t seed = 1) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
      b.ScanLine(y)[i] = static_cast<uint8_t>(rng());
  return b;
}

// Pixel (x, y) encodes its own position, so every move can be checked.
inline TIEBitmap Positions(int width, int height) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                            static_cast<uint8_t>(x * 7 + y * 13)};
  return b;
}

inline TRGB Px(int r, int g, int b) {
  return TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

// Every pixel of a bitmap, row by row.
inline std::vector<TRGB> PixelsOf(const TIEBitmap& b) {
  std::vector<TRGB> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.RGBRow(y)[x]);
  return out;
}

inline TRGB Grey(uint8_t v) { return TRGB{v, v, v}; }

// Noise with a few greys and extremes in the first row, which take their own branches in the
// HSL code.
inline TIEBitmap RandomImage(int width, int height, uint32_t seed) {
  TIEBitmap b = Noise(width, height, seed);
  for (int x = 0; x < width && x < 8; ++x) {
    const uint8_t v = static_cast<uint8_t>(x * 36);
    b.RGBRow(0)[x] = TRGB{v, v, v};
  }
  return b;
}

// Colours that take their own branches in the HSL code, one row: every grey, the primaries and
// secondaries at several levels, every 0/1/254/255 combination, and near-greys.
inline TIEBitmap EdgeColours() {
  std::vector<TRGB> px;
  for (int v = 0; v < 256; ++v) px.push_back(TRGB{uint8_t(v), uint8_t(v), uint8_t(v)});
  const int levels[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  for (int r : levels)
    for (int g : levels)
      for (int b : levels) px.push_back(TRGB{uint8_t(b), uint8_t(g), uint8_t(r)});
  for (int v = 1; v < 255; v += 7) {
    px.push_back(TRGB{uint8_t(v), uint8_t(v), uint8_t(v + 1)});
    px.push_back(TRGB{uint8_t(v), uint8_t(v + 1), uint8_t(v)});
    px.push_back(TRGB{uint8_t(v + 1), uint8_t(v), uint8_t(v - 1)});
  }
  TIEBitmap b(static_cast<int>(px.size()), 1, PixelFormat::BGR24);
  for (size_t i = 0; i < px.size(); ++i) b.RGBRow(0)[i] = px[i];
  return b;
}

// All 16,777,216 colours, 4096 x 4096.
inline TIEBitmap AllColours() {
  TIEBitmap b(4096, 4096, PixelFormat::BGR24);
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) {
      const uint32_t c = static_cast<uint32_t>(y) * 4096 + static_cast<uint32_t>(x);
      b.RGBRow(y)[x] = TRGB{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
    }
  return b;
}

// Runs `apply` on a copy at every SIMD level the CPU has and expects the bytes of the scalar
// reference; the level is restored afterwards.
template <typename F>
void ExpectSameAtEverySimdLevel(const TIEBitmap& source, F apply) {
  const SimdLevel original = CpuSimdLevel();
  SetSimdLevelForTesting(SimdLevel::Scalar);
  TIEBitmap reference = source;
  apply(reference);
  for (SimdLevel level : {SimdLevel::AVX2, SimdLevel::AVX512}) {
    SetSimdLevelForTesting(level);
    if (CpuSimdLevel() != level) continue;
    TIEBitmap result = source;
    apply(result);
    EXPECT_TRUE(result.SamePixels(reference)) << "SIMD level " << static_cast<int>(level);
  }
  SetSimdLevelForTesting(original);
}

}  // namespace vantrel::test

namespace vantrel::test {

// 262,144 different colours: every fourth level of each channel, shifted by a per-colour step so
// that all four residues of every channel occur.
inline TIEBitmap ManyColours() {
  TIEBitmap b(512, 512, PixelFormat::BGR24);
  int i = 0;
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int bl = 0; bl < 256; bl += 4, ++i) {
        const int s = (i * 7) % 4;
        b.RGBRow(i / 512)[i % 512] = CreateRGB(static_cast<uint8_t>(r + s),
                                               static_cast<uint8_t>(g + (s ^ 1)),
                                               static_cast<uint8_t>(bl + (3 - s)));
      }
  return b;
}

}  // namespace vantrel::test
