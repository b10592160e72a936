// vantrel-cli export end to end: small generated photos, an edit store made here, the real
// binary, and the written files read back (by our reader, and for the JPEG details by walking
// the markers here or by `file`).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/effects/effect_apply.h"
#include "core/effects/effects_list.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

// Every pixel different: red from x, green from y, blue from both.
TIEBitmap Pattern(int width, int height) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>((x * 7 + y * 3) & 255),
                            static_cast<uint8_t>(y & 255), static_cast<uint8_t>(x & 255)};
  return b;
}

// Four flat quadrants (top-left red, top-right green, bottom-left blue, bottom-right white):
// which way up a photo is survives JPEG and resizing.
TIEBitmap Quadrants(int width, int height) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      TRGB c{0, 0, 0};
      if (!right && !bottom) c = TRGB{0, 0, 255};
      if (right && !bottom) c = TRGB{0, 255, 0};
      if (!right && bottom) c = TRGB{255, 0, 0};
      if (right && bottom) c = TRGB{255, 255, 255};
      b.RGBRow(y)[x] = c;
    }
  return b;
}

void Write(const std::string& path, const TIEBitmap& bitmap) {
  TIOParams params;
  params.JPEG_Quality = 95;
  WriteImageFile(path, bitmap, params);
}

TIEBitmap Read(const std::string& path, TIOParams* paramsOut = nullptr) {
  TIEBitmap b;
  TIOParams params;
  ReadImageFile(path, b, params);
  if (paramsOut) *paramsOut = params;
  return b;
}

// Stores a chain for the photo's current content.
void StoreChain(const std::string& store, const std::string& photo,
                const std::function<void(TIEImageEffectsList&)>& build) {
  fs::create_directories(store);
  TIEImageEffectsList chain;
  build(chain);
  chain.SaveToFile(store + "/" + ComputeFileMD5(photo) + ".ndeg");
}

void QuarterTurnLeftAndCrop(TIEImageEffectsList& chain, int left, int top, int right, int bottom) {
  TIEImageEffect& turn = chain.GetItem(chain.Add(peRotate));
  turn.Rotate_Angle = 90;
  turn.Rotate_AndCrop = false;
  turn.Rotate_Antialias = ierFast;
  TIEImageEffect& crop = chain.GetItem(chain.Add(peCrop));
  crop.Crop_Left = left;
  crop.Crop_Top = top;
  crop.Crop_Right = right;
  crop.Crop_Bottom = bottom;
}

// The chain's algorithms are wired into the engine one by one; the tests of stored edits need the
// quarter turn and the crop.
bool TurnAndCropAreApplied() {
  TIEBitmap b(3, 2, PixelFormat::BGR24);
  TIEImageEffect turn;
  turn.Operation = peRotate;
  turn.Rotate_Angle = 90;
  TIEImageEffect crop;
  crop.Operation = peCrop;
  crop.Crop_Left = 1;
  return ApplyEffect(b, turn) && ApplyEffect(b, crop) && b.Width() == 1 && b.Height() == 3;
}

#define REQUIRE_TURN_AND_CROP() \
  if (!TurnAndCropAreApplied()) GTEST_SKIP() << "quarter turn and crop not applied by the engine yet"

struct Dirs {
  test::TempDir root;
  std::string in = root / "in", out = root / "out", store = root / "store";
  Dirs() {
    fs::create_directories(in);
    fs::create_directories(out);
    fs::create_directories(store);
  }
};

// The segments of a JPEG before its image data: marker code and contents.
struct Segment {
  int marker;
  std::string data;
};
std::vector<Segment> JpegSegments(const std::string& path) {
  const std::string s = test::ReadText(path);
  std::vector<Segment> out;
  EXPECT_EQ(s.substr(0, 2), "\xFF\xD8");
  size_t p = 2;
  while (p + 4 <= s.size() && static_cast<uint8_t>(s[p]) == 0xFF) {
    const int marker = static_cast<uint8_t>(s[p + 1]);
    const size_t length = static_cast<uint8_t>(s[p + 2]) * 256u + static_cast<uint8_t>(s[p + 3]);
    out.push_back({marker, s.substr(p + 4, length - 2)});
    if (marker == 0xDA) break;  // start of scan
    p += 2 + length;
  }
  return out;
}

bool Near(TRGB a, TRGB b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Edits stored for one photo apply to its byte-identical copy under another name and folder:
// the copy is written turned a quarter to the left and cropped, pixel for pixel.
TEST(CliExport, StoredEditsFollowTheContent) {
  REQUIRE_TURN_AND_CROP();
  Dirs d;
  const TIEBitmap source = Pattern(64, 48);
  Write(d.in + "/photo.png", source);
  fs::create_directories(d.root / "elsewhere");
  fs::copy_file(d.in + "/photo.png", d.root / "elsewhere/renamed.png");
  StoreChain(d.store, d.in + "/photo.png",
             [](TIEImageEffectsList& c) { QuarterTurnLeftAndCrop(c, 4, 2, 6, 8); });

  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--format", "png",
                         d.root / "elsewhere/renamed.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "written " + (d.root / "elsewhere/renamed.png") + " -> " + d.out +
                       "/renamed.png\n1 written, 0 skipped, 0 failed\n");
  const TIEBitmap out = Read(d.out + "/renamed.png");
  // Turned left: 48 x 64; then 4 + 6 columns and 2 + 8 rows removed.
  ASSERT_EQ(out.Width(), 38);
  ASSERT_EQ(out.Height(), 54);
  // out(x, y) = turned(x + 4, y + 2) = source(63 - (y + 2), x + 4)
  for (const auto& [x, y] : {std::pair{0, 0}, {37, 0}, {0, 53}, {37, 53}, {20, 30}}) {
    const TRGB expected = source.RGBRow(x + 4)[63 - (y + 2)];
    const TRGB got = out.RGBRow(y)[x];
    EXPECT_TRUE(Near(got, expected, 0)) << x << "," << y;
  }
}

// The chain is applied to the full-resolution photo, not to the reduced preview copy (a side
// above 1600 pixels would be previewed at a reduced size).
TEST(CliExport, StoredCropAndTurnAtFullResolution) {
  REQUIRE_TURN_AND_CROP();
  Dirs d;
  Write(d.in + "/big.png", Quadrants(2400, 900));
  StoreChain(d.store, d.in + "/big.png",
             [](TIEImageEffectsList& c) { QuarterTurnLeftAndCrop(c, 100, 300, 50, 200); });
  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--format", ".PNG",
                         d.in + "/big.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const TIEBitmap out = Read(d.out + "/big.png");
  EXPECT_EQ(out.Width(), 900 - 150);
  EXPECT_EQ(out.Height(), 2400 - 500);
  // Turned left, the top-right quadrant (green) comes to the top-left.
  EXPECT_TRUE(Near(out.RGBRow(10)[10], TRGB{0, 255, 0}, 0));
  EXPECT_TRUE(Near(out.RGBRow(out.Height() - 10)[10], TRGB{0, 0, 255}, 0));
}

// A photo without a stored chain is written unedited, converted and resized; px sizes stretch.
TEST(CliExport, WithoutChainConvertedAndResizedAndPxStretches) {
  Dirs d;
  Write(d.in + "/portrait.png", Quadrants(30, 40));
  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--size", "80x60",
                         d.in + "/portrait.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIOParams params;
  const TIEBitmap out = Read(d.out + "/portrait.jpg", &params);
  EXPECT_EQ(params.FileType, ioft::kJPEG);
  EXPECT_EQ(out.Width(), 80);
  EXPECT_EQ(out.Height(), 60);
  EXPECT_TRUE(Near(out.RGBRow(10)[10], TRGB{0, 0, 255}, 8));
  EXPECT_TRUE(Near(out.RGBRow(50)[70], TRGB{255, 255, 255}, 8));
}

// Per cent sizes round halves to even: 3001 x 2001 at 50 % gives 1500 x 1000.
TEST(CliExport, PercentRoundsHalvesToEven) {
  Dirs d;
  TIEBitmap b(3001, 2001, PixelFormat::BGR24);
  b.Fill(TRGB{10, 20, 30});
  Write(d.in + "/odd.ppm", b);
  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--scale", "50%",
                         "--format", "ppm", d.in + "/odd.ppm"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The PPM header, read here: "P6\n1500 1000\n255\n".
  const std::string head = test::ReadText(d.out + "/odd.ppm").substr(0, 32);
  EXPECT_EQ(head.rfind("P6", 0), 0u) << head;
  EXPECT_NE(head.find("1500 1000"), std::string::npos) << head;
}

TEST(CliExport, KeepBothAddsNewUntilTheNameIsFree) {
  Dirs d;
  Write(d.in + "/a.png", Pattern(8, 8));
  test::WriteText(d.out + "/a.jpg", "first");
  test::WriteText(d.out + "/a New.jpg", "second");
  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--keep-both",
                         d.in + "/a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(d.out + "/a New New.jpg"));
  EXPECT_EQ(test::ReadText(d.out + "/a.jpg"), "first");
  EXPECT_EQ(test::ReadText(d.out + "/a New.jpg"), "second");
}

// By default every collision is skipped with a message (no question: nobody would answer it);
// --overwrite replaces them. Either way the photos after a collision are still exported.
TEST(CliExport, CollisionsSkippedByDefaultAndOverwrittenOnRequest) {
  Dirs d;
  for (const char* name : {"a", "b", "c"}) Write(d.in + "/" + name + ".png", Pattern(8, 8));
  test::WriteText(d.out + "/a.jpg", "old a");
  test::WriteText(d.out + "/b.jpg", "old b");
  const std::vector<std::string> photos = {d.in + "/a.png", d.in + "/b.png", d.in + "/c.png"};

  for (const std::string flag : {"", "--skip-existing"}) {
    std::vector<std::string> args = {"export", "--out", d.out, "--store", d.store};
    if (!flag.empty()) args.push_back(flag);
    args.insert(args.end(), photos.begin(), photos.end());
    const auto r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "skipped " + photos[0] + ": \"" + d.out + "/a.jpg\" already exists\n" +
                         "skipped " + photos[1] + ": \"" + d.out + "/b.jpg\" already exists\n" +
                         "written " + photos[2] + " -> " + d.out + "/c.jpg\n" +
                         "1 written, 2 skipped, 0 failed\n");
    EXPECT_EQ(test::ReadText(d.out + "/a.jpg"), "old a");
    EXPECT_EQ(test::ReadText(d.out + "/b.jpg"), "old b");
    fs::remove(d.out + "/c.jpg");
  }

  std::vector<std::string> args = {"export", "--out", d.out, "--store", d.store, "--overwrite"};
  args.insert(args.end(), photos.begin(), photos.end());
  const auto r = RunCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read(d.out + "/a.jpg").Width(), 8);
  EXPECT_EQ(Read(d.out + "/b.jpg").Width(), 8);
}

// Exporting into the photo's own folder in its own format would destroy the original and orphan
// its edits: the photo is skipped with a clear message even with --overwrite.
TEST(CliExport, TheSourcePhotoIsNeverOverwritten) {
  Dirs d;
  Write(d.in + "/self.jpg", Pattern(16, 16));
  Write(d.in + "/other.png", Pattern(16, 16));
  const std::string before = test::ReadText(d.in + "/self.jpg");
  const auto r = RunCli({"export", "--out", d.in, "--store", d.store, "--overwrite",
                         d.in + "/self.jpg", d.in + "/other.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("skipped " + d.in + "/self.jpg: \"" + d.in +
                       "/self.jpg\" is the source photo itself and is never overwritten\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(test::ReadText(d.in + "/self.jpg"), before);
  EXPECT_TRUE(fs::exists(d.in + "/other.jpg"));
}

// A photo that cannot be read is reported and the export goes on; the exit status tells.
TEST(CliExport, UnreadablePhotoIsReportedAndTheOthersAreExported) {
  Dirs d;
  test::WriteText(d.in + "/broken.jpg", "this is not a JPEG");
  Write(d.in + "/good.png", Pattern(8, 8));
  // A damaged stored chain is the chain's format error for that photo alone.
  Write(d.in + "/damaged.png", Pattern(9, 8));
  test::WriteText(d.store + "/" + ComputeFileMD5(d.in + "/damaged.png") + ".ndeg", "IECHAIN?");
  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, d.in + "/broken.jpg",
                         d.in + "/missing.png", d.in + "/damaged.png", d.in + "/good.png"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("failed  " + d.in + "/damaged.png: "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("vantrel-cli export: " + d.in + "/broken.jpg: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("vantrel-cli export: " + d.in + "/missing.png: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("1 written, 0 skipped, 3 failed"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(d.out + "/good.jpg"));
  EXPECT_FALSE(fs::exists(d.out + "/broken.jpg"));
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.out)) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

// The written file carries none of the source's own metadata and is upright: a JPEG stored
// sideways with EXIF orientation 6, an ICC profile, IPTC data and a comment.
TEST(CliExport, WrittenFileIsUprightAndCarriesNoMetadataOfTheSource) {
  Dirs d;
  Write(d.in + "/plain.jpg", Quadrants(64, 32));
  // Splice the source's metadata in after SOI.
  const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                           std::string("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) +
                           std::string("\0\0\0\0", 4);
  const auto segment = [](int marker, const std::string& body) {
    const size_t n = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8),
                       static_cast<char>(n & 255)} +
           body;
  };
  std::string jpeg = test::ReadText(d.in + "/plain.jpg");
  jpeg.insert(2, segment(0xE1, std::string("Exif\0\0", 6) + tiff) +
                     segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + "fake profile") +
                     segment(0xED, std::string("Photoshop 3.0\0", 14) + "8BIM fake iptc") +
                     segment(0xFE, "source comment"));
  test::WriteText(d.in + "/sideways.jpg", jpeg);

  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, d.in + "/sideways.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& s : JpegSegments(d.out + "/sideways.jpg")) {
    EXPECT_NE(s.marker, 0xE2) << "ICC profile kept";
    EXPECT_NE(s.marker, 0xED) << "IPTC kept";
    EXPECT_NE(s.marker, 0xFE) << "comment kept";
    if (s.marker == 0xE1) {
      EXPECT_EQ(s.data.find("fake"), std::string::npos);
      // Any EXIF written says orientation 1 (normal).
      EXPECT_EQ(s.data.find(std::string("\x12\x01\x03\0\x01\0\0\0\x06", 9)), std::string::npos);
    }
  }
  // Orientation 6: the stored picture turned a quarter to the right, so the stored 64 x 32
  // comes out 32 x 64 with the stored bottom-left (blue) at the top-left.
  TIEBitmap out;
  TIOParams params;  // without automatic orientation: the pixels as stored in the new file
  ReadImageFile(d.out + "/sideways.jpg", out, params);
  ASSERT_EQ(out.Width(), 32);
  ASSERT_EQ(out.Height(), 64);
  EXPECT_TRUE(Near(out.RGBRow(4)[4], TRGB{255, 0, 0}, 8));
  EXPECT_TRUE(Near(out.RGBRow(4)[28], TRGB{0, 0, 255}, 8));
  EXPECT_TRUE(Near(out.RGBRow(60)[4], TRGB{255, 255, 255}, 8));
}

// The format parameter file's JPEG options show in the output: quality 95 (the quantisation
// tables of quality 95) and progressive (SOF2), checked by walking the markers here and, when
// installed, by `file`.
TEST(CliExport, FormatParametersShowInTheOutput) {
  Dirs d;
  Write(d.in + "/q.png", Pattern(48, 40));
  TIOParams params;
  params.JPEG_Quality = 95;
  params.JPEG_Progressive = true;
  params.SaveToFile(d.root / "formatparams.dt");
  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--params",
                         d.root / "formatparams.dt", d.in + "/q.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  bool progressive = false, baseline = false;
  std::string luminance;
  for (const auto& s : JpegSegments(d.out + "/q.jpg")) {
    progressive |= s.marker == 0xC2;
    baseline |= s.marker == 0xC0;
    if (s.marker == 0xDB && !s.data.empty() && s.data[0] == 0) luminance = s.data.substr(1, 64);
  }
  EXPECT_TRUE(progressive);
  EXPECT_FALSE(baseline);
  // Quality 95 scales the standard tables by 10 %: (16 x 10 + 50) / 100 = 2 for the first
  // luminance entry, (11 x 10 + 50) / 100 = 1 for the second (zig-zag order).
  ASSERT_EQ(luminance.size(), 64u);
  EXPECT_EQ(static_cast<uint8_t>(luminance[0]), 2);
  EXPECT_EQ(static_cast<uint8_t>(luminance[1]), 1);
  EXPECT_EQ(static_cast<uint8_t>(luminance[63]), 10);  // 99 x 10 % rounds to 10

  if (!test::HaveTool("file")) GTEST_SKIP() << "file not installed";
  const auto f = test::RunProcess("file", {"-b", d.out + "/q.jpg"});
  EXPECT_NE(f.out.find("progressive"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("48x40"), std::string::npos) << f.out;
}

// A 48-bit PNG goes out at 16 bits to PNG and TIFF, its samples exact, and at 8 bits to JPEG
// in TIFF (the core's tests cover the rule case by case).
TEST(CliExport, SixteenBitPhotoStaysSixteenBitInPngAndTiff) {
  Dirs d;
  TIEBitmap wide(2, 1, PixelFormat::RGB48);
  const uint16_t samples[6] = {0x1234, 0xFFFF, 0x0001, 0x8001, 0x00FF, 0xFF00};
  std::copy(samples, samples + 6, reinterpret_cast<uint16_t*>(wide.ScanLine(0)));
  WriteImageFile(d.in + "/wide.png", wide, TIOParams{});
  for (const char* format : {"png", "tif"}) {
    SCOPED_TRACE(format);
    const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--format", format,
                           "--overwrite", d.in + "/wide.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TIEBitmap out;
    TIOParams params;
    ReadImageFile(d.out + "/wide." + format, out, params, ImageReadOptions{true});
    EXPECT_EQ(params.BitsPerSample, 16);
    ASSERT_EQ(out.Format(), PixelFormat::RGB48);
    EXPECT_TRUE(
        std::equal(samples, samples + 6, reinterpret_cast<const uint16_t*>(out.ScanLine(0))));
  }
  const auto r =
      RunCli({"export", "--out", d.out, "--store", d.store, "--format", "tif", "--overwrite",
              "--set", "TIFF_Compression=ioTIFF_JPEG", d.in + "/wide.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap out;
  TIOParams params;
  ReadImageFile(d.out + "/wide.tif", out, params, ImageReadOptions{true});
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(out.Format(), PixelFormat::BGR24);
}

// A camera RAW photo is developed with its stored RAW options: half size comes out half size,
// for any copy of the file; without stored options it is developed at full size.
TEST(CliExport, RawPhotoDevelopedWithItsStoredOptions) {
  Dirs d;
  test::WriteSyntheticDng(d.in + "/shot.dng", 64, 48, false);
  fs::copy_file(d.in + "/shot.dng", d.in + "/copy.DNG");
  // Other pixels, so neither key is shot's (a copy with the same pixels and other bytes would
  // find shot's options through the image-data index, once an export has recorded its entry).
  test::WriteSyntheticDng(d.in + "/plain.dng", 66, 48, false);
  TIOParams options;
  ResetRAWParams(options);
  options.RAW_HalfSize = true;
  options.SaveToFile(d.store + "/" + ComputeFileMD5(d.in + "/shot.dng") + ".nder");

  const auto r = RunCli({"export", "--out", d.out, "--store", d.store, "--format", "png",
                         d.in + "/copy.DNG", d.in + "/plain.dng"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const TIEBitmap half = Read(d.out + "/copy.png");
  EXPECT_EQ(half.Width(), 32);
  EXPECT_EQ(half.Height(), 24);
  const TIEBitmap full = Read(d.out + "/plain.png");
  EXPECT_EQ(full.Width(), 66);
  EXPECT_EQ(full.Height(), 48);
  // The scene: red on the left, blue on the right.
  EXPECT_GT(half.RGBRow(12)[4].r, half.RGBRow(12)[4].b);
  EXPECT_GT(half.RGBRow(12)[28].b, half.RGBRow(12)[28].r);
}

// Several photos at once give the same files and the same report as one at a time.
TEST(CliExport, JobsGiveTheSameFilesAsOneAtATime) {
  Dirs d;
  std::vector<std::string> photos;
  for (int i = 0; i < 6; ++i) {
    const std::string p = d.in + "/p" + std::to_string(i) + ".png";
    Write(p, Pattern(40 + i, 30 + 2 * i));
    if (i % 2 == 0)
      StoreChain(d.store, p, [i](TIEImageEffectsList& c) { QuarterTurnLeftAndCrop(c, i, 1, 2, i); });
    photos.push_back(p);
  }
  std::string outputs[2];
  for (const int jobs : {1, 3}) {
    const std::string out = d.root / ("out" + std::to_string(jobs));
    fs::create_directories(out);
    std::vector<std::string> args = {"export", "--out", out, "--store", d.store, "--scale", "150",
                                     "--jobs", std::to_string(jobs)};
    args.insert(args.end(), photos.begin(), photos.end());
    const auto r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string report = r.out;
    for (size_t at; (at = report.find(out)) != std::string::npos;) report.replace(at, out.size(), "OUT");
    outputs[jobs == 1 ? 0 : 1] = report;
    for (const auto& p : photos) {
      const std::string name = "/" + p.substr(p.rfind('/') + 1, 2) + ".jpg";
      if (jobs == 3) {
        EXPECT_EQ(test::ReadBytes(out + name), test::ReadBytes(d.root / "out1" + name)) << name;
      }
    }
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(CliExport, UsageErrors) {
  Dirs d;
  Write(d.in + "/a.png", Pattern(4, 4));
  const std::string a = d.in + "/a.png";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"export", a}, 2, "--out DIR is required"},
      {{"export", "--out", d.out}, 2, "missing arguments"},
      {{"export", "--out", d.out, "--size", "10x10", "--scale", "50", a}, 2, "cannot be used together"},
      {{"export", "--out", d.out, "--size", "0x0", a}, 2, "bad size"},  // one side 0 follows the aspect
      {{"export", "--out", d.out, "--scale", "0%", a}, 2, "bad value"},
      {{"export", "--out", d.out, "--format", "xyz", a}, 2, "unknown output format"},
      {{"export", "--out", d.out, "--keep-both", "--overwrite", a}, 2, "exclude each other"},
      {{"export", "--out", d.out, "--jobs", "0", a}, 2, "bad value"},
      {{"export", "--out", d.root / "nope", a}, 1, "does not exist"},
      {{"export", "--out", d.out, "--params", d.root / "nope.dt", a}, 1, "nope.dt"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(d.out + "/a.jpg"));
}

}  // namespace
}  // namespace vantrel
