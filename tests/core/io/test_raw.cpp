// Camera RAW: a DNG made here (libtiff) developed by LibRaw with every interpolation, the
// options that change the picture, the engines and their failures.
#include <gtest/gtest.h>

#include "core/io/image_io.h"
#include "core/util/error.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

struct Means {
  double r = 0, g = 0, b = 0;
};
Means MeanOf(const TIEBitmap& bmp, int x0, int x1) {
  Means m;
  double n = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = x0; x < x1; ++x) {
      const TRGB p = bmp.GetPixel(x, y);
      m.r += p.r;
      m.g += p.g;
      m.b += p.b;
      ++n;
    }
  m.r /= n;
  m.g /= n;
  m.b /= n;
  return m;
}

TIOParams DevelopParams() {
  TIOParams p;
  // The panel's reset values.
  p.RAW_QuickInterpolate = false;
  p.RAW_AutoBright = false;
  p.RAW_UseAutoWB = false;
  p.RAW_UseCameraWB = true;
  return p;
}

class RawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCameraRawEngine(RawEngine::Automatic);
    test::WriteSyntheticDng(dir / "plain.dng", 64, 48, false);
    test::WriteSyntheticDng(dir / "preview.DNG", 64, 48, true);
  }
  void TearDown() override { SetCameraRawEngine(RawEngine::Automatic); }
  test::TempDir dir;
};

TEST_F(RawTest, EveryInterpolationDevelopsTheMosaic) {
  for (int q = 0; q <= 4; ++q) {
    SCOPED_TRACE(q);
    TIOParams p = DevelopParams();
    p.RAW_Interpolation = static_cast<TIERAWInterpolation>(q);
    TIEBitmap bmp;
    ReadImageFile(dir / "plain.dng", bmp, p);
    ASSERT_EQ(bmp.Format(), PixelFormat::BGR24);
    EXPECT_EQ(bmp.Width(), 64);
    EXPECT_EQ(bmp.Height(), 48);
    EXPECT_EQ(p.FileType, ioft::kRAW);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.RAW_Camera, "Vantrel Synthetic");
    // Left half red, right half blue (columns near the edge and the seam left out).
    const Means left = MeanOf(bmp, 4, 28), right = MeanOf(bmp, 36, 60);
    EXPECT_GT(left.r, 2 * left.b);
    EXPECT_GT(left.r, 2 * left.g);
    EXPECT_GT(right.b, 2 * right.r);
    EXPECT_GT(right.b, 2 * right.g);
    // Brighter towards the bottom.
    EXPECT_GT(bmp.GetPixel(10, 44).r, bmp.GetPixel(10, 3).r + 40);
  }
}

TEST_F(RawTest, OptionsChangeTheDevelopment) {
  TIEBitmap base, bmp;
  TIOParams p = DevelopParams();
  ReadImageFile(dir / "plain.dng", base, p);
  const Means ref = MeanOf(base, 4, 28);

  p = DevelopParams();
  p.RAW_HalfSize = true;
  ReadImageFile(dir / "plain.dng", bmp, p);
  EXPECT_EQ(bmp.Width(), 32);
  EXPECT_EQ(bmp.Height(), 24);
  EXPECT_EQ(p.OriginalWidth, 64);

  p = DevelopParams();
  p.RAW_Bright = 2.0;
  ReadImageFile(dir / "plain.dng", bmp, p);
  EXPECT_GT(MeanOf(bmp, 4, 28).r, ref.r + 20);

  p = DevelopParams();
  p.RAW_Gamma = 1.0;  // linear output is darker in the mid tones
  p.RAW_GammaToeSlope = 0;
  ReadImageFile(dir / "plain.dng", bmp, p);
  EXPECT_LT(MeanOf(bmp, 4, 28).r, ref.r - 20);

  p = DevelopParams();
  p.RAW_UserWhiteBalance = {1.0, 1.0, 4.0, 1.0};  // blue boosted
  p.RAW_UseCameraWB = false;
  ReadImageFile(dir / "plain.dng", bmp, p);
  EXPECT_GT(MeanOf(bmp, 36, 60).b, MeanOf(base, 36, 60).b + 10);

  p = DevelopParams();
  p.RAW_AutoAdjustColors = true;
  ReadImageFile(dir / "plain.dng", bmp, p);
  EXPECT_EQ(MeanOf(bmp, 0, 64).r > 0, true);
  int maxR = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) maxR = std::max<int>(maxR, bmp.GetPixel(x, y).r);
  EXPECT_GE(maxR, 250);

  for (int cs = 0; cs <= 5; ++cs) {
    p = DevelopParams();
    p.RAW_OutputColorSpace = static_cast<TIERAWOutputColorSpace>(cs);
    p.RAW_Highlight = static_cast<TIERAWHighlight>(cs);
    p.RAW_FourColorRGB = cs % 2 == 1;
    p.RAW_AutoBright = cs % 2 == 0;
    EXPECT_NO_THROW(ReadImageFile(dir / "plain.dng", bmp, p)) << cs;
    EXPECT_EQ(bmp.Width(), 64);
  }
}

TEST_F(RawTest, EnginesAndEmbeddedPreview) {
  TIEBitmap bmp;
  TIOParams p = DevelopParams();
  // WIC: only the embedded preview.
  SetCameraRawEngine(RawEngine::WIC);
  ReadImageFile(dir / "preview.DNG", bmp, p);
  EXPECT_EQ(bmp.Width(), 32);
  EXPECT_EQ(bmp.GetPixel(2, 2).r, 200);
  EXPECT_EQ(bmp.GetPixel(30, 2).b, 200);
  try {
    ReadImageFile(dir / "plain.dng", bmp, p);
    FAIL() << "a DNG without preview cannot be shown by the WIC engine";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "This image could not be loaded via WIC. Use the LibRaw option for wider Camera support.");
  }
  // Legacy develops like LibRaw.
  SetCameraRawEngine(RawEngine::Legacy);
  p = DevelopParams();
  ReadImageFile(dir / "preview.DNG", bmp, p);
  EXPECT_EQ(bmp.Width(), 64);
  SetCameraRawEngine(RawEngine::DLL);
  // Embedded JPEG wanted but smaller than the minimum: developed instead.
  p = DevelopParams();
  p.RAW_GetEmbeddedJpeg = true;
  ReadImageFile(dir / "preview.DNG", bmp, p);
  EXPECT_EQ(bmp.Width(), 64);
  p.RAW_EmbeddedJpegMinWidth = 16;
  p.RAW_EmbeddedJpegMinHeight = 16;
  ReadImageFile(dir / "preview.DNG", bmp, p);
  EXPECT_EQ(bmp.Width(), 32);
  // Thumbnails take the preview.
  TIOParams t;
  ReadImageForThumbnail(dir / "preview.DNG", 16, bmp, t);
  EXPECT_EQ(bmp.Width(), 32);
}

TEST_F(RawTest, DamagedFilesFail) {
  std::vector<uint8_t> bytes = test::ReadBytes(dir / "plain.dng");
  TIEBitmap bmp;
  for (size_t cut : {size_t{0}, size_t{16}, size_t{200}, bytes.size() / 2}) {
    test::WriteBytes(dir / "cut.nef", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    TIOParams p = DevelopParams();
    p.RAW_FallbackToEmbeddedJpeg = false;
    try {
      ReadImageFile(dir / "cut.nef", bmp, p);
      // Cut inside the pixel data LibRaw fills the rest; that is not a failure.
      EXPECT_GT(cut, 1000u);
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "This image could not be loaded.");
    }
  }
  // A JPEG named .cr2 is not a RAW file LibRaw knows.
  TIOParams p = DevelopParams();
  EXPECT_THROW(ReadImageMemory(std::vector<uint8_t>(100, 0x41), "x.cr2", bmp, p), Error);
}

TEST_F(RawTest, PeerDevelopsTheSameFile) {
  if (!test::HaveTool("dcraw_emu")) GTEST_SKIP() << "libraw-bin missing";
  const auto r = test::RunProcess("dcraw_emu", {"-w", "-q", "3", dir / "plain.dng"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap peer, ours;
  TIOParams pp;
  ReadImageFile(dir / "plain.dng.ppm", peer, pp);
  // dcraw_emu: camera WB, AHD, automatic brightness on, default gamma (BT.709 2.222/4.5).
  TIOParams p = DevelopParams();
  p.RAW_Interpolation = ieRAWInterpolationAHD;
  p.RAW_AutoBright = true;
  p.RAW_Gamma = 1 / 0.45;  // dcraw's power is 0.45 exactly
  ReadImageFile(dir / "plain.dng", ours, p);
  EXPECT_TRUE(ours.SamePixels(peer));
}

}  // namespace
}  // namespace vantrel
