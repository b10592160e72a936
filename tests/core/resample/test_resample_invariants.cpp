// Invariants over every filter: constant images stay constant, the vector paths give the same
// bytes as the scalar reference, and the number of bands never changes a byte.
#include <gtest/gtest.h>

#include <random>

#include "core/resample/paths.h"
#include "core/resample/resample.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"

namespace vantrel {
namespace {

TIEBitmap Noise(int w, int h, PixelFormat f, bool alpha, unsigned seed) {
  TIEBitmap b(w, h, f);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    // Only the first RowBytes bytes of each row are filled from the generator; with a fixed seed
    // every call builds the same image, so two resamples of it can be compared byte for byte.
    for (size_t i = 0; i < b.RowBytes(); ++i) row[i] = static_cast<uint8_t>(rng());
  }
  if (alpha) {
    b.AddAlpha();
    // Alpha is drawn after all the colour bytes from the same generator, so it too is fixed by the
    // seed.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.AlphaLine(y)[x] = static_cast<uint8_t>(rng());
  }
  return b;
}

// Against the 23 x 17 source these sizes cover a single pixel, shrinking both axes, and widening
// one axis while narrowing the other (5 x 40) or both (64 x 48).
const std::pair<int, int> kSizes[] = {{1, 1}, {3, 3}, {17, 9}, {5, 40}, {64, 48}, {7, 2}};

TEST(ResampleInvariants, ConstantImageStaysConstantUnderEveryFilter) {
  for (PixelFormat f : {PixelFormat::Gray8, PixelFormat::Gray16, PixelFormat::BGR24,
                        PixelFormat::BGRX32, PixelFormat::RGB48}) {
    TIEBitmap src(23, 17, f);
    src.Fill(CreateRGB(200, 17, 99));
    // A uniform alpha of 77 lets every target pixel also be checked for alpha that passed through
    // the filter unchanged.
    src.AddAlpha(77);
    for (int fi = 0; fi < kResampleFilterCount; ++fi) {
      const auto filter = static_cast<TResampleFilter>(fi);
      for (const auto& [w, h] : kSizes) {
        TIEBitmap dst;
        ResampleTo(src, dst, w, h, filter);
        ASSERT_EQ(dst.Width(), w);
        ASSERT_EQ(dst.Height(), h);
        ASSERT_TRUE(dst.HasAlpha());
        const TRGB first = dst.GetPixel(0, 0);
        // A 1-bit target cannot hold the source colour, so there only uniformity is checked.
        if (dst.Format() != PixelFormat::BW1) {
          EXPECT_EQ(first, src.GetPixel(0, 0))
              << PixelFormatName(f) << " " << ResampleFilterName(filter) << " " << w << "x" << h;
        }
        // Folding every pixel into one flag gives one failure per format, filter and size rather
        // than one per pixel.
        bool same = true;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            same = same && dst.GetPixel(x, y) == first;
            same = same && dst.AlphaLine(y)[x] == 77;
          }
        EXPECT_TRUE(same) << PixelFormatName(f) << " " << ResampleFilterName(filter) << " " << w
                          << "x" << h;
      }
    }
  }
}

TEST(ResampleInvariants, VectorPathsGiveTheScalarBytes) {
  // Without AVX2 the fast and reference runs would take the same path, so the comparison would
  // prove nothing.
  if (CpuSimdLevel() < SimdLevel::AVX2) GTEST_SKIP() << "no AVX2 on this CPU";
  const std::pair<int, int> sizes[] = {{47, 31}, {333, 9}, {20, 150}, {13, 11}};
  const SimdLevel level = CpuSimdLevel();
  for (PixelFormat f : {PixelFormat::Gray8, PixelFormat::BGR24, PixelFormat::BGRX32}) {
    // Only BGR24 gets an alpha channel, so the alpha path is compared in that format alone.
    const TIEBitmap src = Noise(157, 101, f, f == PixelFormat::BGR24, 5);
    for (int fi = 0; fi < kResampleFilterCount; ++fi) {
      const auto filter = static_cast<TResampleFilter>(fi);
      for (const auto& [w, h] : sizes) {
        TIEBitmap fast, reference;
        ResampleTo(src, fast, w, h, filter);
        SetSimdLevelForTesting(SimdLevel::Scalar);
        ResampleTo(src, reference, w, h, filter);
        // The detected level is restored before the check, so the next iteration's first resample
        // runs on the vector path again.
        SetSimdLevelForTesting(level);
        EXPECT_TRUE(fast.SamePixels(reference))
            << PixelFormatName(f) << " " << ResampleFilterName(filter) << " " << w << "x" << h;
      }
    }
  }
}

TEST(ResampleInvariants, OneBandAndFourBandsGiveTheSameBytes) {
  // The source holds more than 65536 pixels, so the kernel path can split into bands.
  const TIEBitmap src = Noise(257, 256, PixelFormat::BGR24, true, 9);
  for (TResampleFilter filter : {rfTriangle, rfLanczos3, rfMitchell, rfBell, rfFastLinear,
                                 rfWICCubicHQ, rfWICFant, rfBicubic}) {
    for (const auto& [w, h] : {std::pair{330, 262}, std::pair{97, 71}, std::pair{300, 40}}) {
      TIEBitmap one, four;
      resample_detail::SetKernelProcessorCountForTesting(1);
      SetMaxParallelism(1);
      ResampleTo(src, one, w, h, filter);
      resample_detail::SetKernelProcessorCountForTesting(4);
      SetMaxParallelism(4);
      ResampleTo(src, four, w, h, filter);
      // Zero returns both settings to their defaults; per KernelBandCount's test, a processor
      // count of 0 falls back to the logical processor count.
      SetMaxParallelism(0);
      resample_detail::SetKernelProcessorCountForTesting(0);
      EXPECT_TRUE(one.SamePixels(four)) << ResampleFilterName(filter) << " " << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace vantrel
