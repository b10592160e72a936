#include "core/effects/effect_types.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The numbers are written into every stored chain; a moved value would silently change old files.
TEST(EffectTypes, StoredNumbersAreFixed) {
  EXPECT_EQ(peAll, 0);
  EXPECT_EQ(peBrightnessContrastExposure, 1);
  EXPECT_EQ(peRGB, 4);
  EXPECT_EQ(peRotate, 10);
  EXPECT_EQ(peHSLCol, 12);
  EXPECT_EQ(peAutoEnhance, 16);
  EXPECT_EQ(peCrop, 17);
  EXPECT_EQ(peColorCurve, 18);
  EXPECT_EQ(peLevels, 19);
  EXPECT_EQ(peOtherEffects, 22);
  EXPECT_EQ(iecaAngledPhoto, 1);
  EXPECT_EQ(ierBicubic, 3);
  EXPECT_EQ(ieccBlue, 3);
  EXPECT_EQ(iespBottomRight, 3);
  EXPECT_EQ(iespInner, 5);
}

TEST(EffectTypes, DefaultRotateAntialiasStartsBicubicAndCanBeSet) {
  EXPECT_EQ(DefaultRotateAntialias(), ierBicubic);
  SetDefaultRotateAntialias(ierFast);
  EXPECT_EQ(DefaultRotateAntialias(), ierFast);
  SetDefaultRotateAntialias(ierBicubic);
}

}  // namespace
}  // namespace vantrel
