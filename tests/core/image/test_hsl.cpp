#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/image/hsl.h"
#include "core/util/cpu.h"

namespace vantrel {
namespace {

struct HslCase {
  TRGB rgb;
  double h, s, l;
};

TEST(Hsl, RgbToHslMatchesHandValues) {
  const HslCase cases[] = {
      {CreateRGB(255, 0, 0), 0.0, 1.0, 0.5},
      {CreateRGB(0, 255, 0), 1.0 / 3, 1.0, 0.5},
      {CreateRGB(0, 0, 255), 2.0 / 3, 1.0, 0.5},
      // A tie for the maximum is decided red first: (g - b) / d = -1, / 6, + 1.
      {CreateRGB(255, 0, 255), 5.0 / 6, 1.0, 0.5},
      {CreateRGB(255, 255, 0), 1.0 / 6, 1.0, 0.5},
      {CreateRGB(0, 255, 255), 0.5, 1.0, 0.5},
      // L = 250 / 510, d = 150 / 255, S = d / (max + min) = 150 / 250, H = (50 / 150) / 6.
      {CreateRGB(200, 100, 50), 1.0 / 18, 0.6, 250.0 / 510},
      // L above one half: S = d / (2 - max - min) = (55 / 255) / (2 - 455 / 255) = 55 / 55.
      {CreateRGB(255, 200, 200), 0.0, 1.0, 455.0 / 510},
      {CreateRGB(128, 128, 128), 0.0, 0.0, 128.0 / 255},
      {CreateRGB(0, 0, 0), 0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    const HslPixel hsl = RGB2HSL(c.rgb);
    SCOPED_TRACE(testing::Message() << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b));
    EXPECT_NEAR(hsl.h, c.h, 1e-12);
    EXPECT_NEAR(hsl.s, c.s, 1e-12);
    EXPECT_NEAR(hsl.l, c.l, 1e-12);
    EXPECT_GE(hsl.h, 0.0);
    EXPECT_LT(hsl.h, 1.0);
  }
}

TEST(Hsl, HslToRgbWrapsHueOnceAndClampsSaturationAndLightness) {
  struct Case {
    double h, s, l;
    TRGB rgb;
  } cases[] = {
      {1.0 / 3, 1.0, 0.5, CreateRGB(0, 255, 0)},
      {1.0 / 3 - 1, 1.0, 0.5, CreateRGB(0, 255, 0)},     // below 0: + 1
      {1.0 / 3 + 1, 1.0, 0.5, CreateRGB(0, 255, 0)},     // above 1: - 1
      {0.0, 2.0, 0.5, CreateRGB(255, 0, 0)},             // S clamped to 1
      {0.5, -1.0, 0.3, CreateRGB(76, 76, 76)},           // S clamped to 0: grey 76.5 -> 76
      {0.0, 0.0, 1.5, CreateRGB(255, 255, 255)},         // L clamped to 1
      {0.0, 0.0, 0.5, CreateRGB(128, 128, 128)},         // 127.5 rounds to even 128
      {0.0, 0.0, 0.25, CreateRGB(64, 64, 64)},           // 63.75 -> 64
      // q = 0.74 + 0.6 - 0.444 = 0.896, p = 0.584: red = q, green = p + (q - p) / 3, blue = p.
      {1.0 / 18, 0.6, 0.74, CreateRGB(228, 175, 149)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.l);
    EXPECT_EQ(HSL2RGB(c.h, c.s, c.l), c.rgb);
  }
}

// Every one of the 16,777,216 colours survives the round trip; the hue-range adjustment relies on
// it when it skips a shift of zero.
TEST(Hsl, RoundTripGivesEveryColourBack) {
  int bad = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const auto p = CreateRGB(uint8_t(r), uint8_t(g), uint8_t(b));
        if (!(HSL2RGB(RGB2HSL(p)) == p)) ++bad;
      }
  EXPECT_EQ(bad, 0);
}

// The vector kernels rely on three facts about the reference for every colour: H and S lie in
// [0, 1] (so HSL2RGB's own wraps and clamps of them do nothing), and S is 0 exactly for greys.
TEST(Hsl, ReferenceRangesOnEveryColour) {
  int bad = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const HslPixel c = RGB2HSL(uint8_t(r), uint8_t(g), uint8_t(b));
        const bool grey = r == g && g == b;
        if (!(c.h >= 0 && c.h <= 1 && c.s >= 0 && c.s <= 1 && (c.s == 0) == grey)) ++bad;
      }
  EXPECT_EQ(bad, 0);
}

// The sector limits are the reference's products: below each limit the product is below its
// bound, at the limit it is not.
TEST(Hsl, HueSectorLimitsAreTheProductTests) {
  const HueSectorLimits& k = HueLimits();
  volatile double six = 6.0, three = 3.0;
  EXPECT_LT(six * std::nextafter(k.sixth, 0.0), 1.0);
  EXPECT_GE(six * k.sixth, 1.0);
  EXPECT_LT(three * std::nextafter(k.twoThirds, 0.0), 2.0);
  EXPECT_GE(three * k.twoThirds, 2.0);
}

// Each vector conversion must give the scalar doubles exactly, for every colour there is (they
// replace the divisions by 255 and by 6 with a corrected multiplication and find the maximum on
// the bytes, so this is the proof), and the same bytes back; shifted hues and out-of-range S
// and L exercise the wraps and clamps, and S pushed below 0 the grey case.
TEST(Hsl, VectorConversionsMatchOnEveryColour) {
  struct Level {
    SimdLevel level;
    void (*toHsl)(const TRGB*, int, HslPixel*);
    void (*fromHsl)(const HslPixel*, int, TRGB*);
  };
  const Level levels[] = {{SimdLevel::AVX2, hsl_kernels::ToHslAvx2, hsl_kernels::FromHslAvx2},
                          {SimdLevel::AVX512, hsl_kernels::ToHslAvx512, hsl_kernels::FromHslAvx512}};
  int tested = 0;
  for (const Level& lv : levels) {
    if (CpuSimdLevel() < lv.level) continue;
    ++tested;
    std::vector<TRGB> px(65536);
    std::vector<HslPixel> vec(65536), ref(65536);
    std::vector<TRGB> back(65536);
    int badHsl = 0, badRgb = 0;
    for (int r = 0; r < 256; ++r) {
      for (int i = 0; i < 65536; ++i)
        px[i] = CreateRGB(uint8_t(r), uint8_t(i >> 8), uint8_t(i & 255));
      // An odd count leaves a short last group.
      const int count = r == 255 ? 65531 : 65536;
      lv.toHsl(px.data(), count, vec.data());
      for (int i = 0; i < count; ++i) {
        ref[i] = RGB2HSL(px[i]);
        if (vec[i].h != ref[i].h || vec[i].s != ref[i].s || vec[i].l != ref[i].l) ++badHsl;
        // Move the triple around: hue shifted either way, S and L pushed past their ends.
        const double shift = ((i * 37) % 11 - 5) / 7.0;
        ref[i] = HslPixel{ref[i].h + shift, ref[i].s * 1.7 - 0.2, ref[i].l * 1.3 - 0.1};
      }
      lv.fromHsl(ref.data(), count, back.data());
      for (int i = 0; i < count; ++i)
        if (!(back[i] == HSL2RGB(ref[i]))) ++badRgb;
    }
    EXPECT_EQ(badHsl, 0) << "SIMD level " << static_cast<int>(lv.level);
    EXPECT_EQ(badRgb, 0) << "SIMD level " << static_cast<int>(lv.level);
  }
  if (tested == 0) GTEST_SKIP() << "no vector level on this CPU";
}

}  // namespace
}  // namespace vantrel
