// The export with kept metadata reads the photo once: its metadata comes from the bytes its keys
// and pixels came from. The photo is replaced under its name (another photo renamed over it) at
// the moment it is first opened; what is written must carry the first photo's metadata, and a
// photo the window hands over decoded is read after all (the metadata needs its bytes).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "core/export/export_photo.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/store/md5.h"
#include "core/util/file_io.h"
#include "support/camera_exif.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

std::string gWatched, gReplacement;
std::atomic<int> gOpens{0};

void ReplaceOnFirstOpen(const std::string& path) {
  if (path != gWatched) return;
  if (gOpens.fetch_add(1) == 0) std::rename(gReplacement.c_str(), gWatched.c_str());
}

// A 40 x 30 JPEG with a camera's EXIF block (Sony or Canon: their Make tells them apart).
void WriteCameraPhoto(const std::string& path, test::MakerNoteKind kind) {
  TIEBitmap b(40, 30, PixelFormat::BGR24), thumb(8, 6, PixelFormat::BGR24);
  TIOParams p;
  WriteImageFile(path, b, p);
  WriteImageFile(path + ".t.jpg", thumb, p);
  const auto jpeg = test::ReadBytes(path), thumbnail = test::ReadBytes(path + ".t.jpg");
  std::remove((path + ".t.jpg").c_str());
  test::WriteBytes(path, test::JpegWithExif(jpeg, test::CameraExifBlock(kind, thumbnail)));
}

std::string MakeOf(const std::string& path) {
  TIEBitmap b;
  TIOParams p;
  ReadImageFile(path, b, p);
  return p.EXIF_Make;
}

TEST(ExportKeepMetadata, MetadataComesFromTheReadThePixelsCameFrom) {
  test::TempDir dir;
  const std::string photo = dir / "photo.jpg", other = dir / "other.jpg";
  WriteCameraPhoto(photo, test::MakerNoteKind::Sony);
  WriteCameraPhoto(other, test::MakerNoteKind::Canon);
  PhotoExportSettings settings{EditStore(dir.Path()), {}, {}, {}};
  settings.keepMetadata = true;
  gWatched = photo;
  gReplacement = other;
  gOpens = 0;
  SetFileOpenObserverForTesting(&ReplaceOnFirstOpen);
  ExportPhotoFile(photo, dir / "written.jpg", settings);
  SetFileOpenObserverForTesting(nullptr);
  EXPECT_EQ(gOpens.load(), 1);
  EXPECT_FALSE(FileExists(other));  // renamed over the photo while the export ran
  EXPECT_EQ(MakeOf(dir / "written.jpg"), "SONY");
  EXPECT_EQ(MakeOf(photo), "Canon");

  // Handed over decoded (as the window does): the file is read for its metadata and pixels,
  // which are now the Canon photo's.
  DecodedPhoto decoded;
  ReadImageFile(dir / "written.jpg", decoded.bitmap, decoded.params);
  decoded.keys = ComputePhotoKeys(dir / "written.jpg");
  ExportPhoto({photo, dir / "again.jpg", TargetClaim::Replace}, settings, &decoded);
  EXPECT_EQ(MakeOf(dir / "again.jpg"), "Canon");
}

}  // namespace
}  // namespace vantrel
