// Colour-managed drawing: a photo stored in a wide-gamut profile is drawn as its sRGB original,
// sRGB profiles need no conversion, and each profile's transform is built once.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/color/display_transform.h"
#include "core/metadata/color_convert.h"
#include "core/util/parallel.h"

namespace vantrel {
namespace {

// Debian's Ghostscript ships an Adobe-RGB-compatible profile (libgs-common).
constexpr const char* kA98Path = "/usr/share/color/icc/ghostscript/a98.icc";

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> SaveProfile(cmsHPROFILE p) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  return bytes;
}

// An sRGB gradient from `lo` to `hi`: red across, green down, blue against both.
std::vector<uint8_t> Gradient(int w, int h, int lo, int hi) {
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
      const int r = lo + x * (hi - lo) / (w - 1), g = lo + y * (hi - lo) / (h - 1);
      p[0] = static_cast<uint8_t>(hi - (r + g - 2 * lo) / 2);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
    }
  return bgr;
}

// The photo as a camera set to Adobe RGB would store it: the sRGB colours in a98 coordinates,
// eight bits a channel.
std::vector<uint8_t> ToProfile(const std::vector<uint8_t>& bgr, const std::vector<uint8_t>& profile) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE wide = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_BGR_8, wide, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<uint8_t> out(bgr.size());
  cmsDoTransform(t, bgr.data(), out.data(), static_cast<cmsUInt32Number>(bgr.size() / 3));
  cmsDeleteTransform(t);
  cmsCloseProfile(wide);
  cmsCloseProfile(srgb);
  return out;
}

TEST(DisplayTransform, AdobeRgbPhotoIsDrawnAsItsSrgbOriginal) {
  const std::vector<uint8_t> a98 = ReadAll(kA98Path);
  ASSERT_FALSE(a98.empty()) << kA98Path << " (package libgs-common)";
  constexpr int kW = 256, kH = 64;
  // Photographic tones, 64..240. (Eight bits in the wider space cannot hold every sRGB colour to
  // within 2 levels: near black, sRGB's steep linear toe turns one a98 step of a saturated
  // colour's weak channel into up to a dozen sRGB levels. The next test covers those against the
  // exact conversion.)
  const std::vector<uint8_t> original = Gradient(kW, kH, 64, 240);
  const std::vector<uint8_t> stored = ToProfile(original, a98);

  // Unconverted, the stored pixels are visibly duller (the reason for colour management).
  int dull = 0;
  for (size_t i = 0; i < stored.size(); ++i) dull = std::max(dull, std::abs(stored[i] - original[i]));
  EXPECT_GT(dull, 20);

  const auto transform = DisplayTransformFor(a98);
  ASSERT_NE(transform, nullptr);
  for (const int parts : {1, 0}) {  // one thread and the whole pool give the same pixels
    SetMaxParallelism(parts);
    std::vector<uint8_t> drawn = stored;
    transform->Apply(drawn.data(), kW, kH, kW * 3, DisplayTransform::Layout::BGR24);
    int worst = 0;
    for (size_t i = 0; i < drawn.size(); ++i) worst = std::max(worst, std::abs(drawn[i] - original[i]));
    EXPECT_LE(worst, 2) << "parts " << parts;
  }
  SetMaxParallelism(0);

  // The four-byte layout converts the colour bytes and keeps the fourth.
  std::vector<uint8_t> bgra(static_cast<size_t>(kW) * 4);
  for (int x = 0; x < kW; ++x) {
    for (int c = 0; c < 3; ++c) bgra[x * 4 + c] = stored[x * 3 + c];
    bgra[x * 4 + 3] = static_cast<uint8_t>(x);
  }
  transform->Apply(bgra.data(), kW, 1, kW * 4, DisplayTransform::Layout::BGRA32);
  for (int x = 0; x < kW; ++x) {
    EXPECT_EQ(bgra[x * 4 + 3], x);
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(bgra[x * 4 + c] - original[x * 3 + c]), 2) << x;
  }
}

// Over the whole range, what is drawn is lcms2's exact (double precision) conversion of the
// stored pixels, rounded, to within one level.
TEST(DisplayTransform, MatchesTheExactConversionOverTheWholeRange) {
  const std::vector<uint8_t> a98 = ReadAll(kA98Path);
  ASSERT_FALSE(a98.empty()) << kA98Path;
  constexpr int kW = 256, kH = 256;
  const std::vector<uint8_t> stored = ToProfile(Gradient(kW, kH, 0, 255), a98);
  std::vector<uint8_t> drawn = stored;
  DisplayTransformFor(a98)->Apply(drawn.data(), kW, kH, kW * 3, DisplayTransform::Layout::BGR24);

  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE wide = cmsOpenProfileFromMem(a98.data(), static_cast<cmsUInt32Number>(a98.size()));
  cmsHTRANSFORM exact = cmsCreateTransform(wide, TYPE_BGR_8, srgb, TYPE_BGR_DBL, INTENT_PERCEPTUAL, 0);
  std::vector<double> ideal(stored.size());
  cmsDoTransform(exact, stored.data(), ideal.data(), kW * kH);
  cmsDeleteTransform(exact);
  cmsCloseProfile(wide);
  cmsCloseProfile(srgb);
  int worst = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const int want = static_cast<int>(std::lround(std::clamp(ideal[i], 0.0, 1.0) * 255.0));
    worst = std::max(worst, std::abs(drawn[i] - want));
  }
  EXPECT_LE(worst, 1);
}

TEST(DisplayTransform, NothingToDoForSrgbNoneOrDamagedProfiles) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const std::vector<uint8_t> srgbBytes = SaveProfile(srgb);
  cmsCloseProfile(srgb);
  EXPECT_TRUE(IsSrgbEquivalentProfile(srgbBytes));
  EXPECT_EQ(DisplayTransformFor(srgbBytes), nullptr);
  EXPECT_EQ(DisplayTransformFor({}), nullptr);

  std::vector<uint8_t> damaged = ReadAll(kA98Path);
  ASSERT_GT(damaged.size(), 200u);
  damaged.resize(100);  // shorter than its header says
  EXPECT_EQ(DisplayTransformFor(damaged), nullptr);
  const std::vector<uint8_t> text(400, 'x');
  EXPECT_EQ(DisplayTransformFor(text), nullptr);

  // A grey profile is not converted here (grey photos draw as they are).
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
  const std::vector<uint8_t> grayBytes = SaveProfile(gray);
  cmsCloseProfile(gray);
  cmsFreeToneCurve(gamma);
  EXPECT_EQ(DisplayTransformFor(grayBytes), nullptr);
  EXPECT_FALSE(IsSrgbEquivalentProfile(ReadAll(kA98Path)));
}

TEST(DisplayTransform, EachProfileIsBuiltOnce) {
  // A profile of its own: sRGB primaries with a gamma of 1.8, so it needs converting.
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  const std::vector<uint8_t> bytes = SaveProfile(p);
  cmsCloseProfile(p);
  cmsFreeToneCurve(gamma);

  const int before = DisplayTransformsBuilt();
  const auto first = DisplayTransformFor(bytes);
  ASSERT_NE(first, nullptr);
  const auto again = DisplayTransformFor(std::vector<uint8_t>(bytes));
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(DisplayTransformsBuilt(), before + 1);
  // Gamma 1.8 to sRGB's curve: mid grey 128 comes out lighter, black and white stay.
  uint8_t px[9] = {0, 0, 0, 128, 128, 128, 255, 255, 255};
  first->Apply(px, 3, 1, 9, DisplayTransform::Layout::BGR24);
  EXPECT_LE(px[0], 1);
  EXPECT_GT(px[3], 140);
  EXPECT_GE(px[8], 254);
}

}  // namespace
}  // namespace vantrel
