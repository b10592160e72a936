// Metadata on write: JPEG and TIFF carry the set's EXIF record (orientation 1 once the pixels
// are upright) and IPTC list; exiftool reads them back.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/io/image_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

const std::string kOriented = "/usr/share/gocode/src/github.com/disintegration/imaging/testdata/orientation_6.jpg";

TEST(MetadataOnWrite, UprightPixelsAreWrittenWithOrientationOne) {
  if (!std::filesystem::exists(kOriented)) GTEST_SKIP() << "golang-github-disintegration-imaging-dev missing";
  test::TempDir dir;
  TIEBitmap bmp;
  TIOParams p;
  p.SetEnableAdjustOrientation(true);
  ReadImageFile(kOriented, bmp, p);
  // The file's EXIF has the main directory only (no EXIF sub-directory), which the record
  // counts as "no EXIF data"; a camera's would have one.
  EXPECT_EQ(p.EXIF_Orientation, 1);
  p.EXIF_HasEXIFData = true;
  p.EXIF_Make = "Vantrel";
  p.IPTC_Info.AddStringItem(2, 25, "sea");
  for (const std::string ext : {".jpg", ".tif"}) {
    SCOPED_TRACE(ext);
    WriteImageFile(dir / ("a" + ext), bmp, p);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(dir / ("a" + ext), back, q);
    EXPECT_EQ(q.EXIF_Orientation, 1);
    EXPECT_TRUE(q.EXIF_HasEXIFData);
    EXPECT_EQ(back.Width(), bmp.Width());
    if (!test::HaveTool("exiftool")) continue;
    const auto r = test::RunProcess("exiftool", {"-s3", "-n", "-Make", "-Orientation", "-IPTC:Keywords", dir / ("a" + ext)});
    EXPECT_EQ(r.out, "Vantrel\n1\nsea\n");
  }
  // Without EXIF data nothing is embedded.
  TIOParams plain;
  WriteImageFile(dir / "b.jpg", bmp, plain);
  if (test::HaveTool("exiftool")) {
    const auto r = test::RunProcess("exiftool", {"-s3", "-EXIF:Orientation", dir / "b.jpg"});
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace vantrel
