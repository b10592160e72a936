// Which pixel format each filter gives for each source format, the alpha plane's opaque flag,
// and the size rule of Resample(ScaleBy).
#include <gtest/gtest.h>

#include <string>

#include "core/resample/resample.h"

namespace vantrel {
namespace {

char Code(PixelFormat f) {
  switch (f) {
    case PixelFormat::BW1: return 'b';
    case PixelFormat::Gray8: return 'g';
    case PixelFormat::Gray16: return 'G';
    case PixelFormat::BGR24: return 'r';
    case PixelFormat::BGRX32: return 'x';
    case PixelFormat::RGB48: return 'R';
    case PixelFormat::None: return '-';
  }
  return '?';
}

TEST(ResampleDispatch, TargetFormatByFilterAndSourceFormat) {
  // One letter per filter 0..18, grouped 0 | 1-9 | 10-11 | 12-13 | 14-18:
  //  - rfNone keeps every format;
  //  - a 1-bit source gives 24 bits, except the projections (1 bit);
  //  - grey stays grey (the projections fall back to fast linear);
  //  - 24-bit stays, the projections give 1 bit;
  //  - 32- and 48-bit keep their format where the path reads them (interpolation, the scaler)
  //    and otherwise go through a 24-bit copy.
  const struct {
    PixelFormat source;
    const char* targets;
  } rows[] = {
      {PixelFormat::BW1, "b rrrrrrrrr rr bb rrrrr"},
      {PixelFormat::Gray8, "g ggggggggg gg gg ggggg"},
      {PixelFormat::Gray16, "G GGGGGGGGG GG GG GGGGG"},
      {PixelFormat::BGR24, "r rrrrrrrrr rr bb rrrrr"},
      {PixelFormat::BGRX32, "x rrrrrrrrr xx bb xxxxx"},
      {PixelFormat::RGB48, "R rrrrrrrrr RR bb RRRRR"},
  };
  for (const auto& row : rows) {
    std::string expected;
    for (const char* p = row.targets; *p; ++p)
      if (*p != ' ') expected += *p;
    ASSERT_EQ(expected.size(), static_cast<size_t>(kResampleFilterCount));
    TIEBitmap src(6, 5, row.source);
    src.Fill(CreateRGB(30, 140, 220));
    std::string got;
    for (int f = 0; f < kResampleFilterCount; ++f) {
      TIEBitmap dst;
      ResampleTo(src, dst, 4, 7, static_cast<TResampleFilter>(f));
      EXPECT_EQ(dst.Width(), 4);
      EXPECT_EQ(dst.Height(), 7);
      got += Code(dst.Format());
    }
    EXPECT_EQ(got, expected) << PixelFormatName(row.source);
  }
}

TEST(ResampleDispatch, AlphaFollowsWithTheSourcesOpaqueFlag) {
  for (PixelFormat format : {PixelFormat::BW1, PixelFormat::Gray8, PixelFormat::BGR24,
                             PixelFormat::RGB48}) {
    for (bool opaque : {false, true}) {
      TIEBitmap src(6, 5, format);
      src.AddAlpha(opaque ? 255 : 90);
      src.SetAlphaFullyOpaque(opaque);
      for (int f = 0; f < kResampleFilterCount; ++f) {
        TIEBitmap dst;
        ResampleTo(src, dst, 3, 8, static_cast<TResampleFilter>(f));
        ASSERT_TRUE(dst.HasAlpha()) << f;
        EXPECT_EQ(dst.AlphaFullyOpaque(), opaque) << PixelFormatName(format) << " filter " << f;
        EXPECT_EQ(dst.AlphaLine(7)[2], opaque ? 255 : 90)
            << PixelFormatName(format) << " filter " << f;
      }
    }
  }
  TIEBitmap plain(6, 5, PixelFormat::BGR24), dst;
  ResampleTo(plain, dst, 3, 8, rfLanczos3);
  EXPECT_FALSE(dst.HasAlpha());
}

TEST(ResampleSize, ScaleByRoundsEachSideAndAZeroSideKeepsItsSize) {
  const struct {
    int w, h;
    double scale;
    int ew, eh;
  } cases[] = {
      {3, 100, 0.1, 3, 10},     // 0.3 -> 0 keeps the width, 10
      {3, 100, 0.004, 3, 100},  // both 0: the size itself, nothing changes
      {5, 7, -2.0, 5, 7},       // negative: nothing
      {1, 3, 2.5, 2, 8},        // 2.5 -> 2, 7.5 -> 8 (halves to even)
  };
  for (const auto& c : cases) {
    TIEBitmap b(c.w, c.h, PixelFormat::Gray8);
    b.Fill(CreateRGB(40, 40, 40));
    Resample(b, c.scale, rfFastLinear);
    EXPECT_EQ(b.Width(), c.ew) << c.w << "x" << c.h << " by " << c.scale;
    EXPECT_EQ(b.Height(), c.eh) << c.w << "x" << c.h << " by " << c.scale;
    EXPECT_EQ(b.GetPixel(0, 0), CreateRGB(40, 40, 40));
  }
}

}  // namespace
}  // namespace vantrel
