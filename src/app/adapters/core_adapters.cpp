/*
 * Bridges the core image library and the Qt window. Photos load through the RAW loader or the
 * general reader depending on the path, and orientation adjustment is always switched on first.
 * BitmapToQImage turns a loaded bitmap into a QImage, and LoadThumbnail then passes that image
 * through ApplyDisplayTransform. The remaining helpers resample bitmaps for zoomed views and
 * previews, or write and re-read a bitmap to show what an export would produce.
 */
#include "app/adapters/core_adapters.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/io/image_io.h"
#include "core/io/raw_embedded_jpeg.h"
#include "core/resample/resample.h"
#include "core/util/error.h"

namespace vantrel::app {

PhotoFile OpenPhoto(const std::string& path) { return OpenPhotoFile(path); }

void LoadPhoto(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params) {
  params.SetEnableAdjustOrientation(true);
  if (IsRawFile(file.Path())) {
    LoadFromFileRAW(file, bitmap, params);
  } else {
    ReadImageFile(file, bitmap, params);
  }
}

// The keys are computed from the same mapped bytes the load used, and RequireUnchanged is called
// only after both have read them.
void LoadPhotoWithKeys(const std::string& path, TIEBitmap& bitmap, TIOParams& params, PhotoKeys& keys) {
  const std::unique_ptr<MappedFile> file = OpenPhotoFile(path);
  LoadPhoto(*file, bitmap, params);
  keys = ComputePhotoKeys(file->Bytes());
  file->RequireUnchanged();
}

bool LoadRawPreview(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params, bool& cameraUnsupported) {
  // Reset before any early return, so a false result or a caught Error always leaves it false.
  cameraUnsupported = false;
  if (!IsRawFile(file.Path())) return false;
  params.SetEnableAdjustOrientation(true);
  try {
    RawLoadOptions options;
    options.embeddedPreviewOnly = true;
    cameraUnsupported = LoadFromFileRAW(file, bitmap, params, options).cameraUnsupported;
    return true;
  } catch (const Error&) {
    return false;
  }
}

QImage BitmapToQImage(const TIEBitmap& source) {
  if (source.Empty()) return {};
  // A conversion is made only for non-BGR24 bitmaps; b then refers either to the source itself or
  // to that local copy.
  const TIEBitmap converted = source.Format() == PixelFormat::BGR24 ? TIEBitmap() : source.ToBGR24();
  const TIEBitmap& b = source.Format() == PixelFormat::BGR24 ? source : converted;
  if (!b.HasAlpha()) {
    // This QImage only wraps b's memory, so convertToFormat must make an owned copy before the
    // local converted bitmap goes out of scope.
    return QImage(b.Bits(), b.Width(), b.Height(), static_cast<qsizetype>(b.Stride()),
                  QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB32);
  }
  // With alpha, each pixel is assembled from the RGB row and the separate alpha line.
  QImage argb(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y) {
    const TRGB* in = b.RGBRow(y);
    const uint8_t* a = b.AlphaLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < b.Width(); ++x) out[x] = qRgba(in[x].r, in[x].g, in[x].b, a[x]);
  }
  return argb;
}

void ApplyDisplayTransform(const DisplayTransform* transform, QImage& image) {
  if (!transform || image.isNull()) return;
  // The transform is applied with the BGRA32 layout, so any other format is converted first,
  // keeping alpha when the image has it.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // Both formats hold blue, green, red and alpha bytes in that order on little-endian machines.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
  transform->Apply(image.bits(), image.width(), image.height(), image.bytesPerLine(),
                   DisplayTransform::Layout::BGRA32);
}

bool CameraJpegOnly(const std::string& path) { return IsCameraJpegOnlyRaw(path); }

QImage LoadThumbnail(const QString& path, int maxSide) {
  try {
    TIEBitmap bitmap;
    TIOParams params;
    params.SetEnableAdjustOrientation(true);
    ReadImageForThumbnail(path.toStdString(), maxSide, bitmap, params);
    QImage image = BitmapToQImage(bitmap);
    // The reader may return more than maxSide, e.g. 400 x 300 with maxSide 160 becomes 160 x 120.
    if (image.width() > maxSide || image.height() > maxSide)
      image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Thumbnails are drawn in the screen's colours like the view.
    ApplyDisplayTransform(DisplayTransformFor(params.InputICCProfile).get(), image);
    return image;
  } catch (const std::exception&) {
    // Any failure, not only vantrel::Error, yields a null image.
    return {};
  }
}

std::vector<FileTypeFilterEntry> ReadableFileFilters() {
  std::vector<FileTypeFilterEntry> list;
  for (const FileTypeFilter& f : ImageFileFilters())
    list.push_back({QString::fromStdString(f.caption), QString::fromStdString(f.patterns)});
  return list;
}

void RenderZoomed(const TIEBitmap& source, int fullWidth, int fullHeight, const QRect& rect,
                  int filter, TIEBitmap& target) {
  // Only the part of rect inside the full image is rendered; an empty overlap or an empty source
  // clears target.
  const QRect clipped = rect.intersected(QRect(0, 0, fullWidth, fullHeight));
  if (clipped.isEmpty() || source.Empty()) {
    target.Clear();
    return;
  }
  ResampleRectTo(source, target, fullWidth, fullHeight,
                 {clipped.x(), clipped.y(), clipped.width(), clipped.height()},
                 static_cast<TResampleFilter>(filter));
}

TIEBitmap ReducedForPreview(const TIEBitmap& bitmap, int maxSide) {
  TIEBitmap out = bitmap.Format() == PixelFormat::BGR24 ? bitmap : bitmap.ToBGR24();
  const int longer = std::max(out.Width(), out.Height());
  if (longer > maxSide && !out.Empty()) {
    // For example, 4000 x 3000 with maxSide 1000 gives a scale of 0.25 and 1000 x 750; for 5000 x
    // 2 the height rounds to 0, and max(1, ...) keeps it at 1.
    const double scale = static_cast<double>(maxSide) / longer;
    Resample(out, std::max(1, static_cast<int>(out.Width() * scale + 0.5)),
             std::max(1, static_cast<int>(out.Height() * scale + 0.5)), rfFastLinear);
  }
  return out;
}

TIEBitmap EncodedRoundTrip(const TIEBitmap& bitmap, const TIOParams& params,
                           const std::string& extension, uint64_t& bytes) {
  // Through a private temporary file: the writers' own path, exactly what an export writes.
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vantrel-preview-XXXXXX") +
                      QString::fromStdString(extension));
  if (!file.open()) throw Error("The preview could not be made.");
  const std::string path = file.fileName().toStdString();
  // Closed so that WriteImageFile opens the path itself; the QTemporaryFile object still removes
  // the file when it is destroyed.
  file.close();
  WriteImageFile(path, bitmap, params);
  // The encoded size on disk is reported through bytes.
  bytes = std::filesystem::file_size(path);
  TIEBitmap back;
  TIOParams read;
  ReadImageFile(path, back, read);
  return back;
}

}  // namespace vantrel::app
