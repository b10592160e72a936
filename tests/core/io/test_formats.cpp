// Every reader against an independent one (ImageMagick) on files Debian ships, and every writer
// through a round trip read back by us and by ImageMagick: size, depth, and exact pixels for
// the lossless forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/io/image_io.h"
#include "core/util/error.h"
#include "support/bitmap_compare.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

const std::string kSdl = "/usr/libexec/installed-tests/SDL2_image/";
const std::string kXImage = "/usr/share/gocode/src/golang.org/x/image/testdata/";

// ImageMagick's decoding of a file's first image as 8-bit RGB, read back through our PPM reader.
bool MagickDecode(const std::string& file, const test::TempDir& dir, TIEBitmap& out) {
  const std::string ppm = dir / "magick.ppm";
  // -auto-orient: ImageMagick keeps a TGA's bottom-up origin and a TIFF's orientation as an
  // orientation property instead of turning the pixels; we turn them.
  const auto r = test::RunProcess("convert", {file + "[0]", "-auto-orient", "-alpha", "off", "-depth", "8", ppm});
  if (r.exitCode != 0) return false;
  TIOParams p;
  ReadImageFile(ppm, out, p);
  return true;
}

using test::MaxDiff;

TEST(Readers, AgreeWithImageMagickOnDebianSamples) {
  if (!test::HaveTool("convert")) GTEST_SKIP() << "imagemagick missing";
  struct Sample {
    std::string file;
    int fileType;
    int tolerance;
  };
  const std::vector<Sample> samples = {
      {kSdl + "sample.bmp", ioft::kBMP, 0},       {kSdl + "sample.ico", ioft::kICO, 0},
      {kSdl + "sample.cur", ioft::kICO, 0},       {kSdl + "sample.pcx", ioft::kPCX, 0},
      {kSdl + "sample.pnm", ioft::kPNM, 0},       {kSdl + "sample.tga", ioft::kTGA, 0},
      {kSdl + "sample.tif", ioft::kTIFF, 0},      {kSdl + "sample.png", ioft::kPNG, 0},
      {kSdl + "palette.bmp", ioft::kBMP, 0},      {kSdl + "palette.gif", ioft::kGIF, 0},
      {kSdl + "sample.jpg", ioft::kJPEG, 1},
      {kXImage + "video-001.bmp", ioft::kBMP, 0}, {kXImage + "yellow_rose-small-v5.bmp", ioft::kBMP, 0},
      {kXImage + "colormap.bmp", ioft::kBMP, 0},  {kXImage + "yellow_rose-small.bmp", ioft::kBMP, 0},
      {kXImage + "video-001.tiff", ioft::kTIFF, 0},
      {kXImage + "video-001-paletted.tiff", ioft::kTIFF, 0},
      {kXImage + "video-001-gray.tiff", ioft::kTIFF, 0},
      {kXImage + "video-001-16bit.tiff", ioft::kTIFF, 1},
      {kXImage + "video-001-gray-16bit.tiff", ioft::kTIFF, 1},
      {kXImage + "video-001-strip-64.tiff", ioft::kTIFF, 0},
      {kXImage + "video-001-tile-64x64.tiff", ioft::kTIFF, 0},
      {kXImage + "video-001-uncompressed.tiff", ioft::kTIFF, 0},
      {kXImage + "blue-purple-pink.lzwcompressed.tiff", ioft::kTIFF, 0},
      {kXImage + "bw-deflate.tiff", ioft::kTIFF, 0},  {kXImage + "bw-packbits.tiff", ioft::kTIFF, 0},
      {kXImage + "bw-uncompressed.tiff", ioft::kTIFF, 0},
      {kXImage + "bw-gopher_ccittGroup3.tiff", ioft::kTIFF, 0},
      {kXImage + "bw-gopher_ccittGroup4.tiff", ioft::kTIFF, 0},
      {kXImage + "no_compress.tiff", ioft::kTIFF, 0},  {kXImage + "no_rps.tiff", ioft::kTIFF, 0},
      {kXImage + "gopher-doc.1bpp.png", ioft::kPNG, 0}, {kXImage + "gopher-doc.2bpp.png", ioft::kPNG, 0},
      {kXImage + "gopher-doc.4bpp.png", ioft::kPNG, 0}, {kXImage + "gopher-doc.8bpp.png", ioft::kPNG, 0},
  };
  test::TempDir dir;
  int checked = 0;
  for (const auto& s : samples) {
    if (!std::filesystem::exists(s.file)) continue;
    SCOPED_TRACE(s.file);
    TIEBitmap ours, theirs;
    TIOParams p;
    p.SetEnableAdjustOrientation(true);
    ASSERT_NO_THROW(ReadImageFile(s.file, ours, p));
    EXPECT_EQ(p.FileType, s.fileType);
    ASSERT_TRUE(MagickDecode(s.file, dir, theirs));
    EXPECT_LE(MaxDiff(ours, theirs), s.tolerance);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "libsdl2-image-tests and golang-golang-x-image-dev missing";
}

TIEBitmap TestPicture(bool alpha) {
  TIEBitmap b(37, 21, PixelFormat::BGR24);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.SetPixel(x, y, TRGB{uint8_t(x * 7), uint8_t(255 - y * 12), uint8_t((x * y) % 256)});
  if (alpha) {
    b.AddAlpha();
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.AlphaLine(y)[x] = static_cast<uint8_t>(x < 5 ? 0 : 255 - y);
  }
  return b;
}

// A picture with four colours: every palette writer keeps it exactly.
TIEBitmap FourColours() {
  TIEBitmap b(19, 11, PixelFormat::BGR24);
  const TRGB c[4] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 200}, {30, 160, 90}};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, c[(x / 3 + y / 2) % 4]);
  return b;
}

TIEBitmap BlackAndWhite() {
  TIEBitmap b(21, 13, PixelFormat::BGR24);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, (x + y) % 3 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
  return b;
}

struct WriterCase {
  std::string name;
  std::string ext;
  std::function<void(TIOParams&)> set;
  TIEBitmap (*picture)();
  int tolerance;      // largest channel difference after the round trip
  std::string magick; // ImageMagick's format name
};

TEST(Writers, RoundTripThroughOurReaderAndImageMagick) {
  auto photo = [] { return TestPicture(false); };
  auto photoAlpha = [] { return TestPicture(true); };
  (void)photoAlpha;
  const std::vector<WriterCase> cases = {
      {"bmp 24", ".bmp", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "BMP"},
      {"bmp 32", ".bmp", [](TIOParams& p) { p.BitsPerSample = 8; p.SamplesPerPixel = 4; }, +[] { return TestPicture(false); }, 0, "BMP"},
      {"bmp 8", ".bmp", [](TIOParams& p) { p.BitsPerSample = 8; p.SamplesPerPixel = 1; }, FourColours, 0, "BMP"},
      {"bmp 8 rle", ".bmp", [](TIOParams& p) { p.BitsPerSample = 8; p.SamplesPerPixel = 1; p.BMP_Compression = ioBMP_RLE; }, FourColours, 0, "BMP"},
      {"bmp 4", ".bmp", [](TIOParams& p) { p.BitsPerSample = 4; p.SamplesPerPixel = 1; }, FourColours, 0, "BMP"},
      {"bmp 4 rle", ".bmp", [](TIOParams& p) { p.BitsPerSample = 4; p.SamplesPerPixel = 1; p.BMP_Compression = ioBMP_RLE; }, FourColours, 0, "BMP"},
      {"bmp 1", ".bmp", [](TIOParams& p) { p.BitsPerSample = 1; p.SamplesPerPixel = 1; }, BlackAndWhite, 0, "BMP"},
      {"tif none", ".tif", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "TIFF"},
      {"tif lzw", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_LZW; }, +[] { return TestPicture(false); }, 0, "TIFF"},
      {"tif packbits", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_PACKBITS; }, +[] { return TestPicture(false); }, 0, "TIFF"},
      {"tif zip", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_ZIP; p.TIFF_ZIPCompression = 9; }, +[] { return TestPicture(false); }, 0, "TIFF"},
      {"tif deflate", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_DEFLATE; }, +[] { return TestPicture(false); }, 0, "TIFF"},
      {"tif jpeg", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_JPEG; p.TIFF_JPEGQuality = 95; }, +[] { return TestPicture(false); }, 100, "TIFF"},
      {"tif g3", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_G3FAX2D; }, BlackAndWhite, 0, "TIFF"},
      {"tif g4", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_G4FAX; }, BlackAndWhite, 0, "TIFF"},
      {"tif 1d", ".tif", [](TIOParams& p) { p.TIFF_Compression = ioTIFF_CCITT1D; }, BlackAndWhite, 0, "TIFF"},
      {"tif palette", ".tif", [](TIOParams& p) { p.TIFF_PhotometInterpret = ioTIFF_RGBPALETTE; p.TIFF_Compression = ioTIFF_LZW; }, FourColours, 0, "TIFF"},
      {"tif cmyk", ".tif", [](TIOParams& p) { p.TIFF_PhotometInterpret = ioTIFF_CMYK; }, FourColours, 1, "TIFF"},
      {"tif grey", ".tif", [](TIOParams& p) { p.SamplesPerPixel = 1; }, BlackAndWhite, 0, "TIFF"},
      {"gif", ".gif", [](TIOParams&) {}, FourColours, 0, "GIF"},
      {"gif interlaced 2 bits", ".gif", [](TIOParams& p) { p.GIF_Interlaced = true; p.BitsPerSample = 2; }, FourColours, 0, "GIF"},
      {"gif photo", ".gif", [](TIOParams&) {}, +[] { return TestPicture(false); }, 60, "GIF"},
      {"tga rle", ".tga", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "TGA"},
      {"tga raw", ".tga", [](TIOParams& p) { p.TGA_Compressed = false; }, +[] { return TestPicture(false); }, 0, "TGA"},
      {"tga mapped", ".tga", [](TIOParams& p) { p.BitsPerSample = 8; p.SamplesPerPixel = 1; }, FourColours, 0, "TGA"},
      {"tga grey", ".tga", [](TIOParams& p) { p.TGA_GrayLevel = true; }, BlackAndWhite, 0, "TGA"},
      {"psd", ".psd", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "PSD"},
      {"ico 8", ".ico", [](TIOParams&) {}, FourColours, 0, "ICO"},
      {"ico 8 photo", ".ico", [](TIOParams&) {}, +[] { return TestPicture(false); }, 40, "ICO"},
      {"ico 32", ".ico", [](TIOParams& p) { p.ICO_BitCount[0] = 32; }, +[] { return TestPicture(false); }, 0, "ICO"},
      {"ico 24", ".ico", [](TIOParams& p) { p.ICO_BitCount[0] = 24; }, +[] { return TestPicture(false); }, 0, "ICO"},
      {"ico png", ".ico", [](TIOParams& p) { p.ICO_Format = ieifPNG; }, +[] { return TestPicture(false); }, 0, "PNG"},
      {"pcx 24", ".pcx", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "PCX"},
      {"pcx 24 raw", ".pcx", [](TIOParams& p) { p.PCX_Compression = ioPCX_UNCOMPRESSED; }, +[] { return TestPicture(false); }, 0, "PCX"},
      {"pcx 8", ".pcx", [](TIOParams& p) { p.BitsPerSample = 8; p.SamplesPerPixel = 1; }, FourColours, 0, "PCX"},
      {"pcx 4", ".pcx", [](TIOParams& p) { p.BitsPerSample = 4; p.SamplesPerPixel = 1; }, FourColours, 0, "PCX"},
      {"pcx 1", ".pcx", [](TIOParams& p) { p.BitsPerSample = 1; p.SamplesPerPixel = 1; }, BlackAndWhite, 0, "PCX"},
      {"ppm", ".ppm", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "PPM"},
      {"pgm", ".pgm", [](TIOParams&) {}, BlackAndWhite, 0, "PGM"},
      {"png", ".png", [](TIOParams&) {}, +[] { return TestPicture(false); }, 0, "PNG"},
      {"jpg", ".jpg", [](TIOParams& p) { p.JPEG_Quality = 95; }, +[] { return TestPicture(false); }, 100, "JPEG"},
  };
  (void)photo;
  test::TempDir dir;
  const bool magick = test::HaveTool("convert");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TIEBitmap src = c.picture();
    TIOParams p;
    c.set(p);
    const std::string file = dir / ("out" + c.ext);
    ASSERT_NO_THROW(WriteImageFile(file, src, p));
    TIEBitmap back;
    TIOParams q;
    ASSERT_NO_THROW(ReadImageFile(file, back, q));
    EXPECT_EQ(back.Width(), src.Width());
    EXPECT_EQ(back.Height(), src.Height());
    EXPECT_LE(MaxDiff(back, src), c.tolerance);
    if (!magick) continue;
    const auto id = test::RunProcess("identify", {"-format", "%m %w %h\n", file});
    std::string format = id.out.substr(0, id.out.find(' '));
    if (format == "BMP3") format = "BMP";  // ImageMagick's name for the 40-byte header form
    EXPECT_EQ(format + id.out.substr(id.out.find(' '), id.out.find('\n') - id.out.find(' ')),
              c.magick + " " + std::to_string(src.Width()) + " " + std::to_string(src.Height()));
    if (c.name == "pcx 1") {
      // ImageMagick reads a 1-bit PCX with 1 as black; the format (and netpbm, and GIMP) has
      // 1 as white, so netpbm is the independent reader here.
      if (test::HaveTool("pcxtoppm")) {
        const auto r = test::RunProcess("sh", {"-c", "pcxtoppm '" + file + "' > '" + dir / "netpbm.ppm" + "'"});
        ASSERT_EQ(r.exitCode, 0);
        TIEBitmap netpbm;
        TIOParams np;
        ReadImageFile(dir / "netpbm.ppm", netpbm, np);
        EXPECT_EQ(MaxDiff(netpbm, src), 0);
      }
      continue;
    }
    TIEBitmap theirs;
    ASSERT_TRUE(MagickDecode(file, dir, theirs));
    EXPECT_LE(MaxDiff(theirs, src), c.tolerance);
  }
}

// Photo-sized files leave and enter in bands of rows (about 1 MiB each) and through the
// one-pass row paths: 700 x 800 (1.7 MB of colour rows), with and without alpha, exact both
// ways and the same for ImageMagick.
TEST(Writers, LargeUncompressedFilesRoundTripExactly) {
  TIEBitmap src(700, 800, PixelFormat::BGR24);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) src.SetPixel(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
  TIEBitmap withAlpha = src;
  withAlpha.AddAlpha();
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) withAlpha.AlphaLine(y)[x] = uint8_t(x + 3 * y);
  struct Case {
    const char* name;
    const char* ext;
    std::function<void(TIOParams&)> set;
    bool alpha;      // written from the picture with alpha
    bool alphaBack;  // and read back with it
  };
  const std::vector<Case> cases = {
      {"bmp 24", ".bmp", [](TIOParams&) {}, false, false},
      // 32 bits with the 40-byte header: the fourth byte is written, but by the format it is
      // not alpha, so it is not read as alpha.
      {"bmp 32", ".bmp", [](TIOParams& p) { p.BMP_HandleTransparency = true; }, true, false},
      {"tga 24", ".tga", [](TIOParams& p) { p.TGA_Compressed = false; }, false, false},
      {"tga 32", ".tga", [](TIOParams& p) { p.TGA_Compressed = false; }, true, true},
      {"tga 24 rle", ".tga", [](TIOParams& p) { p.TGA_Compressed = true; }, false, false},
      {"pcx 24 raw", ".pcx", [](TIOParams& p) { p.PCX_Compression = ioPCX_UNCOMPRESSED; }, false, false},
      {"pcx 24 rle", ".pcx", [](TIOParams& p) { p.PCX_Compression = ioPCX_RLE; }, false, false},
      {"psd", ".psd", [](TIOParams&) {}, false, false},
      {"psd alpha", ".psd", [](TIOParams&) {}, true, true},
  };
  test::TempDir dir;
  const bool magick = test::HaveTool("convert");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TIEBitmap& picture = c.alpha ? withAlpha : src;
    TIOParams p;
    c.set(p);
    const std::string file = dir / (std::string("big") + c.ext);
    WriteImageFile(file, picture, p);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(file, back, q);
    EXPECT_EQ(back.HasAlpha(), c.alphaBack);
    EXPECT_TRUE(back.SamePixels(c.alphaBack ? withAlpha : src));
    if (!magick) continue;
    TIEBitmap theirs;
    ASSERT_TRUE(MagickDecode(file, dir, theirs));
    EXPECT_EQ(MaxDiff(theirs, src), 0);
  }
}

// A PSD file byte for byte, worked out from the format: the header, the PackBits row counts
// (filled in after the rows are packed) and the rows, channel by channel (red, green, blue).
// Runs of two or more are (257 - n, value); anything else a literal (n - 1, bytes).
TEST(Writers, PsdFileIsExactlyTheFormatsBytes) {
  TIEBitmap src(3, 2, PixelFormat::BGR24);
  src.SetPixel(0, 0, TRGB{30, 20, 10});  // TRGB is blue, green, red
  src.SetPixel(1, 0, TRGB{30, 20, 10});
  src.SetPixel(2, 0, TRGB{31, 20, 10});
  src.SetPixel(0, 1, TRGB{0, 0, 0});
  src.SetPixel(1, 1, TRGB{3, 2, 1});
  src.SetPixel(2, 1, TRGB{0, 0, 0});
  const std::vector<uint8_t> expected = {
      '8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0,  // signature, version 1, reserved
      0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 8, 0, 3,     // 3 channels, 2 rows, 3 columns, 8 bits, RGB
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,     // no mode data, resources, layers; PackBits
      0, 2, 0, 4, 0, 2, 0, 4, 0, 4, 0, 4,           // row byte counts: R0 R1 G0 G1 B0 B1
      0xFE, 10, 2, 0, 1, 0,                         // red: run of 3 x 10; literal 0 1 0
      0xFE, 20, 2, 0, 2, 0,                         // green
      0xFF, 30, 0, 31, 2, 0, 3, 0,                  // blue: run of 2 x 30, literal 31; literal 0 3 0
  };
  test::TempDir dir;
  TIOParams p;
  WriteImageFile(dir / "a.psd", src, p);
  EXPECT_EQ(test::ReadBytes(dir / "a.psd"), expected);
  if (!test::HaveTool("convert")) return;
  TIEBitmap theirs;
  ASSERT_TRUE(MagickDecode(dir / "a.psd", dir, theirs));
  EXPECT_TRUE(theirs.SamePixels(src));
}

TEST(Writers, AlphaSurvivesWhereTheFormatHasIt) {
  test::TempDir dir;
  const TIEBitmap src = TestPicture(true);
  for (const std::string ext : {".png", ".tif", ".tga", ".psd", ".ico"}) {
    SCOPED_TRACE(ext);
    TIOParams p;
    p.ICO_BitCount[0] = 32;
    WriteImageFile(dir / ("a" + ext), src, p);
    TIEBitmap back;
    TIOParams q;
    ReadImageFile(dir / ("a" + ext), back, q);
    ASSERT_TRUE(back.HasAlpha());
    // Icons keep 32-bit alpha too.
    EXPECT_TRUE(back.SamePixels(src));
  }
  // GIF: alpha below one half becomes the transparent colour.
  TIOParams p;
  WriteImageFile(dir / "a.gif", FourColours(), p);
  TIEBitmap withHole = FourColours();
  withHole.AddAlpha();
  withHole.AlphaLine(0)[0] = 0;
  WriteImageFile(dir / "b.gif", withHole, p);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "b.gif", back, q);
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_EQ(back.AlphaLine(0)[0], 0);
  EXPECT_EQ(back.AlphaLine(0)[1], 255);
  EXPECT_TRUE(q.GIF_FlagTranspColor);
}

TEST(Writers, TextAndPageFieldsReachTheFile) {
  test::TempDir dir;
  TIOParams p;
  p.TIFF_DocumentName = "doc";
  p.TIFF_ImageDescription = "a test picture";
  p.TIFF_PageName = "page one";
  p.TIFF_PageNumber = 0;
  p.TIFF_PageCount = 1;
  WriteImageFile(dir / "a.tif", FourColours(), p);
  TIEBitmap back;
  TIOParams q;
  ReadImageFile(dir / "a.tif", back, q);
  EXPECT_EQ(q.TIFF_DocumentName, "doc");
  EXPECT_EQ(q.TIFF_ImageDescription, "a test picture");
  EXPECT_EQ(q.TIFF_PageName, "page one");
  EXPECT_EQ(q.TIFF_PageCount, 1);
  if (test::HaveTool("tiffinfo")) {
    const auto r = test::RunProcess("tiffinfo", {dir / "a.tif"});
    EXPECT_NE(r.out.find("DocumentName: doc"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PageName: page one"), std::string::npos) << r.out;
  }
  TIOParams t;
  t.TGA_ImageName = "name";
  t.TGA_Author = "me";
  t.TGA_Descriptor = "what it shows";
  WriteImageFile(dir / "a.tga", FourColours(), t);
  ReadImageFile(dir / "a.tga", back, q);
  EXPECT_EQ(q.TGA_ImageName, "name");
  EXPECT_EQ(q.TGA_Author, "me");
  EXPECT_EQ(q.TGA_Descriptor, "what it shows");
  TIOParams g;
  g.GIF_Comments = {"hello"};
  g.GIF_DelayTime = 7;
  WriteImageFile(dir / "a.gif", FourColours(), g);
  ReadImageFile(dir / "a.gif", back, q);
  EXPECT_EQ(q.GIF_Comments, std::vector<std::string>{"hello"});
  EXPECT_EQ(q.GIF_DelayTime, 7);
}

// How a read of damaged bytes ended: the reader refused them with a vantrel::Error and a message,
// or it gave a picture.
struct DamagedRead {
  bool refused = false;
  TIEBitmap bitmap;
  TIOParams params;
};

DamagedRead ReadDamaged(const std::vector<uint8_t>& bytes, const std::string& name) {
  DamagedRead r;
  try {
    ReadImageMemory(bytes, name, r.bitmap, r.params);
  } catch (const Error& e) {
    r.refused = true;
    EXPECT_STRNE(e.what(), "") << "an error without a message";
  }
  // Any other exception escapes and fails the test: a damaged file is an Error, nothing else.
  return r;
}

// A picture a reader gives is whole: it has a size, and every row it claims holds its pixels
// (under the sanitizers a row that is not there is a fault).
void ExpectWholeBitmap(const TIEBitmap& b) {
  ASSERT_FALSE(b.Empty());
  unsigned sum = 0;
  for (int y = 0; y < b.Height(); ++y) sum += b.ScanLine(y)[0] + b.ScanLine(y)[b.RowBytes() - 1];
  (void)sum;
}

TEST(Readers, TruncatedAndCorruptedFilesFailCleanly) {
  test::TempDir dir;
  const TIEBitmap src = TestPicture(false);
  for (const std::string ext : {".bmp", ".tif", ".gif", ".tga", ".psd", ".ico", ".pcx", ".png", ".jpg", ".ppm"}) {
    SCOPED_TRACE(ext);
    TIOParams p;
    WriteImageFile(dir / ("a" + ext), src, p);
    const std::vector<uint8_t> bytes = test::ReadBytes(dir / ("a" + ext));
    const DamagedRead whole = ReadDamaged(bytes, "a" + ext);
    ASSERT_FALSE(whole.refused);
    ASSERT_TRUE(whole.params.LoadWarning.empty()) << whole.params.LoadWarning;

    // A truncated file is refused, or read with a warning that it is damaged (a JPEG shows as far
    // as its data goes), or the cut took only what the picture does not need (a trailer): then
    // the picture is exactly the whole file's. Never a picture made up without a word.
    int refused = 0;
    for (size_t cut = 1; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 23)) {
      SCOPED_TRACE(cut);
      const DamagedRead r =
          ReadDamaged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), "a" + ext);
      if (r.refused) {
        ++refused;
        continue;
      }
      ExpectWholeBitmap(r.bitmap);
      if (!r.params.LoadWarning.empty()) {
        EXPECT_EQ(r.bitmap.Width(), src.Width());
        EXPECT_EQ(r.bitmap.Height(), src.Height());
      } else {
        EXPECT_EQ(test::MaxDiff(r.bitmap, whole.bitmap), 0) << "a truncated file read as another picture";
      }
    }
    // Every cut that leaves the header incomplete is among the refused ones.
    EXPECT_GE(refused, 2);
    EXPECT_TRUE(ReadDamaged({bytes.begin(), bytes.begin() + 1}, "a" + ext).refused);
    EXPECT_TRUE(ReadDamaged({}, "a" + ext).refused);

    // A changed byte may leave a file that is still valid (most bytes are pixels), so a read may
    // succeed; what it gives is a whole picture, and a refusal is an Error with a message.
    int corruptRefused = 0;
    for (size_t at = 0; at < bytes.size(); at += 7) {
      SCOPED_TRACE(at);
      std::vector<uint8_t> bad = bytes;
      bad[at] ^= 0x5A;
      const DamagedRead r = ReadDamaged(bad, "a" + ext);
      if (r.refused)
        ++corruptRefused;
      else
        ExpectWholeBitmap(r.bitmap);
    }
    EXPECT_GT(corruptRefused, 0) << "no changed byte was ever noticed";
  }
}

TEST(Readers, PagesAndFrames) {
  test::TempDir dir;
  if (!test::HaveTool("convert")) GTEST_SKIP();
  // Two-page TIFF and two-frame GIF made by ImageMagick.
  ASSERT_EQ(test::RunProcess("convert", {"-size", "8x6", "xc:red", "-size", "8x6", "xc:blue", dir / "two.tif"}).exitCode, 0);
  ASSERT_EQ(test::RunProcess("convert", {"-size", "8x6", "xc:red", "-size", "8x6", "xc:blue", dir / "two.gif"}).exitCode, 0);
  for (const std::string f : {"two.tif", "two.gif"}) {
    SCOPED_TRACE(f);
    TIEBitmap b;
    TIOParams p;
    ReadImageFile(dir / f, b, p);
    EXPECT_EQ(p.ImageCount, 2);
    EXPECT_EQ(b.GetPixel(0, 0).r, 255);
    p.SetImageIndex(1);
    ReadImageFile(dir / f, b, p);
    EXPECT_EQ(b.GetPixel(0, 0).b, 255);
    EXPECT_EQ(b.GetPixel(0, 0).r, 0);
    p.SetImageIndex(2);
    EXPECT_THROW(ReadImageFile(dir / f, b, p), Error);
  }
}

}  // namespace
}  // namespace vantrel
