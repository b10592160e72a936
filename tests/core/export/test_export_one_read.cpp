// One read of a photo per export: the keys that find its stored edits and the pixels they are
// applied to come from the same bytes. Here the photo is replaced under its name (another photo
// renamed over it) at the very moment it is first opened, which is as late as a race can come:
// the export must still write the first photo with its own edits, having opened the file once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "core/effects/effects_list.h"
#include "core/export/export_photo.h"
#include "core/io/image_io.h"
#include "core/store/md5.h"
#include "core/util/file_io.h"
#include "support/synthetic_dng.h"
#include "support/test_photo.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

std::string gWatched;      // the photo's path
std::string gReplacement;  // renamed over it when it is first opened
std::atomic<int> gOpens{0};

void ReplaceOnFirstOpen(const std::string& path) {
  if (path != gWatched) return;
  if (gOpens.fetch_add(1) == 0) std::rename(gReplacement.c_str(), gWatched.c_str());
}

struct Watch {
  Watch(const std::string& photo, const std::string& replacement) {
    gWatched = photo;
    gReplacement = replacement;
    gOpens = 0;
    SetFileOpenObserverForTesting(&ReplaceOnFirstOpen);
  }
  ~Watch() { SetFileOpenObserverForTesting(nullptr); }
};

void WritePhotoFile(const std::string& path, int seed) {
  if (path.ends_with(".dng")) {
    test::WriteSyntheticDng(path, 64 + 16 * seed, 48 + 12 * seed, true);
    return;
  }
  test::WriteTestPhoto(path, 60 + 10 * seed, 40 + 10 * seed);
}

TEST(ExportOneRead, APhotoReplacedWhenItIsOpenedKeepsItsOwnEdits) {
  struct Case {
    const char* name;  // the photo's file name (its form)
    bool draft;
    ExportSize size;
  };
  const Case cases[] = {
      {"photo.jpg", false, {}},
      {"photo.png", false, {}},
      {"photo.jpg", true, {ExportSizeMode::Fit, 30, 30}},  // the draft decode, and its fallback
      {"photo.jpg", true, {ExportSizeMode::Pixels, 200, 200}},
      {"photo.dng", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.draft ? " draft" : ""));
    test::TempDir dir;
    const std::string photo = dir / c.name, other = dir / (std::string("other-") + c.name);
    WritePhotoFile(photo, 0);
    // The photo's edits: a crop and a brighter exposure. The other photo has none.
    TIEImageEffectsList chain;
    TIEImageEffect& crop = chain.GetItem(chain.Add(peCrop));
    crop.Crop_Left = 8;
    crop.Crop_Bottom = 6;
    chain.GetItem(chain.Add(peBrightnessContrastExposure)).BrightnessContrastExposure_Exposure = 40;
    chain.SaveToFile(dir / (ComputeFileMD5(photo) + ".ndeg"));

    PhotoExportSettings settings{EditStore(dir.Path()), c.size, {}, {}};
    settings.draft = c.draft;
    ExportPhotoFile(photo, dir / "expected.bmp", settings);

    WritePhotoFile(other, 1);
    {
      Watch watch(photo, other);
      ExportPhotoFile(photo, dir / "written.bmp", settings);
      EXPECT_EQ(gOpens.load(), 1);
    }
    EXPECT_FALSE(FileExists(other));  // it was renamed over the photo while the export ran
    EXPECT_EQ(test::ReadBytes(dir / "written.bmp"), test::ReadBytes(dir / "expected.bmp"));
  }
}

// The keys of bytes in memory are those of the file they came from, for every form the
// image-data key tells apart.
TEST(ExportOneRead, KeysOfTheMappedBytesAreTheFilesKeys) {
  test::TempDir dir;
  const std::string files[] = {dir / "a.jpg", dir / "a.png", dir / "a.dng", dir / "a.bmp",
                               dir / "empty.jpg"};
  test::WriteTestPhoto(files[0]);
  test::WriteTestPhoto(files[1]);
  test::WriteSyntheticDng(files[2], 64, 48, true);
  test::WriteTestPhoto(files[3]);
  test::WriteBytes(files[4], {});
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const PhotoKeys streamed = ComputePhotoKeys(f);
    const PhotoKeys mapped = ComputePhotoKeys(OpenPhotoFile(f)->Bytes());
    EXPECT_EQ(mapped.md5, streamed.md5);
    EXPECT_EQ(mapped.imageData, streamed.imageData);
    EXPECT_EQ(mapped.md5, ComputeFileMD5(f));
  }
}

}  // namespace
}  // namespace vantrel
