#include "core/export/export_photo.h"

#include <algorithm>

#include "core/effects/effects_list.h"
#include "core/io/image_io.h"
#include "core/metadata/color_convert.h"
#include "core/metadata/exif_tiff.h"
#include "core/resample/resample.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/rounding.h"

namespace vantrel {

void LoadPhotoWithStoredEdits(const std::string& source, const PhotoExportSettings& settings,
                              TIEBitmap& bitmap, TIOParams& params) {
  // The keys are taken from the file as it is now: a copy under any name finds the same edits,
  // and so does the photo after another program rewrote its metadata (the image-data index).
  const PhotoKeys keys = ComputePhotoKeys(source);
  const bool isRaw = IsRawFile(source);
  const StoredEdits edits = ReadPhotoEdits(settings.store, keys, isRaw);

  params.Assign(settings.loadParams);
  params.SetEnableAdjustOrientation(true);
  const bool draft = settings.draft && !isRaw &&
                     (settings.size.mode == ExportSizeMode::Fit ||
                      (settings.size.mode == ExportSizeMode::Pixels && settings.size.width > 0 &&
                       settings.size.height > 0));
  if (draft) {
    // The decode keeps at least twice the target's longer side either way (the photo may be
    // turned by its orientation), so the high-quality cubic still does the last reduction.
    const int side = 2 * std::max(settings.size.width, settings.size.height);
    params.JPEG_Scale = ioJPEG_AUTOCALC;
    params.LoadToWidth = side;
    params.LoadToHeight = side;
  }
  if (isRaw && edits.rawParams) {
    // The stored set replaces every stored field, the RAW options among them.
    params.LoadFromStream(*edits.rawParams, true);
    params.SetEnableAdjustOrientation(true);
    LoadFromFileRAW(source, bitmap, params);
  } else {
    // Also RAW files without stored options: the loader develops them with the options given.
    ReadImageFile(source, bitmap, params);
  }
  if (edits.chain) {
    // A chain of its own, on no view: the export always works at full resolution, never on the
    // reduced preview copy. Apply bakes the chain into the bitmap.
    TIEImageEffectsList chain(&bitmap);
    chain.SetEnabled(true);
    BinaryReader reader(*edits.chain);
    chain.LoadFromStream(reader, false);
    if (draft && params.OriginalWidth > 0 && params.OriginalHeight > 0 &&
        (params.Width != params.OriginalWidth || params.Height != params.OriginalHeight)) {
      // Crop margins count pixels of the full photo: scaled to the reduced decode as the fast
      // preview scales them (the DCT scale is the same both ways).
      const double scale = 0.5 * (static_cast<double>(params.Width) / params.OriginalWidth +
                                  static_cast<double>(params.Height) / params.OriginalHeight);
      for (int i = 0; i < chain.Count(); ++i) {
        TIEImageEffect& e = chain.Items(i);
        if (e.Operation != peCrop) continue;
        e.Crop_Left = Round(e.Crop_Left * scale);
        e.Crop_Top = Round(e.Crop_Top * scale);
        e.Crop_Right = Round(e.Crop_Right * scale);
        e.Crop_Bottom = Round(e.Crop_Bottom * scale);
      }
    }
    chain.Apply();
  }
}

void PreparePhotoForExport(const std::string& source, const PhotoExportSettings& settings,
                           TIEBitmap& bitmap, TIOParams& output, std::string& warning) {
  TIOParams params;
  LoadPhotoWithStoredEdits(source, settings, bitmap, params);
  warning = params.LoadWarning;

  const auto [width, height] = ExportTargetSize(settings.size, bitmap.Width(), bitmap.Height());
  if (width != bitmap.Width() || height != bitmap.Height()) {
    CheckTargetSize(width, height);
    Resample(bitmap, width, height, rfWICCubicHQ);
  }

  // The file is written without the photo's profile, so its pixels must be sRGB. Converting
  // after the resize touches fewer pixels; the resize is the same in either space up to
  // rounding.
  ConvertExportedPixelsToSrgb(bitmap, params);

  // The export's set replaces everything the photo brought with it (EXIF, IPTC, XMP, ICC
  // profiles, resolution); the pixels are upright, so the orientation written is 1.
  output.Assign(settings.outputParams);
  if (settings.keepMetadata) KeepSourceMetadata(output, params, settings.stripGps, width, height);
  output.SetEXIF_Orientation(1);
  output.SetEnableAdjustOrientation(true);
}

PhotoWritten ExportPhoto(const PhotoJob& job, const PhotoExportSettings& settings) {
  TIEBitmap bitmap;
  TIOParams output;
  PhotoWritten written;
  PreparePhotoForExport(job.source, settings, bitmap, output, written.warning);
  switch (job.claim) {
    case TargetClaim::Replace:
      WriteImageFile(job.target, bitmap, output);
      written.target = job.target;
      break;
    case TargetClaim::KeepBoth:
      written.target = WriteImageFileNoReplace(job.target, bitmap, output, [](const std::string& taken) {
        return KeepBothTargetPath(taken, [&](const std::string& name) { return name == taken; });
      });
      break;
    case TargetClaim::Skip:
      written.target = WriteImageFileNoReplace(job.target, bitmap, output,
                                               [](const std::string&) { return std::string(); });
      break;
  }
  return written;
}

void ExportPhotoFile(const std::string& source, const std::string& target,
                     const PhotoExportSettings& settings) {
  ExportPhoto({source, target, TargetClaim::Replace}, settings);
}

void KeepSourceMetadata(TIOParams& output, const TIOParams& loaded, bool stripGps, int width,
                        int height) {
  static_cast<TIEExifRecord&>(output) = static_cast<const TIEExifRecord&>(loaded);
  // The thumbnail shows the photo as it was, not as written.
  output.EXIF_ThumbnailData.clear();
  output.EXIF_Bitmap.Clear();
  if (output.EXIF_HasEXIFData) {
    output.EXIF_ExifImageWidth = width;
    output.EXIF_ExifImageHeight = height;
  }
  if (stripGps) ClearExifGps(output);
  output.IPTC_Info = loaded.IPTC_Info;
  output.XMP_Info = loaded.XMP_Info;
  // A JPEG's XMP packet travels among its kept APP1 markers.
  static constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/";
  for (const TIEMarker& m : loaded.JPEG_MarkerList)
    if (m.type == 0xE1 && m.data.size() >= sizeof kXmpId &&
        std::equal(kXmpId, kXmpId + sizeof kXmpId - 1, m.data.begin()))
      output.JPEG_MarkerList.push_back(m);
  output.InputICCProfile = SrgbProfileBytes();
}

}  // namespace vantrel
