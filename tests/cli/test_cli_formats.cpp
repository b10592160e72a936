// vantrel-cli resize (and apply) take every readable format in and every writable one out; a
// stored format-parameter set given with --params decides the output's options.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Each listed extension is written by a resize from a 24 x 16 PNG and, except PDF, read back by a
// second resize, so one loop checks both the writer and the reader of each format.
TEST(CliFormats, ResizeReadsAndWritesEveryFormat) {
  test::TempDir dir;
  TIEBitmap src(24, 16, PixelFormat::BGR24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) src.SetPixel(x, y, TRGB{uint8_t(x * 10), uint8_t(y * 15), 100});
  TIOParams p;
  WriteImageFile(dir / "in.png", src, p);
  // Used only after the loop, as a camera RAW input to resize.
  test::WriteSyntheticDng(dir / "raw.dng", 32, 24, false);
  for (const std::string ext : {".jpg", ".png", ".bmp", ".tif", ".gif", ".tga", ".psd", ".ico", ".pdf", ".jp2", ".j2k",
                                ".hdp", ".pcx", ".ppm", ".pgm", ".dicom"}) {
    SCOPED_TRACE(ext);
    const auto r = test::RunCli({"resize", "--filter", "wiccubichq", "--size", "12x8", dir / "in.png", dir / ("out" + ext)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // PDF counts as output only here, so the read-back step is skipped for it.
    if (ext == ".pdf") continue;  // written, not read
    // And back in again, as input of the next resize.
    const auto back = test::RunCli({"resize", "--filter", "none", "--size", "6x4", dir / ("out" + ext), dir / "again.png"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    TIEBitmap b;
    TIOParams q;
    ReadImageFile(dir / "again.png", b, q);
    // Only the width is checked; 6 rather than the 12 just written shows that the second resize
    // read the file.
    EXPECT_EQ(b.Width(), 6);
  }
  const auto raw = test::RunCli({"resize", "--filter", "none", "--size", "16x12", dir / "raw.dng", dir / "raw.png"});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // An unknown output extension fails with exit code 1, and the message names that extension.
  const auto bad = test::RunCli({"resize", "--filter", "none", "--size", "16x12", dir / "in.png", dir / "out.xyz"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("Unsupported output format \".xyz\"."), std::string::npos) << bad.err;
}

TEST(CliFormats, ParamsFileDecidesTheOutputOptions) {
  test::TempDir dir;
  TIEBitmap src(20, 10, PixelFormat::BGR24);
  src.Fill(TRGB{10, 200, 30});
  TIOParams p;
  WriteImageFile(dir / "in.bmp", src, p);
  TIOParams stored;
  stored.TIFF_Compression = ioTIFF_LZW;
  stored.TIFF_DocumentName = "from params";
  stored.SaveToFile(dir / "formatparams.dt");
  // The size equals the input and the filter is none, so the pixels are expected to come out
  // unchanged and only the stored set can change the options.
  const auto r = test::RunCli({"resize", "--filter", "none", "--size", "20x10", "--params", dir / "formatparams.dt", dir / "in.bmp",
                               dir / "out.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap b;
  TIOParams q;
  ReadImageFile(dir / "out.tif", b, q);
  EXPECT_EQ(q.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(q.TIFF_DocumentName, "from params");
  EXPECT_TRUE(b.SamePixels(src));
  // A file that is not a stored set makes the command fail with code 1 before any output file is
  // created.
  test::WriteText(dir / "junk.dt", "not a parameter file");
  const auto junk = test::RunCli({"resize", "--filter", "none", "--size", "20x10", "--params", dir / "junk.dt", dir / "in.bmp",
                                  dir / "out2.tif"});
  EXPECT_EQ(junk.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "out2.tif"));
}

}  // namespace
}  // namespace vantrel
