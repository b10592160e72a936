#include "core/export/export_photo.h"

#include "core/effects/effects_list.h"
#include "core/io/image_io.h"
#include "core/resample/resample.h"
#include "core/store/md5.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"

namespace vantrel {

void LoadPhotoWithStoredEdits(const std::string& source, const PhotoExportSettings& settings,
                              TIEBitmap& bitmap, TIOParams& params) {
  // The key is taken from the file as it is now: a copy under any name finds the same edits.
  const std::string key = ComputeFileMD5(source);
  const bool isRaw = IsRawFile(source);
  const StoredEdits edits = ReadStoredEdits(settings.store, key, isRaw);

  params.Assign(settings.loadParams);
  params.SetEnableAdjustOrientation(true);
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
    chain.Apply();
  }
}

void ExportPhotoFile(const std::string& source, const std::string& target,
                     const PhotoExportSettings& settings) {
  TIEBitmap bitmap;
  TIOParams params;
  LoadPhotoWithStoredEdits(source, settings, bitmap, params);

  const auto [width, height] = ExportTargetSize(settings.size, bitmap.Width(), bitmap.Height());
  if (width != bitmap.Width() || height != bitmap.Height())
    Resample(bitmap, width, height, rfWICCubicHQ);

  // The export's set replaces everything the photo brought with it (EXIF, IPTC, XMP, ICC
  // profiles, resolution); the pixels are upright, so the orientation written is 1.
  params.Assign(settings.outputParams);
  params.SetEXIF_Orientation(1);
  params.SetEnableAdjustOrientation(true);
  WriteImageFile(target, bitmap, params);
}

}  // namespace vantrel
