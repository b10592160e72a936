#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>

#include "core/info/channels.h"

namespace vantrel {
namespace {

TEST(Channels, IntegerHSVCases) {
  struct Case {
    uint8_t r, g, b;
    IntHsv hsv;
    uint8_t grey[3];  // hue, saturation, value as shown
  };
  const Case cases[] = {
      // Pure red: hue 0, saturation and value 99.
      {255, 0, 0, {0, 99, 99}, {0, 255, 255}},
      // Mid-grey: round(128 / 255 x 99) = 50, no saturation, no hue; 50 x 255 / 99 = 128.
      {128, 128, 128, {0, 0, 50}, {0, 0, 128}},
      // (0, 255, 255): g = V, H = (99 - 0) x 60 / 99 + 120 = 180; 180 x 255 / 359 = 127.
      {0, 255, 255, {180, 99, 99}, {127, 255, 255}},
      // Black: V = 0 gives S = 0 and H = 0.
      {0, 0, 0, {0, 0, 0}, {0, 0, 0}},
      // (200, 100, 50) -> (78, 39, 19): S = 59 x 99 / 78 = 74, H = 20 x 60 / 59 = 20.
      {200, 100, 50, {20, 74, 78}, {14, 190, 200}},
      // Magenta-ish (255, 0, 128) -> (99, 0, 50): r = V, H = (0 - 50) x 60 / 99 = -30 -> 330.
      {255, 0, 128, {330, 99, 99}, {234, 255, 255}},
  };
  for (const Case& c : cases) {
    const IntHsv hsv = IntegerHSV(c.r, c.g, c.b);
    EXPECT_EQ(hsv, c.hsv) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " -> " << hsv.h << " " << hsv.s << " " << hsv.v;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(HSVComponentGrey(hsv, k), c.grey[k]) << int(c.r) << " component " << k;
  }
  EXPECT_EQ(HSVComponentGrey({359, 0, 0}, 7), 255);  // unknown index counts as hue
}

TEST(Channels, HSVImage) {
  TIEBitmap b(2, 1, PixelFormat::BGR24);
  b.SetPixel(0, 0, TRGB{0, 0, 255});
  b.SetPixel(1, 0, TRGB{128, 128, 128});
  const TIEBitmap v = HSVChannelImage(b, 2);
  EXPECT_EQ(v.GetPixel(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(v.GetPixel(1, 0), (TRGB{128, 128, 128}));
  EXPECT_EQ(b.GetPixel(0, 0), (TRGB{0, 0, 255}));  // the source is untouched
}

// The image path looks each pixel up in a table of scaled triples; it must agree with the
// per-pixel rules everywhere.
TEST(Channels, HSVImageAgreesWithThePixelRules) {
  TIEBitmap b(256, 256, PixelFormat::BGR24);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      b.SetPixel(x, y, TRGB{static_cast<uint8_t>((x * 7 + y * 13) & 255), static_cast<uint8_t>(y), static_cast<uint8_t>(x)});
  for (int component = 0; component < 3; ++component) {
    const TIEBitmap out = HSVChannelImage(b, component);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const TRGB p = b.GetPixel(x, y);
        const uint8_t g = HSVComponentGrey(IntegerHSV(p.r, p.g, p.b), component);
        ASSERT_EQ(out.GetPixel(x, y), (TRGB{g, g, g})) << x << "," << y << " component " << component;
      }
  }
}

TEST(Channels, RGBTable) {
  TIEBitmap b(1, 1, PixelFormat::BGR24);
  b.SetPixel(0, 0, TRGB{50, 100, 200});  // R 200, G 100, B 50
  struct Row {
    bool r, g, b;
    TRGB shown;  // blue, green, red
  };
  const Row rows[] = {
      {true, true, false, {0, 100, 200}},    // blue set to 0
      {true, false, true, {50, 0, 200}},     // green set to 0
      {false, true, true, {50, 100, 0}},     // red set to 0
      {true, false, false, {200, 200, 200}}, // red as grey
      {false, true, false, {100, 100, 100}}, // green as grey
      {false, false, true, {50, 50, 50}},    // blue as grey
      {true, true, true, {50, 100, 200}},    // unchanged
      {false, false, false, {50, 100, 200}}, // unchanged
  };
  for (const Row& row : rows) {
    const TIEBitmap out = RGBChannelsImage(b, row.r, row.g, row.b);
    ASSERT_EQ(out.Format(), PixelFormat::BGR24);
    EXPECT_EQ(out.GetPixel(0, 0), row.shown) << row.r << row.g << row.b;
  }
  // Another pixel format is converted to 24-bit RGB first.
  TIEBitmap grey(1, 1, PixelFormat::Gray8);
  grey.ScanLine(0)[0] = 77;
  EXPECT_EQ(RGBChannelsImage(grey, true, true, false).GetPixel(0, 0), (TRGB{0, 77, 77}));
}

TEST(Channels, CMYKWithoutProfile) {
  struct Case {
    uint8_t r, g, b;
    CmykBytes cmyk;
  };
  const Case cases[] = {
      {200, 100, 50, {255, 127, 63, 200}},  // K = 200; 100 x 255 / 200 = 127; 50 x 255 / 200 = 63
      {0, 0, 0, {255, 255, 255, 0}},
      {255, 255, 255, {255, 255, 255, 255}},
      {255, 0, 0, {255, 0, 0, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(CMYKWithoutProfile(c.r, c.g, c.b), c.cmyk) << int(c.r);
  TIEBitmap b(1, 1, PixelFormat::BGR24);
  b.SetPixel(0, 0, TRGB{50, 100, 200});
  EXPECT_EQ(CMYKChannelImage(b, 1, nullptr).GetPixel(0, 0), (TRGB{127, 127, 127}));
  EXPECT_EQ(CMYKChannelImage(b, 3, nullptr).GetPixel(0, 0), (TRGB{200, 200, 200}));
  EXPECT_EQ(CMYKChannelImage(b, 9, nullptr).GetPixel(0, 0), (TRGB{255, 255, 255}));  // cyan
}

TEST(Channels, CMYKThroughTheDefaultProfileMatchesLcms) {
  const std::string path = DefaultCMYKProfilePath();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "libgs-common not installed";
  const CmykTransform* transform = DefaultCMYKTransform();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(CmykTransform::FromProfileFile("/nonexistent.icc"), nullptr);

  // The reference: lcms2 called directly, one pixel at a time.
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(path.c_str(), "r");
  ASSERT_NE(cmyk, nullptr);
  cmsHTRANSFORM reference = cmsCreateTransform(srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL, 0);
  ASSERT_NE(reference, nullptr);

  const TRGB colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0}, {255, 255, 255},
                          {128, 128, 128}, {50, 100, 200}, {12, 200, 240}};
  const int n = static_cast<int>(std::size(colours));
  TIEBitmap b(n, 1, PixelFormat::BGR24);
  for (int i = 0; i < n; ++i) b.SetPixel(i, 0, colours[i]);
  TIEBitmap planes[4];
  for (int c = 0; c < 4; ++c) planes[c] = CMYKChannelImage(b, c, transform);
  for (int i = 0; i < n; ++i) {
    const TRGB p = colours[i];
    const uint16_t in[3] = {static_cast<uint16_t>(p.r * 257), static_cast<uint16_t>(p.g * 257),
                            static_cast<uint16_t>(p.b * 257)};
    uint16_t out[4];
    cmsDoTransform(reference, in, out, 1);
    for (int c = 0; c < 4; ++c) {
      const uint8_t expected = static_cast<uint8_t>(255 - (out[c] >> 8));
      EXPECT_EQ(planes[c].GetPixel(i, 0), (TRGB{expected, expected, expected}))
          << "colour " << i << " component " << c;
    }
  }
  // White needs no ink; black takes black ink.
  EXPECT_EQ(planes[3].GetPixel(4, 0).r, 255);
  EXPECT_LT(planes[3].GetPixel(3, 0).r, 128);
  cmsDeleteTransform(reference);
  cmsCloseProfile(cmyk);
  cmsCloseProfile(srgb);
}

}  // namespace
}  // namespace vantrel
