// The codec registry: extension tests, sniffing, loading by content, writing by extension,
// orientation, and the Netpbm codec.
#include <gtest/gtest.h>

#include "core/image/pixel_memory.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(RawExtensions, ListHasThirtySixEntriesAndTestIgnoresCase) {
  size_t n = 0;
  for (char c : RawExtensionList()) n += c == ';';
  EXPECT_EQ(n, 36u);
  EXPECT_TRUE(IsRawFile("/a/b/PHOTO.NEF"));
  EXPECT_TRUE(IsRawFile("x.cr2"));
  EXPECT_TRUE(IsRawFile("x.Dng"));
  EXPECT_TRUE(IsRawFile("x.srw"));
  EXPECT_FALSE(IsRawFile("x.cr"));   // a prefix of ".cr2"
  EXPECT_FALSE(IsRawFile("x"));
  EXPECT_FALSE(IsRawFile("x.jpg"));
  EXPECT_FALSE(IsRawFile("x.r"));
}

TEST(Registry, ReadableAndWritableExtensions) {
  EXPECT_TRUE(IsReadableExtension(".ppm"));
  EXPECT_TRUE(IsReadableExtension("PGM"));
  EXPECT_TRUE(IsReadableExtension("/x/y/z.PBM"));
  EXPECT_TRUE(IsReadableExtension(".nef"));
  for (const char* video : {".mp4", ".m4v", ".m2v", ".avi", ".mpg", ".mpeg", ".mov"})
    EXPECT_FALSE(IsReadableExtension(video)) << video;
  EXPECT_FALSE(IsReadableExtension(".txt"));
  EXPECT_TRUE(IsWritableExtension(".ppm"));
  EXPECT_TRUE(IsWritableExtension(".pgm"));
  EXPECT_FALSE(IsWritableExtension(".pbm"));
  EXPECT_FALSE(IsWritableExtension(".nef"));
}

TEST(Registry, FilterListStartsWithAllReadableTypes) {
  const auto filters = ImageFileFilters();
  ASSERT_GE(filters.size(), 2u);
  EXPECT_EQ(filters[0].caption.rfind("All graphics (", 0), 0u);
  for (size_t i = 1; i < filters.size(); ++i)
    EXPECT_NE(filters[0].patterns.find(filters[i].patterns), std::string::npos) << filters[i].caption;
  EXPECT_NE(filters[0].patterns.find("*.ppm"), std::string::npos);
  EXPECT_NE(filters[0].patterns.find("*.nef"), std::string::npos);
}

TEST(Pnm, ReadsEveryFormOfTheSamePicture) {
  // 2 x 2: white, black / mid grey (or red), black.
  struct Case {
    std::string file;
    PixelFormat format;
    int bits;
  };
  const std::vector<Case> cases = {
      {"P1\n# two by two\n2 2\n0 1\n1 1\n", PixelFormat::BW1, 1},
      {"P1 2 2 0111", PixelFormat::BW1, 1},
      {"P4\n2 2\n" + std::string("\x40\xC0", 2), PixelFormat::BW1, 1},
      {"P2\n2 2\n255\n255 0\n128 0\n", PixelFormat::Gray8, 8},
      {"P2\n2 2\n15\n15 0\n8 0\n", PixelFormat::Gray8, 8},  // 8*255/15 = 136
      {"P5\n2 2\n65535\n" + std::string("\xFF\xFF\x00\x00\x80\x00\x00\x00", 8), PixelFormat::Gray8, 16},
      {"P3 2 2 255  255 255 255  0 0 0  255 0 0  0 0 0", PixelFormat::BGR24, 8},
      {"P6\n2 2\n255\n" + std::string("\xFF\xFF\xFF\x00\x00\x00\xFF\x00\x00\x00\x00\x00", 12),
       PixelFormat::BGR24, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 2));
    TIEBitmap bmp;
    TIOParams params;
    ReadImageMemory(Bytes(c.file), "", bmp, params);
    ASSERT_EQ(bmp.Format(), c.format);
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_EQ(params.FileType, ioft::kPNM);
    EXPECT_EQ(params.BitsPerSample, c.bits);
    EXPECT_EQ(bmp.GetPixel(0, 0).r, 255);
    EXPECT_EQ(bmp.GetPixel(1, 0).r, 0);
    EXPECT_EQ(bmp.GetPixel(1, 1).g, 0);
  }
  TIEBitmap bmp;
  TIOParams params;
  ReadImageMemory(Bytes("P2\n2 2\n15\n15 0\n8 0\n"), "", bmp, params);
  EXPECT_EQ(bmp.ScanLine(1)[0], 136);
  ReadImageMemory(Bytes("P1\n# two by two\n2 2\n0 1\n1 1\n"), "", bmp, params);
  ASSERT_EQ(params.PXM_Comments.size(), 1u);
  EXPECT_EQ(params.PXM_Comments[0], "two by two");
}

// A few header bytes claiming a large image must not cost its pixel memory: the reader checks
// the length before it allocates (a freed buffer would show up in the pixel-memory cache).
TEST(ImageIo, ShortFileClaimingLargeImageAllocatesNothing) {
  // TGA: 8000 x 8000 at 24 bits, uncompressed (type 2) and RLE (type 10), three bytes of data.
  auto tga = [](uint8_t type) {
    std::string h(18, '\0');
    h[2] = static_cast<char>(type);
    h[12] = h[14] = 0x40;
    h[13] = h[15] = 0x1F;
    h[16] = 24;
    return h + "\x01\x02\x03";
  };
  // PCX: 8000 x 8000, three planes of 8 bits, run-length coded, a few runs of data.
  auto pcx = [] {
    std::string h(128, '\0');
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8;
    h[8] = h[10] = 0x3F;  // xmax = ymax = 7999
    h[9] = h[11] = 0x1F;
    h[65] = 3;
    h[66] = 0x40, h[67] = 0x1F;  // 8000 bytes per line
    return h + "\xFF\x01\xFF\x02\xFF\x03";
  };
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"P5\n8000 8000\n255\n\x01", ".pgm"},
      {"P2 8000 8000 255 1 2 3", ".pgm"},
      {"P1 8000 8000 0101", ".pbm"},
      {tga(2), ".tga"},
      {tga(10), ".tga"},
      {pcx(), ".pcx"},
  };
  for (const auto& [text, ext] : cases) {
    PixelMemoryTrim();
    TIEBitmap bmp;
    TIOParams params;
    EXPECT_THROW(ReadImageMemory(Bytes(text), ext, bmp, params), Error) << ext;
    EXPECT_EQ(PixelMemoryCachedBytes(), 0u) << ext;
  }
}

TEST(Pnm, DamagedFilesFailClearly) {
  const std::vector<std::string> bad = {
      "P6\n2 2\n255\n\x01\x02",       // ends early
      "P6\n0 2\n255\n",               // no pixels
      "P5\n2 2\n0\n\x01\x02\x03\x04",  // maxval 0
      "P5\n2 2\n70000\n",             // maxval too large
      "P6\n99999999 99999999\n255\n",  // absurd size
      "P3 1 1 255 1 2",               // ends early (plain)
      "P1 1 1 7",                     // bad bit
      "P6 x",
  };
  for (const auto& b : bad) {
    TIEBitmap bmp;
    TIOParams params;
    EXPECT_THROW(ReadImageMemory(Bytes(b), ".ppm", bmp, params), Error) << b;
  }
  TIEBitmap bmp;
  TIOParams params;
  EXPECT_THROW(ReadImageMemory(Bytes("hello"), "x.ppm", bmp, params), Error);
  try {
    ReadImageMemory(Bytes("hello world, not a picture"), "", bmp, params);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unknown or unsupported image format.");
  }
}

TEST(Pnm, WritesByExtensionAndReadsBackExactly) {
  test::TempDir dir;
  TIEBitmap bmp(3, 2, PixelFormat::BGR24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bmp.SetPixel(x, y, TRGB{uint8_t(10 * x), uint8_t(50 + y), uint8_t(200 - x)});
  TIOParams params;
  params.PXM_Comments = {"made in a test"};
  WriteImageFile(dir / "a.ppm", bmp, params);
  EXPECT_EQ(test::ReadText(dir / "a.ppm").substr(0, 20), "P6\n# made in a test\n");
  TIEBitmap back;
  TIOParams backParams;
  ReadImageFile(dir / "a.ppm", back, backParams);
  EXPECT_TRUE(back.SamePixels(bmp));
  EXPECT_EQ(backParams.FileName, dir / "a.ppm");
  EXPECT_EQ(backParams.Width, 3);

  WriteImageFile(dir / "g.pgm", bmp, params);
  ReadImageFile(dir / "g.pgm", back, backParams);
  EXPECT_EQ(back.Format(), PixelFormat::Gray8);
  EXPECT_TRUE(back.SamePixels(bmp.ConvertedTo(PixelFormat::Gray8)));

  // A PPM named .pgm and a file without extension load by content.
  WriteImageFile(dir / "c.ppm", bmp, params);
  std::rename((dir / "c.ppm").c_str(), (dir / "noext").c_str());
  ReadImageFile(dir / "noext", back, backParams);
  EXPECT_TRUE(back.SamePixels(bmp));

  try {
    WriteImageFile(dir / "x.xyz", bmp, params);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unsupported output format \".xyz\".");
  }
  if (test::HaveTool("identify")) {
    const auto r = test::RunProcess("identify", {"-format", "%w %h %z", dir / "a.ppm"});
    EXPECT_EQ(r.out, "3 2 8");
  }
}

TEST(Pnm, LargeImagesGoOutBandByBandInFileOrder) {
  // 700 x 800 colour (1.6 MB of rows) and grey: more than one band of rows on the way out.
  test::TempDir dir;
  TIEBitmap bmp(700, 800, PixelFormat::BGR24);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      bmp.SetPixel(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x + y)});  // TRGB is b, g, r
  WriteImageFile(dir / "big.ppm", bmp, TIOParams{});
  const auto file = test::ReadBytes(dir / "big.ppm");
  const std::string header = "P6\n700 800\n255\n";
  ASSERT_EQ(file.size(), header.size() + 700u * 800u * 3u);
  // Pixel (x, y) is stored R, G, B at header + 3 (700 y + x).
  for (const auto& [x, y] : {std::pair{0, 0}, {699, 0}, {3, 400}, {699, 799}}) {
    const size_t at = header.size() + 3 * (700 * static_cast<size_t>(y) + x);
    EXPECT_EQ(file[at], uint8_t(x + y)) << x << "," << y;
    EXPECT_EQ(file[at + 1], uint8_t(y)) << x << "," << y;
    EXPECT_EQ(file[at + 2], uint8_t(x)) << x << "," << y;
  }
  TIEBitmap back;
  TIOParams params;
  ReadImageFile(dir / "big.ppm", back, params);
  EXPECT_TRUE(back.SamePixels(bmp));
  WriteImageFile(dir / "big.pgm", bmp, TIOParams{});
  ReadImageFile(dir / "big.pgm", back, params);
  EXPECT_TRUE(back.SamePixels(bmp.ConvertedTo(PixelFormat::Gray8)));
}

// Orientation: a 3 x 2 image whose pixel values name their position; each orientation's target
// was worked out on paper from the EXIF definitions.
TEST(Orientation, AllEightValues) {
  TIEBitmap src(3, 2, PixelFormat::Gray8);
  // a b c
  // d e f
  const char* letters = "abcdef";
  for (int i = 0; i < 6; ++i) src.ScanLine(i / 3)[i % 3] = static_cast<uint8_t>(letters[i]);
  src.AddAlpha();
  for (int i = 0; i < 6; ++i) src.AlphaLine(i / 3)[i % 3] = static_cast<uint8_t>(letters[i]);
  const std::vector<std::pair<int, std::vector<std::string>>> expected = {
      {1, {"abc", "def"}},
      {2, {"cba", "fed"}},
      {3, {"fed", "cba"}},
      {4, {"def", "abc"}},
      {5, {"ad", "be", "cf"}},
      {6, {"da", "eb", "fc"}},
      {7, {"fc", "eb", "da"}},
      {8, {"cf", "be", "ad"}},
  };
  for (const auto& [o, rows] : expected) {
    TIEBitmap b = src;
    ApplyExifOrientation(b, o);
    ASSERT_EQ(b.Height(), static_cast<int>(rows.size())) << o;
    for (int y = 0; y < b.Height(); ++y) {
      std::string row(reinterpret_cast<const char*>(b.ScanLine(y)), static_cast<size_t>(b.Width()));
      std::string alpha(reinterpret_cast<const char*>(b.AlphaLine(y)), static_cast<size_t>(b.Width()));
      EXPECT_EQ(row, rows[static_cast<size_t>(y)]) << "orientation " << o;
      EXPECT_EQ(alpha, rows[static_cast<size_t>(y)]) << "orientation " << o;
    }
  }
}

TEST(Orientation, BilevelImagesTurnToo) {
  TIEBitmap b(9, 1, PixelFormat::BW1);
  b.ScanLine(0)[0] = 0x80;  // only the first pixel white
  b.ScanLine(0)[1] = 0x00;
  ApplyExifOrientation(b, 6);
  ASSERT_EQ(b.Width(), 1);
  ASSERT_EQ(b.Height(), 9);
  EXPECT_EQ(b.GetPixel(0, 0).r, 255);
  EXPECT_EQ(b.GetPixel(0, 8).r, 0);
}

TEST(Raw, EngineResolvesAndFailureTexts) {
  SetCameraRawEngine(RawEngine::Automatic);
  EXPECT_EQ(ResolvedCameraRawEngine(), RawEngine::DLL);
  TIEBitmap bmp;
  TIOParams params;
  test::TempDir dir;
  test::WriteBytes(dir / "broken.nef", {1, 2, 3, 4});
  try {
    LoadFromFileRAW(dir / "broken.nef", bmp, params);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "This image could not be loaded.");
  }
  SetCameraRawEngine(RawEngine::WIC);
  try {
    LoadFromFileRAW(dir / "broken.nef", bmp, params);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "This image could not be loaded via WIC. Use the LibRaw option for wider Camera support.");
  }
  SetCameraRawEngine(RawEngine::Automatic);
}

// A development asked for twice is the same when every RAW option and the load switches agree;
// fields of other formats do not count.
TEST(Raw, SameRawDevelopment) {
  struct Case {
    const char* name;
    void (*change)(TIOParams&);
    bool same;
  };
  const Case cases[] = {
      {"nothing", [](TIOParams&) {}, true},
      {"JPEG quality", [](TIOParams& p) { p.JPEG_Quality = 20; }, true},
      {"width", [](TIOParams& p) { p.Width = 77; }, true},
      {"brightness", [](TIOParams& p) { p.RAW_Bright = 1.5; }, false},
      {"gamma", [](TIOParams& p) { p.RAW_Gamma = 1.0; }, false},
      {"half size", [](TIOParams& p) { p.RAW_HalfSize = !p.RAW_HalfSize; }, false},
      {"interpolation", [](TIOParams& p) { p.RAW_Interpolation = ieRAWInterpolationAHD; }, false},
      {"user white balance", [](TIOParams& p) { p.RAW_UserWhiteBalance[0] = 2; }, false},
      {"extra parameters", [](TIOParams& p) { p.RAW_ExtraParams = "-q 3"; }, false},
      {"orientation", [](TIOParams& p) { p.EnableAdjustOrientation = !p.EnableAdjustOrientation; },
       false},
      {"thumbnail", [](TIOParams& p) { p.GetThumbnail = !p.GetThumbnail; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParams a, b;
    c.change(b);
    EXPECT_EQ(SameRawDevelopment(a, b), c.same);
    EXPECT_EQ(SameRawDevelopment(b, a), c.same);
  }
}

}  // namespace
// RLE is defined for 4- and 8-bit pixels only; a 16- or 32-bit header that claims it is refused
// (it used to reach the plain-pixel path with no pixel rows at all).
TEST(Bmp, DeepPixelsWithRleCompressionAreRefused) {
  for (const uint8_t bpp : {16, 32}) {
    for (const uint8_t compression : {1, 2}) {
      std::vector<uint8_t> f(54 + 64, 0);
      f[0] = 'B', f[1] = 'M';
      f[2] = static_cast<uint8_t>(f.size());
      f[10] = 54;                 // pixel data offset
      f[14] = 40;                 // header size
      f[18] = 2, f[22] = 2;       // 2 x 2
      f[26] = 1, f[28] = bpp;     // planes, bits
      f[30] = compression;
      f[54] = 0, f[55] = 1;       // an RLE end-of-bitmap, should the decoder be reached
      TIEBitmap bmp;
      TIOParams params;
      EXPECT_THROW(ReadImageMemory(f, ".bmp", bmp, params), Error) << int(bpp) << "/" << int(compression);
    }
  }
}

}  // namespace vantrel
