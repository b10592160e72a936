#include <gtest/gtest.h>

#include "core/proc/channel_lut.h"
#include "core/proc/levels.h"
#include "core/util/cpu.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Px;

TEST(Levels, TableCases) {
  struct Case {
    int a, m, b, c, d;  // in black, mid, white, out black, out white
    int input;
    int expected;
  };
  const Case cases[] = {
      {50, 128, 200, 0, 255, 50, 0},
      {50, 128, 200, 0, 255, 125, 128},  // Round(75 / 150 * 255) = Round(127.5) = 128 (even)
      {50, 128, 200, 0, 255, 200, 255},
      {50, 128, 200, 0, 255, 40, 0},     // below the black point: clamp
      {50, 128, 200, 0, 255, 220, 255},  // above the white point: clamp
      {50, 128, 200, 0, 255, 60, 17},    // 10 / 150 * 255 = 17
      {0, 64, 255, 0, 255, 64, 198},     // g = 5.482: 255 * (64/255)^(1/5.482) = 198.0
      {0, 64, 255, 0, 255, 0, 0},
      {0, 64, 255, 0, 255, 255, 255},
      {0, 255, 255, 0, 255, 254, 172},   // exponent 100: 255 * (254/255)^100 = 172.1
      {0, 255, 255, 0, 255, 128, 0},
      {50, 128, 255, 100, 255, 0, 62},   // straight line runs below the output black: 62.2
      {50, 64, 255, 100, 255, 0, 100},   // a bent curve holds it at the output black
      {0, 128, 255, 255, 0, 0, 255},     // reversed output
      {0, 128, 255, 255, 0, 255, 0},
  };
  for (const Case& c : cases) {
    const ByteTable t = BuildLevelsTable(c.a, c.m, c.b, c.c, c.d);
    EXPECT_EQ(t[c.input], c.expected) << c.a << "/" << c.m << "/" << c.b << " -> " << c.c << "/"
                                      << c.d << " at " << c.input;
  }
}

TEST(Levels, NeutralAndEqualPointsLeaveTheImageAlone) {
  const TIEBitmap before = test::Noise(37, 5);
  TIEBitmap b = before;
  Levels(b, 0, 128, 255, 0, 255, 0);
  EXPECT_TRUE(b.SamePixels(before));
  Levels(b, 90, 10, 90, 200, 3, 0);  // black = white point: nothing at all
  EXPECT_TRUE(b.SamePixels(before));
  Levels(b, 50, 128, 200, 0, 255, 7);  // unknown channel
  EXPECT_TRUE(b.SamePixels(before));
}

TEST(Levels, ChannelSelection) {
  const struct {
    int channel;
    TRGB expected;
  } cases[] = {{0, Px(128, 128, 128)}, {1, Px(128, 125, 125)}, {2, Px(125, 128, 125)},
               {3, Px(125, 125, 128)}};
  for (const auto& c : cases) {
    TIEBitmap b = test::RowOf({Px(125, 125, 125)});
    Levels(b, 50, 128, 200, 0, 255, c.channel);
    EXPECT_EQ(b.RGBRow(0)[0], c.expected) << c.channel;
  }
}

TEST(Levels, ThirtyTwoBitKeepsItsFourthByte) {
  TIEBitmap b(2, 1, PixelFormat::BGRX32);
  const uint8_t raw[8] = {125, 50, 200, 77, 0, 1, 2, 3};
  std::copy(raw, raw + 8, b.ScanLine(0));
  Levels(b, 50, 128, 200, 0, 255, 0);
  ASSERT_EQ(b.Format(), PixelFormat::BGRX32);
  const uint8_t expected[8] = {128, 0, 255, 77, 0, 0, 0, 3};
  EXPECT_TRUE(std::equal(expected, expected + 8, b.ScanLine(0)));
}

// The vector look-up must give the scalar reference's bytes for every width (tails included)
// and for equal and different tables.
TEST(ChannelTables, VectorPathMatchesScalarReference) {
  ByteTable blue{}, green{}, red{};
  for (int i = 0; i < 256; ++i) {
    blue[i] = static_cast<uint8_t>(255 - i);
    green[i] = static_cast<uint8_t>(i * 7 + 3);
    red[i] = static_cast<uint8_t>((i * i) >> 8);
  }
  const SimdLevel saved = CpuSimdLevel();
  for (int width : {1, 63, 64, 65, 130, 200, 1001}) {
    for (bool same : {false, true}) {
      const TIEBitmap source = test::Noise(width, 3, static_cast<uint32_t>(width));
      TIEBitmap expected = source;
      for (int y = 0; y < 3; ++y)
        ApplyChannelTablesBGR24Scalar(expected.ScanLine(y), static_cast<size_t>(width), blue,
                                      same ? blue : green, same ? blue : red);
      for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::AVX512}) {
        SetSimdLevelForTesting(level);
        TIEBitmap got = source;
        ApplyChannelTables(got, blue, same ? blue : green, same ? blue : red);
        EXPECT_TRUE(got.SamePixels(expected)) << width << " " << same << " " << int(level);
      }
    }
  }
  SetSimdLevelForTesting(saved);
}

}  // namespace
}  // namespace vantrel
