// Embedded ICC profiles: read from and written back into JPEG (APP2 chunks), PNG (iCCP), TIFF
// (tag 34675), JPEG 2000 (its colr box) and HD Photo byte for byte; left out when
// the written pixels are not in the profile's colour space; damaged JPEG chunk sequences
// dropped without harm to the picture.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>

#include "core/io/image_io.h"
#include "core/metadata/icc_profile.h"
#include "core/util/file_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

std::vector<uint8_t> SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

// An RGB profile whose three tone curves are tables of `points` entries each: 2 bytes an
// entry, so 24,000 points make a profile of about 145 KB, three JPEG segments.
std::vector<uint8_t> RgbProfile(int points) {
  cmsToneCurve* curves[3];
  for (int c = 0; c < 3; ++c) {
    std::vector<cmsUInt16Number> table(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
      table[static_cast<size_t>(i)] = static_cast<cmsUInt16Number>(std::lround(65535.0 * std::pow(i / (points - 1.0), 2.0 + 0.1 * c)));
    curves[c] = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(points), table.data());
  }
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  std::vector<uint8_t> bytes = SaveProfile(cmsCreateRGBProfile(&white, &primaries, curves));
  for (cmsToneCurve* c : curves) cmsFreeToneCurve(c);
  return bytes;
}

std::vector<uint8_t> GrayProfile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  std::vector<uint8_t> bytes = SaveProfile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return bytes;
}

TIEBitmap Picture() {
  TIEBitmap bmp(7, 5, PixelFormat::BGR24);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) bmp.SetPixel(x, y, TRGB{static_cast<uint8_t>(30 * x), static_cast<uint8_t>(40 * y), 90});
  return bmp;
}

// exiftool's copy of the embedded profile, byte for byte.
std::string ExiftoolProfile(const std::string& path) {
  return test::RunProcess("exiftool", {"-b", "-ICC_Profile", path}).out;
}

TEST(IccProfiles, RoundTripPerFormat) {
  const std::vector<uint8_t> small = RgbProfile(256);
  const std::vector<uint8_t> large = RgbProfile(24000);
  ASSERT_GT(large.size(), 2 * kMaxIccBytesPerJpegSegment);  // three APP2 segments
  struct Case {
    const char* file;
    const std::vector<uint8_t>* profile;
  };
  const Case cases[] = {{"a.jpg", &small}, {"b.jpg", &large}, {"a.png", &large}, {"a.tif", &large},
                        {"a.jp2", &small}, {"a.hdp", &small}};
  const bool exiftool = test::HaveTool("exiftool");
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TIOParams p;
    p.InputICCProfile = *c.profile;
    WriteImageFile(dir / c.file, Picture(), p);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(dir / c.file, back, q);
    EXPECT_EQ(back.Width(), 7);
    EXPECT_TRUE(q.InputICCProfile == *c.profile) << q.InputICCProfile.size() << " bytes read";
    if (exiftool) {
      EXPECT_TRUE(ExiftoolProfile(dir / c.file) == std::string(c.profile->begin(), c.profile->end()));
    }
  }
}

// A profile describes the colours of one space: a picture written in another gets none.
TEST(IccProfiles, OnlyWhileThePixelsAreInTheProfilesSpace) {
  test::TempDir dir;
  TIOParams rgb;
  rgb.InputICCProfile = RgbProfile(256);
  TIOParams asGray = rgb;
  asGray.JPEG_ColorSpace = ioJPEG_GRAYLEV;
  TIOParams asCmyk = rgb;
  asCmyk.JPEG_ColorSpace = ioJPEG_CMYK;
  TIOParams grayProfile;
  grayProfile.InputICCProfile = GrayProfile();
  TIOParams notAProfile;
  notAProfile.InputICCProfile.assign(300, 7);
  struct Case {
    const char* file;
    const TIOParams* params;
    bool embedded;
  };
  const Case cases[] = {{"gray.jpg", &asGray, false}, {"cmyk.jpg", &asCmyk, false},
                        {"rgb-picture.png", &grayProfile, false}, {"junk.tif", &notAProfile, false},
                        {"rgb.png", &rgb, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteImageFile(dir / c.file, Picture(), *c.params);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(dir / c.file, back, q);
    EXPECT_EQ(!q.InputICCProfile.empty(), c.embedded);
  }
  // A grey picture keeps a grey profile.
  TIEBitmap gray = Picture().ConvertedTo(PixelFormat::Gray8);
  TIOParams grayJpeg = grayProfile;
  grayJpeg.JPEG_ColorSpace = ioJPEG_GRAYLEV;
  WriteImageFile(dir / "g.jpg", gray, grayJpeg);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "g.jpg", back, q);
  EXPECT_TRUE(q.InputICCProfile == grayProfile.InputICCProfile);
}

// The APP2 segments of a written JPEG: where each starts (at its 0xFF) and how long it is.
std::vector<std::pair<size_t, size_t>> IccSegments(const std::vector<uint8_t>& jpeg) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
    const size_t length = (size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    if (jpeg[pos + 1] == 0xE2) out.emplace_back(pos, 2 + length);
    pos += 2 + length;
  }
  return out;
}

TEST(IccProfiles, JpegChunkSequences) {
  const std::vector<uint8_t> profile = RgbProfile(24000);
  test::TempDir dir;
  TIOParams p;
  p.InputICCProfile = profile;
  WriteImageFile(dir / "a.jpg", Picture(), p);
  const std::vector<uint8_t> file = ReadWholeFile(dir / "a.jpg");
  const auto segments = IccSegments(file);
  ASSERT_EQ(segments.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const uint8_t* s = file.data() + segments[i].first + 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), 12), std::string("ICC_PROFILE\0", 12));
    EXPECT_EQ(s[12], i + 1);  // sequence number
    EXPECT_EQ(s[13], 3);      // count
    EXPECT_LE(segments[i].second - 4 - 14, kMaxIccBytesPerJpegSegment);
  }
  auto segment = [&](size_t i) {
    return std::vector<uint8_t>(file.begin() + static_cast<long>(segments[i].first),
                                file.begin() + static_cast<long>(segments[i].first + segments[i].second));
  };
  // The file with its three segments replaced by `order` (indices into them, repeats allowed).
  auto withSegments = [&](std::vector<size_t> order, int patchCount = -1) {
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(segments[0].first));
    for (size_t i : order) {
      std::vector<uint8_t> s = segment(i);
      if (patchCount >= 0) s[4 + 13] = static_cast<uint8_t>(patchCount);
      out.insert(out.end(), s.begin(), s.end());
    }
    out.insert(out.end(), file.begin() + static_cast<long>(segments[2].first + segments[2].second), file.end());
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool kept;
  };
  const Case cases[] = {{"in order", withSegments({0, 1, 2}), true},
                        {"out of order", withSegments({2, 0, 1}), true},
                        {"one missing", withSegments({0, 2}), false},
                        {"one twice", withSegments({0, 1, 1, 2}), false},
                        {"count too large", withSegments({0, 1, 2}, 4), false},
                        {"count zero", withSegments({0, 1, 2}, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap back;
    TIOParams q;
    ReadImageMemory(c.bytes, "x.jpg", back, q);
    EXPECT_EQ(back.Width(), 7);  // the picture loads either way
    EXPECT_EQ(q.InputICCProfile == profile, c.kept);
    EXPECT_EQ(q.InputICCProfile.empty(), !c.kept);
  }
}

}  // namespace
}  // namespace vantrel
