#include "core/export/export_photo.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/effects/effects_list.h"
#include "core/io/image_io.h"
#include "core/metadata/color_convert.h"
#include "core/proc/geometry.h"
#include "core/resample/resample.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// How much smaller than the photo a decode came out, per upright axis (1 at full size).
struct DecodeScale {
  double x = 1, y = 1;
  bool Reduced() const { return x != 1 || y != 1; }
};

DecodeScale ScaleOfDecode(const TIEBitmap& bitmap, const TIOParams& params) {
  const double ow = params.OriginalWidth, oh = params.OriginalHeight;
  const double w = bitmap.Width(), h = bitmap.Height();
  if (ow <= 0 || oh <= 0 || (w == ow && h == oh) || (w == oh && h == ow)) return {};
  // The original size is the file's, before the orientation turned the pixels upright: pair
  // each side with the original side of the same scale (DCT scaling keeps the aspect).
  const DecodeScale same{w / ow, h / oh}, turned{w / oh, h / ow};
  return std::abs(same.x - same.y) <= std::abs(turned.x - turned.y) ? same : turned;
}

// The longer side of the export's box, or 0 when the target gives no box a reduced decode can
// be chosen for (no change, a percentage).
int DraftBoxSide(const ExportSize& size) {
  if (size.mode != ExportSizeMode::Fit && size.mode != ExportSizeMode::Pixels) return 0;
  if (size.mode == ExportSizeMode::Fit && (size.width <= 0 || size.height <= 0)) return 0;
  return std::max(size.width, size.height);
}

// ---- 16-bit output ----

// The stored chain's records, or an empty list.
void ReadStoredChain(const StoredEdits& edits, TIEImageEffectsList& chain) {
  if (!edits.chain) return;
  BinaryReader reader(*edits.chain);
  chain.LoadFromStream(reader, false);
}

// A record the export can run on 16-bit samples: a crop that only cuts (no margin below 0), and
// a rotation record that only mirrors and turns by whole quarter turns. Every other algorithm
// works on 8-bit samples.
bool RunsAtSixteenBits(const TIEImageEffect& e) {
  switch (e.Operation) {
    case peCrop:
      return e.Crop_Left >= 0 && e.Crop_Top >= 0 && e.Crop_Right >= 0 && e.Crop_Bottom >= 0;
    case peRotate:
      return e.Rotate_Angle == 0 || (!e.Rotate_AndCrop && ExactQuarterTurns(e.Rotate_Angle) >= 0);
    default:
      return false;
  }
}

bool ChainRunsAtSixteenBits(const TIEImageEffectsList& chain) {
  for (int i = 0; i < chain.Count(); ++i) {
    const TIEImageEffect& e = chain.Items(i);
    if (e.Enabled && !RunsAtSixteenBits(e)) return false;
  }
  return true;
}

// The chain's records on a Gray16 or RGB48 bitmap (ChainRunsAtSixteenBits), the pixels keeping
// their format: crops cut as CropAndExtend cuts (margins that meet or overlap leave the image
// uncut); mirrors and quarter turns move pixels as Mirror and the quarter turns do, which are
// the EXIF orientations' moves (2 left-right, 4 top-bottom, 8 counter-clockwise, 6 clockwise,
// 3 half round).
void ApplyEditsAtSixteenBits(TIEBitmap& bitmap, const TIEImageEffectsList& chain) {
  for (int i = 0; i < chain.Count(); ++i) {
    const TIEImageEffect& e = chain.Items(i);
    if (!e.Enabled) continue;
    if (e.Operation == peCrop) {
      const int64_t w = bitmap.Width(), h = bitmap.Height();
      const int64_t x1 = e.Crop_Left, y1 = e.Crop_Top;
      const int64_t x2 = w - e.Crop_Right - 1, y2 = h - e.Crop_Bottom - 1;
      if (x2 >= x1 && y2 >= y1)
        bitmap.CropInPlace(static_cast<int>(x1), static_cast<int>(y1),
                           static_cast<int>(x2 - x1 + 1), static_cast<int>(y2 - y1 + 1));
    } else if (e.Operation == peRotate) {
      if (e.Flip_Horz) ApplyExifOrientation(bitmap, 2);
      if (e.Flip_Vert) ApplyExifOrientation(bitmap, 4);
      static constexpr int kOrientationOfTurns[4] = {1, 8, 3, 6};
      if (e.Rotate_Angle != 0)
        ApplyExifOrientation(bitmap, kOrientationOfTurns[ExactQuarterTurns(e.Rotate_Angle)]);
    }
  }
}

bool IsSixteenBitFormat(PixelFormat format) {
  return format == PixelFormat::Gray16 || format == PixelFormat::RGB48;
}

// The stored chain's records applied to the decoded pixels in place (crop margins scaled to a
// reduced decode).
void ApplyStoredChain(TIEImageEffectsList& chain, DecodeScale scale, TIEBitmap& bitmap);

// Whether `target`'s writer takes 16-bit samples under the export's set, on the default path.
bool SixteenBitTarget(const std::string& target, const PhotoExportSettings& settings) {
  return !target.empty() && !settings.draft &&
         WritesSixteenBitSamples(target, settings.outputParams);
}

// Decodes the photo from `file` (the bytes its keys were computed from) and applies the edits
// found for it (`chain`: its stored records, read from `edits`; the crop margins may be scaled).
// With draftSide > 0 a JPEG is decoded at
// the strongest DCT reduction (1/2, 1/4, 1/8) that still covers the photo fitted into a square
// of that side (square because the orientation may still turn the photo), and the chain's crop
// margins are scaled as the fast preview scales them. Returns the decode's scale.
// With sixteenBits (see SixteenBitExport) a file with 16-bit samples is read and edited at 16
// bits.
DecodeScale LoadAndApplyEdits(const MappedFile* file, const PhotoExportSettings& settings,
                              const StoredEdits& edits, TIEImageEffectsList& chain, bool isRaw,
                              int draftSide, TIEBitmap& bitmap, TIOParams& params,
                              bool sixteenBits = false, DecodedPhoto* decoded = nullptr) {
  if (decoded && !file) {
    bitmap = std::move(decoded->bitmap);  // the caller's copy is empty afterwards
    params.Assign(decoded->params);
    ApplyStoredChain(chain, DecodeScale{}, bitmap);
    return {};
  }
  params.Assign(settings.loadParams);
  params.SetEnableAdjustOrientation(true);
  if (draftSide > 0) {
    params.JPEG_Scale = ioJPEG_AUTOCALC;
    params.LoadToWidth = draftSide;
    params.LoadToHeight = draftSide;
  }
  if (isRaw) {
    if (edits.rawParams) {
      // The stored set replaces every stored field, the RAW options among them.
      params.LoadFromStream(*edits.rawParams, true);
      params.SetEnableAdjustOrientation(true);
    }
    // Without stored options the photo is developed with the options given.
    RawLoadOptions options;
    options.keep16BitSamples = sixteenBits;
    const RawLoadOutcome outcome = LoadFromFileRAW(*file, bitmap, params, options);
    // The camera's JPEG in place of a development is not what an export promises.
    if (outcome.cameraUnsupported && !settings.allowCameraJpeg) throw Error(kCameraJpegNotWritten);
  } else {
    ReadImageFile(*file, bitmap, params, ImageReadOptions{sixteenBits});
  }
  const DecodeScale scale = draftSide > 0 ? ScaleOfDecode(bitmap, params) : DecodeScale{};
  ApplyStoredChain(chain, scale, bitmap);
  return scale;
}

void ApplyStoredChain(TIEImageEffectsList& chain, DecodeScale scale, TIEBitmap& bitmap) {
  if (chain.Count() == 0) return;
  // The records alone, applied to the decoded pixels in place: no view, no preview copy, and
  // none of the copies of the whole photo an editable chain keeps (its original, its result).
  if (IsSixteenBitFormat(bitmap.Format())) {
    ApplyEditsAtSixteenBits(bitmap, chain);  // sixteenBits: crops and quarter turns only
    return;
  }
  for (int i = 0; i < chain.Count() && scale.Reduced(); ++i) {
    TIEImageEffect& e = chain.Items(i);
    if (e.Operation == peCrop) {
      // Crop margins count pixels of the full photo.
      e.Crop_Left = Round(e.Crop_Left * scale.x);
      e.Crop_Top = Round(e.Crop_Top * scale.y);
      e.Crop_Right = Round(e.Crop_Right * scale.x);
      e.Crop_Bottom = Round(e.Crop_Bottom * scale.y);
    }
  }
  ApplyEffects(bitmap, chain);
}

}  // namespace

bool SixteenBitExport(const std::string& target, const PhotoExportSettings& settings,
                      const StoredEdits& edits) {
  if (!SixteenBitTarget(target, settings)) return false;
  TIEImageEffectsList chain;
  ReadStoredChain(edits, chain);
  return ChainRunsAtSixteenBits(chain);
}

void LoadPhotoWithStoredEdits(const std::string& source, const PhotoExportSettings& settings,
                              TIEBitmap& bitmap, TIOParams& params) {
  // The keys are taken from the file as it is now: a copy under any name finds the same edits,
  // and so does the photo after another program rewrote its metadata (the image-data index).
  // They and the pixels come from one read.
  const std::unique_ptr<MappedFile> file = OpenPhotoFile(source);
  const PhotoKeys keys = ComputePhotoKeys(file->Bytes());
  const bool isRaw = IsRawFile(source);
  const StoredEdits edits = ReadPhotoEdits(settings.store, keys, isRaw);
  TIEImageEffectsList chain;
  ReadStoredChain(edits, chain);
  LoadAndApplyEdits(file.get(), settings, edits, chain, isRaw, 0, bitmap, params);
}

void PreparePhotoForExport(const std::string& source, const PhotoExportSettings& settings,
                           TIEBitmap& bitmap, TIOParams& output, std::string& warning,
                           const std::string& target, DecodedPhoto* decoded) {
  const bool isRaw = IsRawFile(source);
  const int draftSide = settings.draft && !isRaw ? DraftBoxSide(settings.size) : 0;
  // Kept metadata comes from the read its pixels come from, so a photo handed over decoded is
  // read after all.
  if (isRaw || draftSide > 0 || settings.keepMetadata ||
      (decoded && (decoded->keys.md5.empty() || decoded->bitmap.Empty())))
    decoded = nullptr;
  // One read of the photo: the keys that find its edits and the pixels they are applied to come
  // from the same bytes (a photo handed over decoded came with the keys of its own read).
  std::unique_ptr<MappedFile> file;
  PhotoKeys keys;
  if (decoded) {
    keys = decoded->keys;
  } else {
    file = OpenPhotoFile(source);
    keys = ComputePhotoKeys(file->Bytes());
  }
  StoredEdits edits = ReadPhotoEdits(settings.store, keys, isRaw);
  TIEImageEffectsList chain;
  ReadStoredChain(edits, chain);
  bool sixteenBits = SixteenBitTarget(target, settings) && ChainRunsAtSixteenBits(chain);
  if (decoded && sixteenBits) {
    // The handed-over pixels are 8-bit: the file is read after all, and its edits are those of
    // this read's keys (the file may have been replaced since the window read it).
    decoded = nullptr;
    file = OpenPhotoFile(source);
    const PhotoKeys now = ComputePhotoKeys(file->Bytes());
    if (now.md5 != keys.md5 || now.imageData != keys.imageData) {
      keys = now;
      edits = ReadPhotoEdits(settings.store, keys, isRaw);
      chain.Clear();
      ReadStoredChain(edits, chain);
      sixteenBits = SixteenBitTarget(target, settings) && ChainRunsAtSixteenBits(chain);
    }
  }
  TIOParams params;
  const DecodeScale scale = LoadAndApplyEdits(file.get(), settings, edits, chain, isRaw, draftSide,
                                              bitmap, params, sixteenBits, decoded);

  // The target is worked out from the size the edited photo has at full resolution, so the
  // draft gives the default path's size (up to a pixel where crop margins were rounded).
  int fullWidth = bitmap.Width(), fullHeight = bitmap.Height();
  if (scale.Reduced()) {
    fullWidth = std::max(1, Round(bitmap.Width() / scale.x));
    fullHeight = std::max(1, Round(bitmap.Height() / scale.y));
  }
  auto [width, height] = ExportTargetSize(settings.size, fullWidth, fullHeight);
  if (scale.Reduced() && (width > bitmap.Width() || height > bitmap.Height())) {
    // The edits left less than the target needs (a deep crop, a stretching size): the reduced
    // decode would have to be enlarged, so the photo takes the default path after all.
    TIEImageEffectsList fullChain;  // the first pass scaled `chain`'s crop margins
    ReadStoredChain(edits, fullChain);
    LoadAndApplyEdits(file.get(), settings, edits, fullChain, isRaw, 0, bitmap, params);
    std::tie(width, height) = ExportTargetSize(settings.size, bitmap.Width(), bitmap.Height());
  }
  warning = params.LoadWarning;
  if (width != bitmap.Width() || height != bitmap.Height()) {
    CheckTargetSize(width, height);
    Resample(bitmap, width, height, rfWICCubicHQ);
  }

  // The file is written without the photo's profile, so its pixels must be sRGB. Converting
  // after the resize touches fewer pixels; the resize is the same in either space up to
  // rounding.
  const bool converted = ConvertExportedPixelsToSrgb(bitmap, params);

  // The export's set replaces everything the photo brought with it (EXIF, IPTC, XMP, ICC
  // profiles, resolution); the pixels are upright, so the orientation written is 1.
  output.Assign(settings.outputParams);
  if (settings.keepMetadata) {
    const KeepMetadataOptions options{width, height, converted, settings.stripGps,
                                      settings.stripLocation};
    const std::span<const uint8_t> bytes =
        file && !file->Changed() ? file->Bytes() : std::span<const uint8_t>();
    const std::string lost = KeepSourceMetadata(output, bytes, params, options);
    if (!lost.empty()) warning = warning.empty() ? lost : warning + " " + lost;
  }
  output.SetEXIF_Orientation(1);
  output.SetEnableAdjustOrientation(true);
}

PhotoWritten ExportPhoto(const PhotoJob& job, const PhotoExportSettings& settings,
                         DecodedPhoto* decoded) {
  TIEBitmap bitmap;
  TIOParams output;
  PhotoWritten written;
  PreparePhotoForExport(job.source, settings, bitmap, output, written.warning, job.target, decoded);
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

std::string KeepSourceMetadata(TIOParams& output, std::span<const uint8_t> photoFile,
                               const TIOParams& loaded, const KeepMetadataOptions& options) {
  KeptMetadata kept = KeptMetadataOfBytes(photoFile, loaded, options);
  output.KeptMetadata = std::move(kept.blocks);
  // JFIF, PNG and TIFF state a resolution of their own: the photo's, so that they agree with
  // the EXIF resolution kept (and with the photo's JFIF density when it names no other).
  output.DpiX = kept.dpiX > 0 ? std::max(1, Round(kept.dpiX)) : loaded.DpiX;
  output.DpiY = kept.dpiY > 0 ? std::max(1, Round(kept.dpiY)) : loaded.DpiY;
  for (const JpegMarkerSegment& m : loaded.JPEG_MarkerList)
    if (m.type == 0xFE) output.JPEG_MarkerList.push_back(m);  // the JPEG comment
  output.InputICCProfile = SrgbProfileBytes();
  return kept.warning;
}

}  // namespace vantrel
