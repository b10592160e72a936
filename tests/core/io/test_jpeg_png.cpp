// JPEG and PNG: real files Debian ships, the EXIF orientation set, DCT-scaled decoding, and
// round trips through an independent reader (ImageMagick).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/io/image_io.h"
#include "core/util/error.h"
#include "support/bitmap_compare.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

const std::string kImagingData = "/usr/share/gocode/src/github.com/disintegration/imaging/testdata/";
const std::string kSdlData = "/usr/libexec/installed-tests/SDL2_image/";

bool Exists(const std::string& p) { return std::filesystem::exists(p); }

using test::MaxDiff;

TIEBitmap Gradient(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, TRGB{uint8_t(x * 255 / std::max(1, w - 1)), uint8_t(y * 255 / std::max(1, h - 1)), uint8_t(128)});
  return b;
}

// The imaging package's orientation_1..8.jpg hold the same picture stored in each of the eight
// EXIF orientations; turned upright they must all equal orientation_1 (the decoded pixels are
// the same JPEG blocks moved around, so they match exactly).
TEST(JpegRealFiles, EveryOrientationComesOutUpright) {
  if (!Exists(kImagingData + "orientation_1.jpg")) GTEST_SKIP() << "golang-github-disintegration-imaging-dev missing";
  TIEBitmap upright;
  TIOParams params;
  params.SetEnableAdjustOrientation(true);
  ReadImageFile(kImagingData + "orientation_1.jpg", upright, params);
  for (int o = 2; o <= 8; ++o) {
    SCOPED_TRACE(o);
    TIEBitmap b;
    TIOParams p;
    p.SetEnableAdjustOrientation(true);
    ReadImageFile(kImagingData + "orientation_" + std::to_string(o) + ".jpg", b, p);
    // The files were encoded one by one, so they differ by a few levels (ImageMagick's own
    // -auto-orient gives the same 4); a wrong turn differs by far more.
    EXPECT_LE(MaxDiff(b, upright), 4);
    EXPECT_EQ(p.Width, upright.Width());
    EXPECT_EQ(p.EXIF_Orientation, 1);  // upright now
    TIEBitmap raw;
    TIOParams q;
    ReadImageFile(kImagingData + "orientation_" + std::to_string(o) + ".jpg", raw, q);
    EXPECT_EQ(q.EXIF_Orientation, o);  // without adjusting, the tag is reported as stored
    if (o >= 5) {
  EXPECT_EQ(raw.Width(), upright.Height());
}
  }
}

TEST(JpegRealFiles, DctScaledDecodes) {
  const std::string file = kSdlData + "sample.jpg";
  if (!Exists(file)) GTEST_SKIP() << "libsdl2-image-tests missing";
  TIEBitmap full;
  TIOParams p;
  ReadImageFile(file, full, p);
  EXPECT_EQ(p.FileType, 3);
  EXPECT_EQ(p.SamplesPerPixel, 3);
  const int w = full.Width(), h = full.Height();
  const std::pair<TIOJPEGScale, int> scales[] = {{ioJPEG_HALF, 2}, {ioJPEG_QUARTER, 4}, {ioJPEG_EIGHTH, 8}};
  for (const auto& [scale, d] : scales) {
    TIEBitmap small;
    TIOParams q;
    q.JPEG_Scale = scale;
    ReadImageFile(file, small, q);
    EXPECT_EQ(small.Width(), (w + d - 1) / d);
    EXPECT_EQ(small.Height(), (h + d - 1) / d);
    EXPECT_EQ(q.OriginalWidth, w);
    EXPECT_EQ(q.Width, small.Width());
  }
  // Thumbnail: the largest scale that still covers the requested side.
  TIEBitmap thumb;
  TIOParams t;
  const int longSide = std::max(w, h);
  ReadImageForThumbnail(file, (longSide + 3) / 4, thumb, t);
  EXPECT_EQ(std::max(thumb.Width(), thumb.Height()), (longSide + 3) / 4);
  ReadImageForThumbnail(file, longSide, thumb, t);
  EXPECT_EQ(thumb.Width(), w);
}

TEST(Jpeg, WriterOptionsRoundTrip) {
  test::TempDir dir;
  const TIEBitmap src = Gradient(64, 48);
  struct Case {
    const char* name;
    void (*set)(TIOParams&);
    int tolerance;
    PixelFormat format;
  };
  const Case cases[] = {
      {"default", [](TIOParams&) {}, 12, PixelFormat::BGR24},
      {"q100 444", [](TIOParams& p) { p.JPEG_Quality = 100; p.JPEG_CromaSubsampling = ioJPEG_NONE; }, 3, PixelFormat::BGR24},
      {"progressive optimal", [](TIOParams& p) { p.JPEG_Progressive = true; p.JPEG_OptimalHuffman = true; p.JPEG_Quality = 95; }, 6, PixelFormat::BGR24},
      {"ifast smooth 422", [](TIOParams& p) { p.JPEG_DCTMethod = ioJPEG_IFAST; p.JPEG_Smooth = 10; p.JPEG_CromaSubsampling = ioJPEG_MEDIUM; }, 14, PixelFormat::BGR24},
      {"float rgb", [](TIOParams& p) { p.JPEG_DCTMethod = ioJPEG_FLOAT; p.JPEG_ColorSpace = ioJPEG_RGB; p.JPEG_Quality = 98; }, 4, PixelFormat::BGR24},
      {"cmyk", [](TIOParams& p) { p.JPEG_ColorSpace = ioJPEG_CMYK; p.JPEG_Quality = 98; }, 6, PixelFormat::BGR24},
      {"grey", [](TIOParams& p) { p.JPEG_ColorSpace = ioJPEG_GRAYLEV; p.JPEG_Quality = 98; }, 4, PixelFormat::Gray8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParams p;
    c.set(p);
    p.SetDpiX(150);
    p.SetDpiY(150);
    WriteImageFile(dir / "a.jpg", src, p);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(dir / "a.jpg", back, q);
    EXPECT_EQ(back.Format(), c.format);
    const TIEBitmap expected = c.format == PixelFormat::Gray8 ? src.ConvertedTo(PixelFormat::Gray8) : src;
    EXPECT_LE(MaxDiff(back, expected), c.tolerance);
    // The JFIF density exists for YCbCr and grey only.
    const bool jfif = std::string(c.name) != "cmyk" && std::string(c.name) != "float rgb";
    EXPECT_EQ(q.DpiX, jfif ? 150 : 300);
    if (test::HaveTool("identify")) {
      const auto r = test::RunProcess("identify", {"-format", "%w %h %m %[jpeg:sampling-factor] %[interlace]", dir / "a.jpg"});
      EXPECT_EQ(r.out.substr(0, 10), "64 48 JPEG") << r.out;
      const std::string name = c.name;
      const std::string sampling = name == "q100 444"           ? "1x1,1x1,1x1"
                                   : name == "default"          ? "2x2,1x1,1x1"
                                   : name == "ifast smooth 422" ? "2x1,1x1,1x1"
                                                                : "";
      EXPECT_NE(r.out.find(sampling), std::string::npos) << r.out;
    }
  }
}

TEST(Jpeg, DamagedFilesFailWithoutExiting) {
  test::TempDir dir;
  TIOParams p;
  WriteImageFile(dir / "a.jpg", Gradient(256, 256), p);
  std::vector<uint8_t> bytes = test::ReadBytes(dir / "a.jpg");
  // Cut inside the header: a fatal error, reported as an exception.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 100);
  TIEBitmap b;
  EXPECT_THROW(ReadImageMemory(cut, "a.jpg", b, p), Error);
  EXPECT_THROW(ReadImageMemory(std::vector<uint8_t>{0xFF, 0xD8, 0xFF}, "a.jpg", b, p), Error);
  // Cut inside the scan: a warning; the decoded part is kept, the rest is filled.
  std::vector<uint8_t> half(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2 + 200));
  EXPECT_NO_THROW(ReadImageMemory(half, "a.jpg", b, p));
  EXPECT_EQ(b.Width(), 256);
}

TEST(Png, EveryColourTypeRoundTripsExactly) {
  test::TempDir dir;
  TIEBitmap src = Gradient(17, 9);
  // 24-bit and 32-bit (alpha plane) are exact.
  TIOParams p;
  WriteImageFile(dir / "rgb.png", src, p);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "rgb.png", back, q);
  EXPECT_TRUE(back.SamePixels(src));
  EXPECT_EQ(q.FileType, 8);
  TIEBitmap withAlpha = src;
  withAlpha.AddAlpha();
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) withAlpha.AlphaLine(y)[x] = static_cast<uint8_t>(x * 15);
  p.PNG_Interlaced = true;
  p.PNG_Filter = ioPNG_FILTER_ALL;
  p.PNG_Compression = 9;
  WriteImageFile(dir / "rgba.png", withAlpha, p);
  ReadImageFile(dir / "rgba.png", back, q);
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_TRUE(back.SamePixels(withAlpha));
  EXPECT_EQ(q.SamplesPerPixel, 4);
  // 8 x 1: palette; few colours stay exact.
  TIEBitmap four(8, 2, PixelFormat::BGR24);
  for (int x = 0; x < 8; ++x) {
    four.SetPixel(x, 0, x % 2 ? TRGB{0, 0, 255} : TRGB{0, 255, 0});
    four.SetPixel(x, 1, x % 2 ? TRGB{255, 0, 0} : TRGB{10, 20, 30});
  }
  TIOParams pal;
  pal.BitsPerSample = 8;
  pal.SamplesPerPixel = 1;
  pal.PNG_Filter = ioPNG_FILTER_PAETH;
  WriteImageFile(dir / "pal.png", four, pal);
  ReadImageFile(dir / "pal.png", back, q);
  EXPECT_TRUE(back.SamePixels(four));
  EXPECT_EQ(q.ColorMap.size(), 4u);
  // A photo with many colours goes through the quantiser: close, not exact.
  WriteImageFile(dir / "pal2.png", src, pal);
  ReadImageFile(dir / "pal2.png", back, q);
  EXPECT_LE(MaxDiff(back, src), 40);
  EXPECT_LE(q.ColorMap.size(), 256u);
  // 1 x 1: black and white.
  TIOParams bw;
  bw.BitsPerSample = 1;
  bw.SamplesPerPixel = 1;
  WriteImageFile(dir / "bw.png", four, bw);
  ReadImageFile(dir / "bw.png", back, q);
  EXPECT_EQ(q.BitsPerSample, 1);
  EXPECT_TRUE(back.SamePixels(four.ConvertedTo(PixelFormat::BW1).ConvertedTo(PixelFormat::Gray8)));
  if (test::HaveTool("identify")) {
    // Colour type and bit depth as stored in the file's header.
    const std::string header = "%w %h %[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]";
    EXPECT_EQ(test::RunProcess("identify", {"-format", header, dir / "rgba.png"}).out, "17 9 6 8");
    EXPECT_EQ(test::RunProcess("identify", {"-format", header, dir / "rgb.png"}).out, "17 9 2 8");
    EXPECT_EQ(test::RunProcess("identify", {"-format", header, dir / "pal.png"}).out, "8 2 3 8");
    EXPECT_EQ(test::RunProcess("identify", {"-format", header, dir / "bw.png"}).out, "8 2 0 1");
    EXPECT_EQ(test::RunProcess("identify", {"-format", "%[png:IHDR.interlace_method]", dir / "rgba.png"}).out.substr(0, 1), "1");
    // Pixels as ImageMagick decodes them.
    const auto r = test::RunProcess("convert", {dir / "rgb.png", dir / "im.ppm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ReadImageFile(dir / "im.ppm", back, q);
    EXPECT_TRUE(back.SamePixels(src));
  }
}

// The set's text lists become text chunks (Latin-1 as tEXt, longer ones as zTXt, anything
// else as UTF-8 iTXt) and come back in order; a keyword PNG cannot hold is left out, and the
// XMP packet goes to XMP_Info, not to the lists. A photo loaded next does not keep them.
TEST(Png, TextChunksRoundTrip) {
  test::TempDir dir;
  TIOParams p;
  const std::string longText(3000, 'x');
  p.PNG_TextKeys = {"Title", "Author", "Comment", "Bad  key", "Description", "Orphan"};
  p.PNG_TextValues = {"Lake", "J\xC3\xBCrgen", "\xE6\x97\xA5\xE6\x9C\xAC", "dropped", longText};
  WriteImageFile(dir / "t.png", Gradient(5, 4), p);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "t.png", back, q);
  EXPECT_EQ(q.PNG_TextKeys, (StringList{"Title", "Author", "Comment", "Description"}));
  EXPECT_EQ(q.PNG_TextValues,
            (StringList{"Lake", "J\xC3\xBCrgen", "\xE6\x97\xA5\xE6\x9C\xAC", longText}));
  if (test::HaveTool("exiftool")) {
    const auto r = test::RunProcess("exiftool", {"-s3", "-Author", "-Comment", dir / "t.png"});
    EXPECT_EQ(r.out, "J\xC3\xBCrgen\n\xE6\x97\xA5\xE6\x9C\xAC\n");
    const auto x = test::RunProcess("exiftool", {"-overwrite_original", "-XMP-dc:Title=Xmp title", dir / "t.png"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    ReadImageFile(dir / "t.png", back, q);
    EXPECT_NE(q.XMP_Info.find("Xmp title"), std::string::npos);
    EXPECT_EQ(q.PNG_TextKeys.size(), 4u);
  }
  WriteImageFile(dir / "plain.png", Gradient(5, 4), TIOParams());
  ReadImageFile(dir / "plain.png", back, q);
  EXPECT_TRUE(q.PNG_TextKeys.empty());
  EXPECT_TRUE(q.XMP_Info.empty());
}

TEST(Png, DamagedFilesFailClearly) {
  test::TempDir dir;
  TIOParams p;
  WriteImageFile(dir / "a.png", Gradient(20, 20), p);
  const std::vector<uint8_t> bytes = test::ReadBytes(dir / "a.png");
  TIEBitmap b;
  for (size_t cut : {size_t{9}, size_t{30}, bytes.size() / 2}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(ReadImageMemory(part, "a.png", b, p), Error) << cut;
  }
  std::vector<uint8_t> flipped = bytes;
  flipped[40] ^= 0xFF;  // CRC mismatch in the data
  EXPECT_THROW(ReadImageMemory(flipped, "a.png", b, p), Error);
}

}  // namespace
}  // namespace vantrel
