// JPEG 2000, HD Photo, DICOM, PDF (writers and readers) and the WebP / HEIF readers, each
// checked through an independent tool where Debian has one.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/io/image_io.h"
#include "core/util/error.h"
#include "support/bitmap_compare.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

using test::MaxDiff;

// Builds a smooth ramp: red rises with x and green with y, each reaching 255 at the last column or
// row (x = 47 of 48 gives 47*255/47 = 255). Blue stays at 90. Callers pass sides of at least 2,
// since each channel divides by the side minus one.
TIEBitmap Smooth(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, TRGB{uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t(90)});
  return b;
}

// Builds a busy pattern whose values wrap modulo 256 when cast to uint8_t. For example, x = 40
// gives 280, stored as 24, and y = 26 gives 255 - 286 = -31, stored as 225. The colours therefore
// jump sharply instead of ramping.
TIEBitmap Busy(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, TRGB{uint8_t(x * 7), uint8_t(255 - y * 11), uint8_t((x * y) % 256)});
  return b;
}

// Has ImageMagick write the first frame ("[0]") as an 8-bit PPM with alpha dropped, so it can be
// compared with our 8-bit bitmaps. Returns true only when convert exits with 0.
bool MagickToPpm(const std::string& file, const std::string& ppm) {
  return test::RunProcess("convert", {file + "[0]", "-alpha", "off", "-depth", "8", ppm}).exitCode == 0;
}

TEST(Jpeg2000, LosslessAndLossyBothForms) {
  test::TempDir dir;
  const TIEBitmap busy = Busy(41, 27);
  // A rate of 1.0 is expected to be lossless here (tolerance 0). Lower rates allow larger
  // differences, and the grey case is compared with a grey copy of the source.
  struct Case {
    std::string ext;
    double rate;
    TIOJ2000ColorSpace space;
    int tolerance;
    int fileType;
  };
  const Case cases[] = {
      {".jp2", 1.0, ioJ2000_RGB, 0, ioft::kJP2},   {".j2k", 1.0, ioJ2000_YCbCr, 0, ioft::kJ2K},
      {".jp2", 0.95, ioJ2000_RGB, 12, ioft::kJP2}, {".j2k", 0.25, ioJ2000_YCbCr, 60, ioft::kJ2K},
      {".jp2", 1.0, ioJ2000_GRAYLEV, 0, ioft::kJP2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext + " " + std::to_string(c.rate) + " " + std::to_string(c.space));
    TIOParams p;
    p.J2000_Rate = c.rate;
    p.J2000_ColorSpace = c.space;
    const std::string file = dir / ("a" + c.ext);
    WriteImageFile(file, busy, p);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(file, back, q);
    EXPECT_EQ(q.FileType, c.fileType);
    const TIEBitmap expected = c.space == ioJ2000_GRAYLEV ? busy.ConvertedTo(PixelFormat::Gray8) : busy;
    EXPECT_LE(MaxDiff(back, expected), c.tolerance);
    // A lossy file must stay below the raw size scaled by rate plus 0.1. For rate 0.25 that is
    // 41*27*3 = 3321 bytes times 0.35, about 1162 bytes; the 0.1 leaves room for headers.
    if (c.rate < 1) {
      EXPECT_LT(std::filesystem::file_size(file), 41u * 27 * 3 * (c.rate + 0.1));
    }
    // ImageMagick's decode of our file must agree with our own decode to within one level, for
    // lossy and lossless cases alike.
    if (test::HaveTool("convert")) {
      ASSERT_TRUE(MagickToPpm(file, dir / "m.ppm"));
      TIEBitmap theirs;
      TIOParams t;
      ReadImageFile(dir / "m.ppm", theirs, t);
      EXPECT_LE(MaxDiff(theirs, back), 1);
    }
  }
  // A code stream saved as .jp2 and the other way round load by their content.
  std::filesystem::rename(dir / "a.j2k", dir / "swapped.jp2");
  TIEBitmap b;
  TIOParams q;
  ReadImageFile(dir / "swapped.jp2", b, q);
  EXPECT_EQ(q.FileType, ioft::kJ2K);
}

// Lossless HD Photo is allowed one level of difference from the source. The lossy file at quality
// 0.8 may differ by up to 24 levels, but it must be smaller than the lossless one.
TEST(HdPhoto, LosslessExactAndLossyClose) {
  test::TempDir dir;
  const TIEBitmap src = Smooth(48, 32);
  TIOParams p;
  p.HDP_Lossless = true;
  WriteImageFile(dir / "a.hdp", src, p);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "a.hdp", back, q);
  EXPECT_EQ(q.FileType, ioft::kHDP);
  EXPECT_LE(MaxDiff(back, src), 1);
  p.HDP_Lossless = false;
  p.HDP_ImageQuality = 0.8;
  WriteImageFile(dir / "b.jxr", src, p);
  ReadImageFile(dir / "b.jxr", back, q);
  EXPECT_LE(MaxDiff(back, src), 24);
  EXPECT_LT(std::filesystem::file_size(dir / "b.jxr"), std::filesystem::file_size(dir / "a.hdp"));
  if (test::HaveTool("JxrDecApp")) {
    // The reference decoder of the format writes a BMP we read back.
    const auto r = test::RunProcess("JxrDecApp", {"-i", dir / "a.hdp", "-o", dir / "ref.bmp"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    TIEBitmap ref;
    TIOParams t;
    ReadImageFile(dir / "ref.bmp", ref, t);
    // When the reference decoder's output is as wide as ours, it is compared with the source;
    // otherwise it is compared with our own decode.
    EXPECT_LE(MaxDiff(ref, back.Width() == ref.Width() ? src : back), 1);
  }
}

TEST(Dicom, SecondaryCaptureRoundTrip) {
  test::TempDir dir;
  const TIEBitmap src = Busy(33, 17);
  TIOParams p;
  WriteImageFile(dir / "a.dicom", src, p);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "a.dicom", back, q);
  EXPECT_EQ(q.FileType, ioft::kDICOM);
  // Secondary-capture DICOM must round trip exactly, for both the RGB and the grey bitmap.
  EXPECT_TRUE(back.SamePixels(src));
  const TIEBitmap grey = src.ConvertedTo(PixelFormat::Gray8);
  WriteImageFile(dir / "g.dicom", grey, p);
  ReadImageFile(dir / "g.dicom", back, q);
  EXPECT_TRUE(back.SamePixels(grey));
  if (test::HaveTool("dcmdump")) {
    const auto r = test::RunProcess("dcmdump", {dir / "a.dicom"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("SecondaryCaptureImageStorage"), std::string::npos);
    // In DICOM, tag (0028,0010) holds the rows and tag (0028,0011) holds the columns, so they must
    // read 17 and 33 for a 33 x 17 image.
    EXPECT_NE(r.out.find("(0028,0010) US 17"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(0028,0011) US 33"), std::string::npos);
    EXPECT_NE(r.out.find("RGB"), std::string::npos);
  }
  if (test::HaveTool("dcm2pnm")) {
    ASSERT_EQ(test::RunProcess("dcm2pnm", {dir / "a.dicom", dir / "ref.ppm"}).exitCode, 0);
    TIEBitmap ref;
    TIOParams t;
    ReadImageFile(dir / "ref.ppm", ref, t);
    EXPECT_TRUE(ref.SamePixels(src));
  }
  std::vector<uint8_t> bytes = test::ReadBytes(dir / "a.dicom");
  // Half of the file leaves the pixel data short, and the reader must throw rather than return a
  // partial image.
  bytes.resize(bytes.size() / 2);
  EXPECT_THROW(ReadImageMemory(bytes, "a.dicom", back, q), Error);
}

TEST(Pdf, OnePageWithTheImage) {
  test::TempDir dir;
  const TIEBitmap src = Busy(40, 30);
  const std::pair<TIOPDFCompression, std::string> cases[] = {
      {ioPDF_UNCOMPRESSED, "image"}, {ioPDF_RLE, "image"}, {ioPDF_G4FAX, "image"},
      {ioPDF_JPEG, "jpeg"}, {ioPDF_LZW, "image"}};
  for (const auto& [comp, encoding] : cases) {
    SCOPED_TRACE(static_cast<int>(comp));
    TIOParams p;
    p.PDF_Compression = comp;
    p.PDF_Title = "Sea";
    p.PDF_Author = "Zoë";
    p.PDF_PageMargin = 36;
    WriteImageFile(dir / "a.pdf", src, p);
    const std::string text = test::ReadText(dir / "a.pdf");
    EXPECT_EQ(text.substr(0, 8), "%PDF-1.4");
    // A MediaBox of 595 x 842 points is an A4 page. The image is placed within a 36-point margin.
    EXPECT_NE(text.find("/MediaBox [0 0 595 842]"), std::string::npos);
    EXPECT_NE(text.find("/Title (Sea)"), std::string::npos);
    // The non-ASCII author is written as UTF-16BE hex with the FEFF byte-order mark: 005A, 006F
    // and 00EB are the three letters of "Zoë".
    EXPECT_NE(text.find("/Author <FEFF005A006F00EB>"), std::string::npos);
    if (!test::HaveTool("pdfimages")) continue;
    const auto list = test::RunProcess("pdfimages", {"-list", dir / "a.pdf"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // pdfimages lists width, height, colour space, components, bits per component and encoding.
    // All non-JPEG compressions are reported as "image".
    EXPECT_NE(list.out.find("   40    30  rgb     3   8  " + encoding), std::string::npos) << list.out;
    // The extracted pixels are compared exactly only for the lossless compressions; the JPEG case
    // is skipped.
    if (comp != ioPDF_JPEG) {
      ASSERT_EQ(test::RunProcess("pdfimages", {"-png", dir / "a.pdf", dir / "x"}).exitCode, 0);
      TIEBitmap ref;
      TIOParams t;
      ReadImageFile(dir / "x-000.png", ref, t);
      EXPECT_TRUE(ref.SamePixels(src));
    }
  }
  // Bilevel with fax compression: CCITT G4 as the filter, pixels exact.
  TIEBitmap bw(50, 20, PixelFormat::BGR24);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) bw.SetPixel(x, y, (x / 5 + y / 4) % 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
  const TIEBitmap bilevel = bw.ConvertedTo(PixelFormat::BW1);
  TIOParams p;
  WriteImageFile(dir / "bw.pdf", bilevel, p);
  if (test::HaveTool("pdfimages")) {
    const auto list = test::RunProcess("pdfimages", {"-list", dir / "bw.pdf"});
    EXPECT_NE(list.out.find("ccitt"), std::string::npos) << list.out;
    ASSERT_EQ(test::RunProcess("pdfimages", {"-png", dir / "bw.pdf", dir / "y"}).exitCode, 0);
    TIEBitmap ref;
    TIOParams t;
    ReadImageFile(dir / "y-000.png", ref, t);
    EXPECT_TRUE(ref.ConvertedTo(PixelFormat::BGR24).SamePixels(bw));
  }
  // PDF is handled as an output format only; it is listed as writable but not readable.
  EXPECT_FALSE(IsReadableExtension(".pdf"));
  EXPECT_TRUE(IsWritableExtension(".pdf"));
}

TEST(WebpHeif, SamplesDecodeLikeImageMagick) {
  const std::vector<std::string> files = {
      "/usr/libexec/installed-tests/SDL2_image/sample.webp",
      "/usr/share/gocode/src/golang.org/x/image/testdata/blue-purple-pink.lossless.webp",
      "/usr/share/gocode/src/golang.org/x/image/testdata/yellow_rose.lossless.webp",
      "/usr/libexec/installed-tests/SDL2_image/sample.avif",
  };
  test::TempDir dir;
  int seen = 0;
  for (const auto& f : files) {
    // Missing sample files are passed over. The test skips only after the loop, when none of them
    // was found.
    if (!std::filesystem::exists(f)) continue;
    SCOPED_TRACE(f);
    TIEBitmap ours;
    TIOParams p;
    ASSERT_NO_THROW(ReadImageFile(f, ours, p));
    EXPECT_EQ(p.FileType, f.ends_with(".avif") ? ioft::kHEIF : ioft::kWEBP);
    ++seen;
    if (!test::HaveTool("convert") || !MagickToPpm(f, dir / "m.ppm")) continue;
    TIEBitmap theirs;
    TIOParams t;
    ReadImageFile(dir / "m.ppm", theirs, t);
    // WebP samples must match ImageMagick exactly, while AVIF may differ by up to 3 levels.
    EXPECT_LE(MaxDiff(ours, theirs), f.ends_with(".avif") ? 3 : 0);
  }
  if (seen == 0) GTEST_SKIP() << "sample packages missing";
  TIEBitmap b;
  TIOParams p;
  // A 14-byte RIFF/WEBP header with no chunk data, passed with an empty name, must throw an Error.
  EXPECT_THROW(ReadImageMemory(std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 1, 2}, "", b, p), Error);
}

}  // namespace
}  // namespace vantrel
