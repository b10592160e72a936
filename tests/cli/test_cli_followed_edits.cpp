// Edits that follow a photo's pixels: another program (exiftool, ImageMagick) rewrites the
// metadata of an edited photo, and `vantrel-cli export` still applies the photo's edits, found
// through the store's image-data index; a photo whose pixels changed does not get them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/effects/effects_list.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunProcess;

TIEBitmap Gradient(int width, int height) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6), 90};
  return b;
}

// Stores a quarter turn for the photo as the window does when the user leaves it: under its
// MD5 key, with its image-data key recorded in the index.
void StoreQuarterTurn(const std::string& store, const std::string& photo) {
  fs::create_directories(store);
  TIEImageEffectsList chain;
  TIEImageEffect& turn = chain.GetItem(chain.Add(peRotate));
  turn.Rotate_Angle = 90;
  turn.Rotate_AndCrop = false;
  turn.Enabled = true;
  const PhotoKeys keys = ComputePhotoKeys(photo);
  ASSERT_EQ(keys.imageData.size(), 32u) << photo;
  TIOParams params;
  SaveNonDestructiveEdits(EditStore(store), keys.md5, true, &chain, false, false, params, keys.imageData);
}

// The size of what the export wrote: 40 x 64 when the turn was applied to the 64 x 40 photo.
std::pair<int, int> ExportedSize(const std::string& store, const std::string& photo, const std::string& out) {
  fs::create_directories(out);
  const auto r = RunCli({"export", "--out", out, "--store", store, "--format", "png", photo});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  TIEBitmap b;
  TIOParams params;
  ReadImageFile(out + "/" + fs::path(photo).stem().string() + ".png", b, params);
  return {b.Width(), b.Height()};
}

constexpr std::pair<int, int> kTurned{40, 64};
constexpr std::pair<int, int> kUnedited{64, 40};

struct Rewrite {
  const char* what;
  const char* extension;
  std::vector<std::string> exiftoolArgs;
};

TEST(CliFollowedEdits, ExiftoolRewritesKeepTheEdits) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  const Rewrite rewrites[] = {
      {"XMP rating", ".jpg", {"-XMP:Rating=4"}},
      {"keywords", ".jpg", {"-IPTC:Keywords=holiday", "-IPTC:Keywords=beach", "-XMP:Subject=beach"}},
      {"GPS position", ".jpg",
       {"-GPSLatitude=48.8584", "-GPSLatitudeRef=N", "-GPSLongitude=2.2945", "-GPSLongitudeRef=E"}},
      {"EXIF comment and date", ".jpg", {"-UserComment=seen", "-DateTimeOriginal=2021:07:04 10:00:00"}},
      {"TIFF rating and description", ".tif", {"-Rating=4", "-ImageDescription=a much longer text than before"}},
      {"PNG XMP rating", ".png", {"-XMP:Rating=5"}},
  };
  for (const Rewrite& rw : rewrites) {
    test::TempDir dir;
    const std::string photo = dir / (std::string("photo") + rw.extension);
    WriteImageFile(photo, Gradient(64, 40), TIOParams());
    StoreQuarterTurn(dir / "store", photo);
    const std::string before = ComputeFileMD5(photo);

    std::vector<std::string> args = {"-q", "-overwrite_original"};
    args.insert(args.end(), rw.exiftoolArgs.begin(), rw.exiftoolArgs.end());
    args.push_back(photo);
    const auto e = RunProcess("exiftool", args);
    ASSERT_EQ(e.exitCode, 0) << rw.what << ": " << e.err;
    const std::string after = ComputeFileMD5(photo);
    ASSERT_NE(after, before) << rw.what;

    EXPECT_EQ(ExportedSize(dir / "store", photo, dir / "out"), kTurned) << rw.what;
    // From now on the edits are kept under the photo's new key as well.
    EXPECT_TRUE(fs::exists(dir / ("store/" + after + ".ndeg"))) << rw.what;
    EXPECT_TRUE(fs::exists(dir / ("store/" + before + ".ndeg"))) << rw.what;
  }
}

// ImageMagick adds a text chunk to a PNG it wrote: it writes the file anew, and the pixel
// chunks come out byte for byte as before.
TEST(CliFollowedEdits, ImageMagickPngTextChunkKeepsTheEdits) {
  if (!test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick not installed";
  test::TempDir dir;
  const std::string made = dir / "made.png", photo = dir / "photo.png";
  ASSERT_EQ(RunProcess("convert", {"-size", "64x40", "gradient:red-blue", made}).exitCode, 0);
  StoreQuarterTurn(dir / "store", made);
  const auto r = RunProcess("convert", {made, "-set", "comment", "Holiday 2021", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(ComputeFileMD5(photo), ComputeFileMD5(made));
  ASSERT_NE(test::ReadText(photo).find("Holiday 2021"), std::string::npos);
  EXPECT_EQ(ExportedSize(dir / "store", photo, dir / "out"), kTurned);
}

// Re-encoded by another program: new pixels, no edits.
TEST(CliFollowedEdits, ReencodedPixelsDoNotGetTheEdits) {
  if (!test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick not installed";
  test::TempDir dir;
  const std::string photo = dir / "photo.jpg", again = dir / "again.jpg";
  WriteImageFile(photo, Gradient(64, 40), TIOParams());
  StoreQuarterTurn(dir / "store", photo);
  ASSERT_EQ(RunProcess("convert", {photo, "-quality", "80", again}).exitCode, 0);
  EXPECT_EQ(ExportedSize(dir / "store", again, dir / "out"), kUnedited);
  EXPECT_EQ(ExportedSize(dir / "store", photo, dir / "out2"), kTurned);
}

// Two photos with the same pixels and different metadata: the second shares the first's edits.
TEST(CliFollowedEdits, SamePixelsDifferentMetadataShareTheEdits) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  const std::string first = dir / "first.jpg", second = dir / "second.jpg";
  WriteImageFile(first, Gradient(64, 40), TIOParams());
  fs::copy_file(first, second);
  ASSERT_EQ(RunProcess("exiftool", {"-q", "-overwrite_original", "-Artist=Someone Else", second}).exitCode, 0);
  StoreQuarterTurn(dir / "store", first);
  EXPECT_EQ(ExportedSize(dir / "store", second, dir / "out"), kTurned);
}

// A damaged index entry is ignored: the photo is exported unedited, with success.
TEST(CliFollowedEdits, DamagedIndexEntryIsIgnored) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  const std::string photo = dir / "photo.jpg";
  WriteImageFile(photo, Gradient(64, 40), TIOParams());
  StoreQuarterTurn(dir / "store", photo);
  const std::string entry = EditStore(dir / "store").IndexPathFor(ComputePhotoKeys(photo).imageData);
  ASSERT_TRUE(fs::exists(entry));
  test::WriteText(entry, "\x01\x02 not a key at all, and longer than one\n");
  ASSERT_EQ(RunProcess("exiftool", {"-q", "-overwrite_original", "-XMP:Rating=2", photo}).exitCode, 0);
  EXPECT_EQ(ExportedSize(dir / "store", photo, dir / "out"), kUnedited);
}

}  // namespace
}  // namespace vantrel
