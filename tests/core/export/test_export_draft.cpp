// The export's draft path: when it decodes reduced, that it keeps the default path's size and
// stays close to its pixels, and that it steps aside when the reduced photo would not cover the
// target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/effects/effects_list.h"
#include "core/export/export_photo.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/store/md5.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Smooth colour fields with some fine detail, as a photo has: a reduced decode stays close.
void WritePhoto(const std::string& path, int width, int height) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>(x * 255 / width),
                            static_cast<uint8_t>(128 + 60 * std::sin(x * 0.02) * std::cos(y * 0.03)),
                            static_cast<uint8_t>(y * 255 / height)};
  TIOParams params;
  params.JPEG_Quality = 95;
  WriteImageFile(path, b, params);
}

double Psnr(const TIEBitmap& a, const TIEBitmap& b) {
  double squares = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TRGB p = a.RGBRow(y)[x], q = b.RGBRow(y)[x];
      squares += (p.r - q.r) * (p.r - q.r) + (p.g - q.g) * (p.g - q.g) + (p.b - q.b) * (p.b - q.b);
    }
  const double mse = squares / (3.0 * a.Width() * a.Height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(ExportDraft, DecodesReducedOnlyWhenTheReducedPhotoCoversTheTarget) {
  using M = ExportSizeMode;
  struct Case {
    const char* what;
    ExportSize size;
    int cropLeft;     // the stored chain's crop at the left (20 at the other sides)
    int w, h;         // the target, the default path's size
    bool reduced;     // the draft decodes reduced, so its pixels differ from the default path's
  };
  // The photo is 1200 x 800; the crop leaves 1160 x 760 with cropLeft 20.
  const Case cases[] = {
      // 380 px is a third of the photo: 1/2 (600 x 400, 580 x 380 after the crop) covers
      // 380 x 249. (A rule asking for twice the target would have refused it.)
      {"a third", {M::Fit, 380, 380}, 20, 380, 249, true},
      {"a fifth: 1/4", {M::Fit, 240, 240}, 20, 240, 157, true},
      {"a side that follows", {M::Pixels, 380, 0}, 20, 380, 249, true},
      // More than half the photo: nothing to gain.
      {"more than half", {M::Fit, 700, 700}, 20, 700, 459, false},
      // The crop leaves 900 x 760 of the photo: 590 x 498 wide, but the 1/2 decode keeps
      // only 450 x 380 of it. The default path's pixels.
      {"deep crop", {M::Fit, 590, 590}, 280, 590, 498, false},
      // Stretching to 300 x 300: 1/4 (300 x 200) covers the fit, not the stretched height.
      {"stretching", {M::Pixels, 300, 300}, 20, 300, 300, false},
  };
  test::TempDir dir;
  const std::string photo = dir / "photo.jpg";
  WritePhoto(photo, 1200, 800);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEImageEffectsList chain;
    TIEImageEffect& crop = chain.GetItem(chain.Add(peCrop));
    crop.Crop_Left = c.cropLeft;
    crop.Crop_Top = crop.Crop_Right = crop.Crop_Bottom = 20;
    chain.SaveToFile(dir / (ComputeFileMD5(photo) + ".ndeg"));

    PhotoExportSettings settings{EditStore(dir.Path()), c.size, {}, {}};
    TIEBitmap full, draft;
    TIOParams out;
    std::string warning;
    PreparePhotoForExport(photo, settings, full, out, warning);
    settings.draft = true;
    PreparePhotoForExport(photo, settings, draft, out, warning);
    ASSERT_EQ(full.Width(), c.w);
    ASSERT_EQ(full.Height(), c.h);
    ASSERT_EQ(draft.Width(), c.w);
    ASSERT_EQ(draft.Height(), c.h);
    EXPECT_EQ(!draft.SamePixels(full), c.reduced);
    EXPECT_GT(Psnr(full, draft), 35.0);
  }
}

}  // namespace
}  // namespace vantrel
