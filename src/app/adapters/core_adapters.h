#pragma once
// The one place where the desktop program reaches the codec layer and the resampler of the core:
// decoding photos and thumbnails, the file-type filters, and drawing the zoomed image.
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "core/color/display_transform.h"
#include "core/image/bitmap.h"
#include "core/params/io_params.h"
#include "core/store/md5.h"
#include "core/util/file_io.h"

namespace vantrel::app {

// The photo file opened once (OpenPhotoFile, mapped): its keys, its pixels and, for a camera RAW
// photo, its preview and every development while it is open come from this one read, so a file
// replaced under its name meanwhile can never pair one photo's edits with another's pixels.
// Throws vantrel::Error as the readers do.
using PhotoFile = std::shared_ptr<const MappedFile>;
PhotoFile OpenPhoto(const std::string& path);

// Decodes the whole photo into `bitmap` with the view's parameter set (turned upright by its
// EXIF orientation; RAW files through the RAW engine with the set's RAW options). Throws
// vantrel::Error with the codec's message on failure.
void LoadPhoto(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params);
// The same, with the photo's keys (ComputePhotoKeys) from the bytes decoded.
void LoadPhotoWithKeys(const std::string& path, TIEBitmap& bitmap, TIOParams& params, PhotoKeys& keys);

// For a camera RAW file: its embedded preview, upright, as the first picture while the
// development runs (`cameraUnsupported`: LibRaw refused the file and this JPEG is all there is).
// False for other files and for RAW files without a preview.
bool LoadRawPreview(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params, bool& cameraUnsupported);

// A camera RAW file LibRaw refuses, whose only picture is the camera's embedded JPEG (read from
// the file's description, nothing developed).
bool CameraJpegOnly(const std::string& path);

// A small upright decode for the thumbnail strip, its longer side at most `maxSide` (JPEG decodes
// at a reduced DCT scale, RAW files give their embedded preview). Safe on any thread. A null
// image when the file cannot be read.
QImage LoadThumbnail(const QString& path, int maxSide);

// The file-type filters of the "Filter:" box from the codec registry: caption and "*.jpg;*.jpeg"
// style mask; the first entry names every readable type.
struct FileTypeFilterEntry {
  QString caption;
  QString patterns;
};
std::vector<FileTypeFilterEntry> ReadableFileFilters();

// Draws part of a zoomed image: `target` becomes the pixels of `rect` (target coordinates) of
// `source` scaled to fullWidth x fullHeight with zoom filter `filter` (0..18). Every filter
// computes only that rectangle, so the cost follows what the view shows, whatever the zoom.
void RenderZoomed(const TIEBitmap& source, int fullWidth, int fullHeight, const QRect& rect,
                  int filter, TIEBitmap& target);

// The format-options preview: `bitmap` reduced (fast linear) to at most maxSide a side, and a
// reduced bitmap written with `params` in the format of `extension` and read back - what the
// file would look like - with the written size in bytes. Throws vantrel::Error.
TIEBitmap ReducedForPreview(const TIEBitmap& bitmap, int maxSide);
TIEBitmap EncodedRoundTrip(const TIEBitmap& bitmap, const TIOParams& params,
                           const std::string& extension, uint64_t& bytes);
// Converts an RGB32 or ARGB32 image in place with `transform` (nothing when null).
void ApplyDisplayTransform(const DisplayTransform* transform, QImage& image);

// A bitmap of any format as a QImage (a deep copy; alpha kept).
QImage BitmapToQImage(const TIEBitmap& bitmap);

}  // namespace vantrel::app
