// The camera's own JPEG inside RAW files LibRaw refuses: the container walks (TIFF chain and
// SubIFDs in both byte orders, CR3 boxes, RAF), the choice of the largest picture (never the
// lossless sensor data), the orientation, damaged containers, and the loads that use it.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/export/export_photo.h"
#include "core/io/image_io.h"
#include "core/io/raw_embedded_jpeg.h"
#include "core/store/photo_edits.h"
#include "core/util/error.h"
#include "support/raw_containers.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

TEST(EmbeddedJpeg, PictureSizeOnlyForBaselineExtendedAndProgressive) {
  const auto jpeg = test::FlatJpeg(40, 30, 1, 2, 3);
  const auto size = PictureJpegSize(jpeg);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, std::make_pair(40, 30));
  EXPECT_FALSE(PictureJpegSize(test::LosslessJpegHeader(6000, 4000)));
  EXPECT_FALSE(PictureJpegSize(std::vector<uint8_t>{0xFF, 0xD8}));
  EXPECT_FALSE(PictureJpegSize(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 0}));
  // A frame header cut short.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 30);
  cut.insert(cut.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08});
  EXPECT_FALSE(PictureJpegSize(cut));
}

struct TiffCase {
  bool little;
  int orientation;
};

class TiffRawTest : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffRawTest, TheLargestPictureAcrossChainAndSubIfdsWithTheOrientation) {
  const auto file = test::UnknownCameraTiffRaw(GetParam().little, GetParam().orientation);
  const auto found = FindLargestEmbeddedJpeg(file);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->width, 96);  // the SubIFD preview, not the thumbnail, IFD1 or the sensor data
  EXPECT_EQ(found->height, 64);
  EXPECT_EQ(found->orientation, GetParam().orientation);
  const auto green = test::FlatJpeg(96, 64, 0, 255, 0);
  ASSERT_LE(found->offset + found->length, file.size());
  EXPECT_TRUE(std::equal(green.begin(), green.end(), file.begin() + static_cast<long>(found->offset)));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TiffRawTest,
                         ::testing::Values(TiffCase{true, 1}, TiffCase{false, 1}, TiffCase{true, 6},
                                           TiffCase{false, 8}));

TEST(EmbeddedJpeg, Cr3PreviewBoxAndCmt1Orientation) {
  const auto file = test::UnknownCameraCr3(6);
  const auto found = FindLargestEmbeddedJpeg(file);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->width, 96);
  EXPECT_EQ(found->height, 64);
  EXPECT_EQ(found->orientation, 6);
}

TEST(EmbeddedJpeg, RafHeaderNamesItsJpeg) {
  std::vector<uint8_t> file(100, 0);
  const char magic[] = "FUJIFILMCCD-RAW 0201FF383501";
  std::copy(magic, magic + 28, file.begin());
  const auto jpeg = test::FlatJpeg(24, 16, 9, 9, 9);
  const uint32_t at = 100, length = static_cast<uint32_t>(jpeg.size());
  for (int i = 0; i < 4; ++i) {
    file[static_cast<size_t>(84 + i)] = uint8_t(at >> (24 - 8 * i));
    file[static_cast<size_t>(88 + i)] = uint8_t(length >> (24 - 8 * i));
  }
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  const auto found = FindLargestEmbeddedJpeg(file);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->offset, 100u);
  EXPECT_EQ(found->width, 24);
}

TEST(EmbeddedJpeg, DamagedContainersGiveNothingAndReadNothingOutside) {
  const auto good = test::UnknownCameraTiffRaw(true, 1);
  // Every truncation of the file: never a crash, a result only if it lies inside.
  for (size_t n = 0; n < good.size(); n += 97) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    const auto found = FindLargestEmbeddedJpeg(cut);
    if (found) {
      EXPECT_LE(found->offset + found->length, n);
    }
  }
  // An IFD whose next pointer is itself, and SubIFDs pointing at each other.
  test::TiffBuilder loop(true);
  loop.ifds.resize(2);
  loop.ifds[0].entries = {{0x014A, 4, {}, -1, 1}};
  loop.ifds[1].entries = {{0x014A, 4, {}, -1, 0}};
  loop.ifds[0].next = 0;
  EXPECT_FALSE(FindLargestEmbeddedJpeg(loop.Build()));
  // Offsets beyond the end.
  test::TiffBuilder wild(false);
  wild.ifds.resize(1);
  wild.ifds[0].entries = {{0x0201, 4, {0x7FFFFFF0}}, {0x0202, 4, {0x100}}};
  EXPECT_FALSE(FindLargestEmbeddedJpeg(wild.Build()));
  // Not a container at all.
  EXPECT_FALSE(FindLargestEmbeddedJpeg(std::vector<uint8_t>(64, 0xFF)));
  // A CR3 box claiming more than the file holds.
  auto cr3 = test::UnknownCameraCr3(1);
  cr3[24] = 0x7F;  // the moov size
  EXPECT_NO_FATAL_FAILURE(FindLargestEmbeddedJpeg(cr3));
}

class RefusedRawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir / "newer.nef", test::UnknownCameraTiffRaw(true, 6));
    test::WriteBytes(dir / "newer.cr3", test::UnknownCameraCr3(1));
    test::WriteBytes(dir / "empty.nef", std::vector<uint8_t>(256, 0));
  }
  test::TempDir dir;
};

TEST_F(RefusedRawTest, OpeningShowsTheCameraJpegUprightAndSaysSo) {
  for (const char* name : {"newer.nef", "newer.cr3"}) {
    SCOPED_TRACE(name);
    TIEBitmap bmp;
    TIOParams p;
    p.SetEnableAdjustOrientation(true);
    const RawLoadOutcome outcome = LoadFromFileRAW(dir / name, bmp, p, {});
    EXPECT_TRUE(outcome.cameraUnsupported);
    const bool turned = std::string(name) == "newer.nef";  // orientation 6: a quarter turn
    EXPECT_EQ(bmp.Width(), turned ? 64 : 96);
    EXPECT_EQ(bmp.Height(), turned ? 96 : 64);
    const TRGB p0 = bmp.GetPixel(3, 3);
    EXPECT_LT(p0.r, 30);
    EXPECT_GT(p0.g, 220);
    EXPECT_EQ(p.EXIF_Orientation, 1);  // the pixels are upright now
  }
}

TEST_F(RefusedRawTest, ThumbnailsUseTheSamePath) {
  TIEBitmap bmp;
  TIOParams p;
  ReadImageForThumbnail(dir / "newer.cr3", 64, bmp, p);
  EXPECT_EQ(bmp.Width(), 96);
}

TEST_F(RefusedRawTest, WithoutAnyJpegTheFailureStays) {
  TIEBitmap bmp;
  TIOParams p;
  try {
    LoadFromFileRAW(dir / "empty.nef", bmp, p, {});
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "This image could not be loaded.");
  }
}

// The export writes the camera's JPEG in place of a development only when allowed; the check
// made before an export tells such files from developable and unreadable ones.
TEST_F(RefusedRawTest, ExportWritesTheCameraJpegOnlyWhenAllowed) {
  test::WriteSyntheticDng(dir / "known.dng", 64, 48, true);
  struct Case {
    const char* name;
    bool cameraJpegOnly;
  };
  const Case cases[] = {{"newer.nef", true}, {"newer.cr3", true}, {"known.dng", false}, {"empty.nef", false}};
  for (const Case& c : cases) EXPECT_EQ(IsCameraJpegOnlyRaw(dir / c.name), c.cameraJpegOnly) << c.name;

  PhotoExportSettings settings;
  settings.store = EditStore(dir / "store");
  ResetRAWParams(settings.loadParams);
  try {
    ExportPhotoFile(dir / "newer.nef", dir / "out.png", settings);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), kCameraJpegNotWritten);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  settings.allowCameraJpeg = true;
  ExportPhotoFile(dir / "newer.nef", dir / "out.png", settings);
  TIEBitmap written;
  TIOParams p;
  ReadImageFile(dir / "out.png", written, p);
  EXPECT_EQ(written.Width(), 64);  // 96 x 64, upright by orientation 6
  EXPECT_EQ(written.Height(), 96);
  // A camera LibRaw knows is developed whatever the permission says.
  settings.allowCameraJpeg = false;
  ExportPhotoFile(dir / "known.dng", dir / "known.png", settings);
  ReadImageFile(dir / "known.png", written, p);
  EXPECT_EQ(written.Width(), 64);
  EXPECT_EQ(written.Height(), 48);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The stop switch reaches the engine that is attached, at once when it was pulled before, and
// never an engine that has gone.
TEST(RawCancelTest, RaisesTheAttachedEnginesFlag) {
  int raised = 0;
  const auto raise = [](void* counter) { ++*static_cast<int*>(counter); };
  RawCancel cancel;
  cancel.Attach(&raised, raise);
  EXPECT_EQ(raised, 0);
  cancel.Cancel();
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(cancel.Cancelled());
  cancel.Detach();
  cancel.Cancel();
  EXPECT_EQ(raised, 1);
  cancel.Attach(&raised, raise);  // a development that starts after the switch was pulled
  EXPECT_EQ(raised, 2);
  cancel.Detach();
}

TEST(RawCancelTest, APulledSwitchStopsTheDevelopmentWithItsMessage) {
  test::TempDir dir;
  const std::string dng = dir / "shot.dng";
  test::WriteSyntheticDng(dng, 64, 48, false);
  RawCancel cancel;
  cancel.Cancel();
  TIEBitmap bitmap;
  TIOParams params;
  try {
    LoadFromFileRAW(dng, bitmap, params, RawLoadOptions{&cancel, false});
    FAIL() << "not cancelled";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), kRawDevelopmentCancelled);
  }
  // Without the switch the same file develops.
  LoadFromFileRAW(dng, bitmap, params, RawLoadOptions{});
  EXPECT_EQ(bitmap.Width(), 64);
}

}  // namespace
}  // namespace vantrel
