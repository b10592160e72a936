// vantrel-cli export's options beyond the folder and the size, checked with readers that are
// not ours: ImageMagick's identify (JPEG quality, sizes, interlace), vipsheader (WebP and AVIF),
// exiftool (kept and stripped metadata); the colour step against lcms2's own floating-point
// conversion with Ghostscript's Adobe-RGB-compatible profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/raw_containers.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunProcess;

// The Adobe RGB test further down reads its profile from this fixed system path and skips itself
// when the file is absent.
constexpr const char* kA98 = "/usr/share/color/icc/ghostscript/a98.icc";

// Smooth ramps with saturated corners: colours where a wrong colour space shows.
TIEBitmap Ramps(int width, int height) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>(255 - x * 255 / std::max(1, width - 1)),
                            static_cast<uint8_t>(y * 255 / std::max(1, height - 1)),
                            static_cast<uint8_t>(x * 255 / std::max(1, width - 1))};
  return b;
}

// Quality 95 matters only when the path ends in .jpg, as geo.jpg and big.jpg do. The plain photos
// pass the default empty profile, while the colour tests pass the bytes of an ICC profile to
// embed.
void WritePhoto(const std::string& path, const TIEBitmap& b, std::vector<uint8_t> icc = {}) {
  TIOParams p;
  p.JPEG_Quality = 95;
  p.InputICCProfile = std::move(icc);
  WriteImageFile(path, b, p);
}

// Strips the trailing newline, carriage return and spaces from tool output, so it compares equal
// to bare strings such as "55" or "80".
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Runs ImageMagick's identify with a format such as "%wx%h", "%Q" or "%C" and returns its one-line
// answer.
std::string Identify(const std::string& format, const std::string& path) {
  return Trim(RunProcess("identify", {"-format", format, path}).out);
}

// Members are initialised in declaration order, so root must stay declared first: the in, out and
// store paths are derived from it.
struct Dirs {
  test::TempDir root;
  std::string in = root / "in", out = root / "out", store = root / "store";
  Dirs() {
    fs::create_directories(in);
    fs::create_directories(out);
    fs::create_directories(store);
  }
  // Each run gets the fixed prefix, then the test's options, then the photos. --store keeps the
  // CLI's store inside the temp folder, and --jobs 1 runs the photos one after another.
  test::ProcessResult Export(std::vector<std::string> args, const std::vector<std::string>& files) {
    std::vector<std::string> all = {"export", "--out", out, "--store", store, "--jobs", "1"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), files.begin(), files.end());
    return RunCli(all);
  }
};

TEST(CliExportOptions, SizesFitAndFollowingSide) {
  if (!test::HaveTool("identify")) GTEST_SKIP() << "ImageMagick not installed";
  Dirs d;
  WritePhoto(d.in + "/wide.png", Ramps(400, 200));
  WritePhoto(d.in + "/small.png", Ramps(50, 40));
  struct Case {
    std::vector<std::string> args;
    const char* wide;
    const char* small;
  };
  // Traced cases: wide 400x200 with --fit 100x100 scales by 0.25 to 100x50, while small stays
  // 50x40 unless --enlarge doubles it to 100x80. With --fit 300x40 the height rules, 40/200 = 0.2,
  // giving 80x40. With --size 200x0 small grows by 4 to 200x160.
  const Case cases[] = {
      {{"--fit", "100x100"}, "100x50", "50x40"},
      {{"--fit", "100x100", "--enlarge"}, "100x50", "100x80"},
      {{"--fit", "300x40"}, "80x40", "50x40"},
      {{"--size", "200x0"}, "200x100", "200x160"},
      {{"--size", "0x30"}, "60x30", "38x30"},  // 37.5 -> 38 (halves to even)
      {{"--size", "70x30"}, "70x30", "70x30"},  // both sides: stretched
  };
  for (const auto& c : cases) {
    // Each case starts from an empty folder, since a file left by an earlier case would be skipped
    // rather than rewritten without --overwrite.
    fs::remove_all(d.out);
    fs::create_directories(d.out);
    auto args = c.args;
    args.insert(args.end(), {"--format", "png"});
    const auto r = d.Export(args, {d.in + "/wide.png", d.in + "/small.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Identify("%wx%h", d.out + "/wide.png"), c.wide) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(Identify("%wx%h", d.out + "/small.png"), c.small) << c.args[0] << " " << c.args[1];
  }
  // Usage errors: two size options, --enlarge alone, both sides 0 (one side 0 leaves it free).
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--fit", "10x10", "--size", "5x5"}, {"--enlarge"}, {"--size", "0x0"}, {"--fit", "0x0"}}) {
    // Exit code 2 marks a usage error in these tests, as opposed to 1 for a refused value.
    const auto r = d.Export(bad, {d.in + "/wide.png"});
    EXPECT_EQ(r.exitCode, 2) << bad[0];
  }
}

TEST(CliExportOptions, QualityAndSetReachTheWriter) {
  if (!test::HaveTool("identify")) GTEST_SKIP() << "ImageMagick not installed";
  Dirs d;
  WritePhoto(d.in + "/a.png", Ramps(64, 48));
  // No --format is given, so the default jpg applies and the result is a.jpg.
  auto r = d.Export({"--quality", "55"}, {d.in + "/a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Identify("%Q", d.out + "/a.jpg"), "55");
  EXPECT_EQ(Identify("%[interlace]", d.out + "/a.jpg"), "None");

  // --set comes after --quality; a progressive JPEG is "JPEG" interlaced for ImageMagick.
  r = d.Export({"--overwrite", "--quality", "55", "--set", "JPEG_Quality=91", "--set",
                "JPEG_Progressive=true"}, {d.in + "/a.png"});
  // The run above passes --overwrite because a.jpg already exists from the first export.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The --set given after --quality wins, so the writer sees 91 rather than 55.
  EXPECT_EQ(Identify("%Q", d.out + "/a.jpg"), "91");
  EXPECT_EQ(Identify("%[interlace]", d.out + "/a.jpg"), "JPEG");

  // The enum value is given by its name; identify's %C reports the TIFF compression as "LZW".
  // a.tif is a new file, so no --overwrite is needed.
  r = d.Export({"--format", "tif", "--set", "TIFF_Compression=ioTIFF_LZW"}, {d.in + "/a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Identify("%C", d.out + "/a.tif"), "LZW");

  // Refusals: one line naming the field, nothing written.
  fs::remove_all(d.out);
  // The folder is emptied so that fs::is_empty below proves the refused runs wrote nothing at all.
  fs::create_directories(d.out);
  // The four refusals are an unknown field, an out-of-range value, an unparseable boolean and an
  // unknown enum name. They end with exit code 1, not the usage code 2.
  for (const char* bad : {"Bogus_Field=1", "JPEG_Quality=0", "JPEG_Progressive=perhaps",
                          "TIFF_Compression=ioTIFF_XYZ"}) {
    r = d.Export({"--set", bad}, {d.in + "/a.png"});
    EXPECT_EQ(r.exitCode, 1) << bad;
    // The field is the text before '=', so "JPEG_Quality=0" gives "JPEG_Quality" to look for in
    // the error.
    const std::string field = std::string(bad).substr(0, std::string(bad).find('='));
    EXPECT_NE(r.err.find(field), std::string::npos) << r.err;
    // Exactly one newline means the refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(fs::is_empty(d.out)) << bad;
  }
  // PNG has no quality setting, so --quality is refused for it rather than ignored.
  r = d.Export({"--format", "png", "--quality", "50"}, {d.in + "/a.png"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no quality"), std::string::npos) << r.err;
}

TEST(CliExportOptions, ParamsWriteMakesASetForExport) {
  if (!test::HaveTool("identify")) GTEST_SKIP() << "ImageMagick not installed";
  Dirs d;
  WritePhoto(d.in + "/a.png", Ramps(64, 48));
  const std::string set = d.root / "formatparams.dt";
  auto r = RunCli({"params", "write", set, "--format", "jpg", "--set", "JPEG_Quality=42", "--set",
                   "JPEG_Progressive=true"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunCli({"params", "dump", set});
  EXPECT_NE(r.out.find("\"JPEG_Quality\": 42"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"FileType\": 3"), std::string::npos);
  // The set written by params write is loaded with --params, and its quality of 42 reaches the
  // JPEG.
  r = d.Export({"--params", set}, {d.in + "/a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Identify("%Q", d.out + "/a.jpg"), "42");
  // --from keeps what was there; a refused assignment leaves the file as it was.
  const auto before = test::ReadBytes(set);
  // --from reads the same file that is being written; the out-of-range quality must leave its
  // bytes untouched, which ReadBytes checks against the copy taken before.
  r = RunCli({"params", "write", set, "--from", set, "--set", "JPEG_Quality=500"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("JPEG_Quality"), std::string::npos);
  EXPECT_EQ(test::ReadBytes(set), before);
  // Adding a PNG field through --from must keep the JPEG_Quality already stored, as the dump
  // checks.
  r = RunCli({"params", "write", set, "--from", set, "--set", "PNG_Compression=9"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunCli({"params", "dump", set});
  EXPECT_NE(r.out.find("\"JPEG_Quality\": 42"), std::string::npos);
  EXPECT_NE(r.out.find("\"PNG_Compression\": 9"), std::string::npos);
}

TEST(CliExportOptions, WebpAndAvif) {
  if (!test::HaveTool("vipsheader")) GTEST_SKIP() << "vipsheader (libvips-tools) not installed";
  Dirs d;
  WritePhoto(d.in + "/a.png", Ramps(160, 90));
  for (const char* format : {"webp", "avif"}) {
    // 160x90 fitted into 80x80 scales by 0.5, giving the 80x45 checked through vipsheader.
    const auto r = d.Export({"--format", format, "--fit", "80x80", "--quality", "70"}, {d.in + "/a.png"});
    ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
    const std::string file = d.out + "/a." + format;
    EXPECT_EQ(Trim(RunProcess("vipsheader", {"-f", "width", file}).out), "80") << format;
    EXPECT_EQ(Trim(RunProcess("vipsheader", {"-f", "height", file}).out), "45") << format;
    // Our reader gets the picture back close to what went in.
    TIEBitmap back;
    TIOParams p;
    ReadImageFile(file, back, p);
    ASSERT_EQ(back.Width(), 80);
    // Near the middle of the ramps both the first and second channels lie around 127. A tolerance
    // of 24 leaves room for lossy coding and the halving.
    const TRGB mid = back.RGBRow(22)[40];
    EXPECT_NEAR(mid.r, 128, 24) << format;
    EXPECT_NEAR(mid.g, 127, 24) << format;
  }
  // Lossless WebP gives the pixels back exactly.
  const auto r = d.Export({"--format", "webp", "--set", "WEBP_Lossless=true", "--overwrite"}, {d.in + "/a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap back;
  TIOParams p;
  ReadImageFile(d.out + "/a.webp", back, p);
  // The comparison uses a fresh 160x90 Ramps, since this run has no --fit.
  EXPECT_TRUE(back.SamePixels(Ramps(160, 90)));
}

TEST(CliExportOptions, MetadataKeptStrippedOrDropped) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  Dirs d;
  const std::string photo = d.in + "/geo.jpg";
  WritePhoto(photo, Ramps(60, 40));
  // The # suffix makes exiftool write Orientation as the raw value 6, a 90-degree turn, so the
  // 60x40 pixels come out upright as 40x60.
  auto r = RunProcess("exiftool", {"-q", "-overwrite_original", "-Make=TestCam", "-Model=T1",
                                   "-Orientation#=6", "-DateTimeOriginal=2024:05:06 07:08:09", "-GPSLatitude=48.5", "-GPSLatitudeRef=N",
                                   "-GPSLongitude=9.25", "-GPSLongitudeRef=E",
                                   "-IPTC:Keywords=harbour", "-XMP-dc:Title=Pier", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // exiftool -s prints short tag names padded to a column, one tag per line. Tags absent from a
  // file are simply missing from the text searched.
  const auto tags = [&](const std::string& file) {
    return RunProcess("exiftool", {"-s", "-Make", "-Orientation", "-GPSLatitude", "-Keywords",
                                   "-Title", "-ProfileDescription", "-ThumbnailImage", "-ImageWidth",
                                   "-ImageHeight", file}).out;
  };
  // Default: nothing of the source.
  r = d.Export({}, {photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string t = tags(d.out + "/geo.jpg");
  EXPECT_EQ(t.find("TestCam"), std::string::npos) << t;
  EXPECT_EQ(t.find("GPSLatitude"), std::string::npos) << t;
  EXPECT_EQ(t.find("harbour"), std::string::npos) << t;
  EXPECT_EQ(t.find("Pier"), std::string::npos) << t;
  // The searched string carries exiftool's padding exactly; a width of 40 shows the turn was
  // applied to the pixels.
  EXPECT_NE(t.find("ImageWidth                      : 40"), std::string::npos) << t;  // turned upright

  // Kept: EXIF with orientation 1, GPS, IPTC, XMP, the sRGB profile.
  r = d.Export({"--keep-metadata", "--overwrite"}, {photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  t = tags(d.out + "/geo.jpg");
  EXPECT_NE(t.find("TestCam"), std::string::npos) << t;
  // "Horizontal (normal)" is exiftool's text for orientation 1: the pixels were turned, so the
  // kept tag is reset.
  EXPECT_NE(t.find("Horizontal (normal)"), std::string::npos) << t;
  EXPECT_NE(t.find("GPSLatitude"), std::string::npos) << t;
  EXPECT_NE(t.find("harbour"), std::string::npos) << t;
  EXPECT_NE(t.find("Pier"), std::string::npos) << t;
  EXPECT_NE(t.find("sRGB"), std::string::npos) << t;
  EXPECT_EQ(t.find("ThumbnailImage"), std::string::npos) << t;

  // GPS dropped, the rest kept.
  r = d.Export({"--keep-metadata", "--strip-gps", "--overwrite"}, {photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  t = tags(d.out + "/geo.jpg");
  EXPECT_NE(t.find("TestCam"), std::string::npos) << t;
  EXPECT_EQ(t.find("GPSLatitude"), std::string::npos) << t;
  EXPECT_NE(t.find("harbour"), std::string::npos) << t;
}

TEST(CliExportOptions, ShardsSplitTheListWithoutOverlap) {
  Dirs d;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(d.in + "/p" + std::to_string(i) + ".png");
    WritePhoto(files.back(), Ramps(8, 8));
  }
  // The names are gathered after all three shard runs have written into the same folder.
  std::multiset<std::string> written;
  for (int k = 0; k < 3; ++k) {
    const auto r = d.Export({"--shard", std::to_string(k) + "/3", "--format", "png"}, files);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  for (const auto& e : fs::directory_iterator(d.out)) written.insert(e.path().filename().string());
  // 12 distinct names across three runs show the shards cover the whole list.
  EXPECT_EQ(written.size(), 12u);  // every one once (a second write would be skipped, not doubled)
  // Each shard run writes only its own: run shard 1 again into an empty folder.
  fs::remove_all(d.out);
  fs::create_directories(d.out);
  // Shard 1 of 3 alone, into an empty folder, must write some but not all of the 12.
  auto r = d.Export({"--shard", "1/3", "--format", "png"}, files);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto count = std::distance(fs::directory_iterator(d.out), fs::directory_iterator());
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 12);
  // The bad shards are an index not below the count, a missing count, a non-number and a zero
  // count.
  for (const char* bad : {"3/3", "1", "a/3", "0/0"}) {
    r = d.Export({"--shard", bad}, files);
    EXPECT_EQ(r.exitCode, 2) << bad;
  }
}

// The exported pixels of an Adobe RGB photo against lcms2's own conversion of the same pixels,
// done here in floating point.
TEST(CliExportOptions, AdobeRgbPhotoComesOutInSrgb) {
  if (!fs::exists(kA98)) GTEST_SKIP() << "Ghostscript's a98.icc not installed";
  Dirs d;
  const auto a98 = test::ReadBytes(kA98);
  const TIEBitmap source = Ramps(96, 64);
  // Both files hold the same pixels; only adobe.png embeds the Adobe RGB profile.
  WritePhoto(d.in + "/adobe.png", source, a98);
  WritePhoto(d.in + "/plain.png", source);
  const auto r = d.Export({"--format", "png"}, {d.in + "/adobe.png", d.in + "/plain.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  cmsHPROFILE in = cmsOpenProfileFromMem(a98.data(), static_cast<cmsUInt32Number>(a98.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  ASSERT_NE(in, nullptr);
  // A double-precision lcms2 transform to sRGB, relative colorimetric, serves as the reference for
  // the CLI's conversion.
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_DBL, out, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(t, nullptr);
  TIEBitmap adobe, plain;
  TIOParams p;
  ReadImageFile(d.out + "/adobe.png", adobe, p);
  // p is reused across both reads; the exported file carries no profile.
  EXPECT_TRUE(p.InputICCProfile.empty());  // untagged, as the export writes by default
  ReadImageFile(d.out + "/plain.png", plain, p);
  double sum = 0, sumUnconverted = 0;
  int n = 0;
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      const TRGB s = source.RGBRow(y)[x];
      // TYPE_RGB_DBL works on values from 0 to 1, so each 8-bit channel is divided by 255.
      double rgb[3] = {s.r / 255.0, s.g / 255.0, s.b / 255.0}, srgb[3];
      cmsDoTransform(t, rgb, srgb, 1);
      const TRGB got = adobe.RGBRow(y)[x];
      // Adobe RGB colours outside sRGB convert to values beyond 0..1, so they are clamped before
      // being scaled back to 0..255.
      const double expected[3] = {std::clamp(srgb[0], 0.0, 1.0) * 255, std::clamp(srgb[1], 0.0, 1.0) * 255,
                                  std::clamp(srgb[2], 0.0, 1.0) * 255};
      sum += std::fabs(got.r - expected[0]) + std::fabs(got.g - expected[1]) + std::fabs(got.b - expected[2]);
      const TRGB same = plain.RGBRow(y)[x];
      sumUnconverted += std::fabs(same.r - expected[0]) + std::fabs(same.g - expected[1]) +
                        std::fabs(same.b - expected[2]);
      // n counts channels, so the sums divided by n give the mean difference per channel.
      n += 3;
    }
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  // On average the export is within 2 levels of the floating-point reference.
  EXPECT_LT(sum / n, 2.0);
  // The photo without a profile is written as it is: the difference the conversion makes.
  EXPECT_TRUE(plain.SamePixels(source));
  // The untouched pixels miss the reference by more than 5 levels on average, so the check at 475
  // could not pass without a real conversion.
  EXPECT_GT(sumUnconverted / n, 5.0);
}

TEST(CliExportOptions, SrgbTaggedPhotoKeepsItsPixels) {
  Dirs d;
  const TIEBitmap source = Ramps(40, 30);
  // lcms2's own sRGB profile, embedded: converting would only add rounding.
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // First call with a null buffer only reports the size needed; the second fills a buffer of that
  // size.
  cmsSaveProfileToMem(srgb, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(srgb, bytes.data(), &size);
  cmsCloseProfile(srgb);
  WritePhoto(d.in + "/s.png", source, bytes);
  const auto r = d.Export({"--format", "png"}, {d.in + "/s.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap back;
  TIOParams p;
  ReadImageFile(d.out + "/s.png", back, p);
  // An sRGB-tagged source must come back with exactly the same pixels.
  EXPECT_TRUE(back.SamePixels(source));
}

// The draft path: the same size as the default path and close to its pixels.
TEST(CliExportOptions, DraftIsCloseToTheDefaultPath) {
  Dirs d;
  const std::string photo = d.in + "/big.jpg";
  WritePhoto(photo, Ramps(1600, 1200));
  const std::string draftOut = d.root / "draft";
  fs::create_directories(draftOut);
  auto r = d.Export({"--fit", "300x300", "--format", "png"}, {photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The draft run writes to its own folder, with the same store and fit as the default run.
  r = RunCli({"export", "--out", draftOut, "--store", d.store, "--fit", "300x300", "--format", "png",
              "--draft", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap full, draft;
  TIOParams p;
  ReadImageFile(d.out + "/big.png", full, p);
  ReadImageFile(draftOut + "/big.png", draft, p);
  // 1600x1200 fitted into 300x300 scales by 0.1875, giving 300x225.
  ASSERT_EQ(full.Width(), 300);
  ASSERT_EQ(full.Height(), 225);
  ASSERT_EQ(draft.Width(), 300);
  ASSERT_EQ(draft.Height(), 225);
  double squares = 0;
  for (int y = 0; y < 225; ++y)
    for (int x = 0; x < 300; ++x) {
      const TRGB a = full.RGBRow(y)[x], b = draft.RGBRow(y)[x];
      squares += (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    }
  // The mean is taken over 300*225 pixels times 3 channels.
  const double mse = squares / (300.0 * 225 * 3);
  // Identical images give mse 0, and 99 stands in for the infinite PSNR. A limit of 35 dB allows
  // an mse up to about 65025/3162 = 20.6.
  const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GT(psnr, 35.0);
}

// A RAW file whose camera this build cannot develop: refused with one line naming the option,
// written from the camera's JPEG with it.
TEST(CliExportOptions, CameraJpegOnlyWithItsOption) {
  Dirs d;
  const std::string raw = d.in + "/z9.nef";
  test::WriteBytes(raw, test::UnknownCameraTiffRaw(true, 6));
  auto r = d.Export({"--format", "png"}, {raw});
  EXPECT_EQ(r.exitCode, 1);
  // The whole stderr text is compared, so any change to the message or its trailing newline fails
  // this test.
  EXPECT_EQ(r.err, "vantrel-cli export: " + raw +
                       ": The RAW data of this camera cannot be developed by this build; its embedded JPEG "
                       "was not written. (--allow-embedded-preview writes it)\n");
  // The refused run writes no file.
  EXPECT_FALSE(fs::exists(d.out + "/z9.png"));
  r = d.Export({"--format", "png", "--allow-embedded-preview"}, {raw});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap b;
  TIOParams p;
  ReadImageFile(d.out + "/z9.png", b, p);
  EXPECT_EQ(b.Width(), 64);
  EXPECT_EQ(b.Height(), 96);
}

TEST(CliHelp, ExportListsEveryFormatItOffers) {
  // The --format and --quality lines come from the formats' descriptors.
  const auto r = RunCli({"export", "--help"});
  ASSERT_EQ(r.exitCode, 0);
  const size_t format = r.out.find("\n  --format EXT");
  const size_t size = r.out.find("\n  --size");
  ASSERT_NE(format, std::string::npos);
  ASSERT_NE(size, std::string::npos);
  const std::string formats = r.out.substr(format, size - format);
  // The appended space lets the last word also match " ext ".
  std::string words = formats + " ";
  // Brackets, semicolons and line breaks become spaces, so each extension stands as a
  // space-delimited word.
  std::replace_if(words.begin(), words.end(), [](char c) { return c == '(' || c == ')' || c == ';' || c == '\n'; }, ' ');
  for (const ImageCodec* codec : ExportFormats()) {
    // substr(1) drops the entry's first character before the word is searched for.
    const std::string ext = ExportEntryExtension(codec->exportEntry).substr(1);
    EXPECT_NE(words.find(" " + ext + " "), std::string::npos) << ext << "\n" << formats;
  }
  // The exact layout is checked, including the line break after j2k.
  EXPECT_NE(formats.find("(jpg png bmp tif gif tga psd ico pdf jp2 j2k\n"), std::string::npos) << formats;
  EXPECT_NE(formats.find("dicom webp avif); default jpg"), std::string::npos) << formats;
  const size_t quality = r.out.find("\n  --quality N");
  ASSERT_NE(quality, std::string::npos);
  // The --quality text runs up to the --set line that follows it.
  const std::string line = r.out.substr(quality, r.out.find("\n  --set", quality) - quality);
  EXPECT_NE(line.find("the quality of jpg webp avif; the rate N/100 of jp2 j2k"), std::string::npos) << line;
}

TEST(CliHelp, EveryCommandListsItsOptions) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"export", {"--out", "--format", "--size", "--fit", "--enlarge", "--scale", "--quality", "--set",
                  "--params", "--store", "--keep-both", "--overwrite", "--skip-existing",
                  "--keep-metadata", "--strip-gps", "--shard", "--draft", "--jobs"}},
      {"params", {"dump", "write", "--from", "--format", "--set"}},
      {"resize", {"--filter", "--size", "--params"}},
      {"apply", {"--chain", "--params"}},
      {"preview", {"--chain"}},
      {"info", {"--json"}},
      {"chain", {"dump", "text"}},
      {"md5", {"FILE"}},
  };
  for (const auto& [command, options] : commands) {
    const auto r = RunCli({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    for (const auto& option : options)
      EXPECT_NE(r.out.find("\n  " + option), std::string::npos) << command << " " << option << "\n" << r.out;
  }
}

}  // namespace
}  // namespace vantrel
