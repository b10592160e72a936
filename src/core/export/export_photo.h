#pragma once
// One photo of an export: read it with its stored RAW options, apply its stored effects chain at
// full resolution, bring it to the chosen size with the high-quality cubic scaler, convert its
// pixels to sRGB when it came in another colour space, and write it with the export's format
// parameters. A 16-bit photo going to PNG or TIFF with nothing but crops, mirrors and quarter
// turns in its chain stays at 16 bits per sample all the way (SixteenBitExport). The GUI and the
// CLI both call this through RunExport.
#include <span>
#include <string>

#include "core/export/export_list.h"
#include "core/image/bitmap.h"
#include "core/metadata/kept_metadata.h"
#include "core/params/io_params.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"

namespace vantrel {

struct PhotoExportSettings {
  EditStore store;
  ExportSize size;
  // The export's format parameter set ("formatparams.dt"); it replaces everything the photo
  // brought with it, metadata and resolution included.
  TIOParams outputParams;
  // The set a photo is loaded with (the GUI passes its main view's; RAW options of a photo
  // without a stored ".nder" come from here).
  TIOParams loadParams;
  // Keep the photo's EXIF (maker note included), IPTC and XMP as they are but for what the
  // export changes (see core/metadata/kept_metadata.h: orientation 1, the pixel size, no
  // thumbnail, the colour space after the conversion to sRGB), and embed the sRGB profile of the
  // converted pixels. Without it nothing of the photo's own metadata is written.
  bool keepMetadata = false;
  // With keepMetadata: every coordinate is left out (stripGps), and the names of places too
  // (stripLocation, which implies stripGps).
  bool stripGps = false;
  bool stripLocation = false;
  // Draft: a JPEG whose target (a pixel size or a fit box) is at most half the photo is decoded
  // reduced by DCT scaling (the strongest of 1/2, 1/4, 1/8 whose decode still covers the photo
  // fitted into a square of the box's longer side), and the stored chain's crop margins are scaled
  // as the fast preview scales them. The target keeps the default path's size (up to a pixel
  // where scaled margins were rounded); when the edited reduced photo would not cover it, the
  // photo takes the default path. Faster, not pixel-identical.
  bool draft = false;
  // A camera RAW file LibRaw refuses gives only the camera's embedded JPEG (IsCameraJpegOnlyRaw):
  // that JPEG is written only when allowed (the window asks; the CLI needs
  // --allow-embedded-preview), else the photo fails with kCameraJpegNotWritten.
  bool allowCameraJpeg = false;
};

// A photo the caller already holds decoded as the export would read it (upright, full size, the
// same load set), with the set the reader left and the photo's keys: the window's view has just
// shown the photo it exports, and reading the file again would cost a second whole decode. Only
// a photo that is not camera RAW, on the default path (never the draft), and without kept
// metadata (which comes from the read the pixels come from) is taken from here; the export may
// move the pixels out.
struct DecodedPhoto {
  TIEBitmap bitmap;
  TIOParams params;
  PhotoKeys keys;
};

constexpr const char* kCameraJpegNotWritten =
    "The RAW data of this camera cannot be developed by this build; its embedded JPEG was not written.";

// The photo's own metadata onto the output set (see keepMetadata): read with exiv2 from
// `photoFile`, the bytes of the read its pixels came from (KeptMetadataOfBytes; `loaded`, the set
// the photo was read with, stands in for what exiv2 cannot read) into output.KeptMetadata, which
// the writers embed; the resolution written (JFIF, PNG, TIFF) is the kept EXIF resolution; a
// JPEG's comments are kept. Returns what could not be kept, one sentence, or nothing.
std::string KeepSourceMetadata(TIOParams& output, std::span<const uint8_t> photoFile,
                               const TIOParams& loaded, const KeepMetadataOptions& options);

// Reads `source` upright and applies its stored edits at full resolution (never a draft): for a camera RAW
// file the stored RAW options (KEY.nder) when present, then the stored chain (KEY.ndeg) when
// present. `params` starts as a copy of settings.loadParams and ends as the loader left it.
void LoadPhotoWithStoredEdits(const std::string& source, const PhotoExportSettings& settings,
                              TIEBitmap& bitmap, TIOParams& params);

// Reads `source` upright with its stored edits and brings it to the export's size: the bitmap
// and the set the writer gets (the export's set, orientation 1). `warning` receives what the
// decoder had to work around, if anything. With the `target` named, a photo may stay at 16 bits
// per sample (SixteenBitExport); without it the pixels are 8-bit. `decoded`, when given, stands
// for reading the file (see DecodedPhoto).
void PreparePhotoForExport(const std::string& source, const PhotoExportSettings& settings,
                           TIEBitmap& bitmap, TIOParams& params, std::string& warning,
                           const std::string& target = {}, DecodedPhoto* decoded = nullptr);

// The whole pipeline for one photo, the name claimed as the job says (see TargetClaim); throws
// vantrel::Error when the photo cannot be read or the target cannot be written (nothing is then
// left behind, and no existing file is touched).
PhotoWritten ExportPhoto(const PhotoJob& job, const PhotoExportSettings& settings,
                         DecodedPhoto* decoded = nullptr);

// The same, always replacing `target`.
void ExportPhotoFile(const std::string& source, const std::string& target,
                     const PhotoExportSettings& settings);

// Whether a photo with these stored edits goes to `target` at 16 bits per sample: the target's
// writer writes 16-bit samples under the export's set (WritesSixteenBitSamples: PNG in true
// colour, TIFF in RGB or grey without JPEG compression), the export is no draft, and every
// enabled record of the stored chain is a crop that only cuts or a rotation record that only
// mirrors and turns by whole quarter turns. The photo is then read keeping 16-bit samples: a
// 16-bit PNG or TIFF, or a RAW development (without RAW_AutoAdjustColors), stays 16-bit through
// those edits, the resize and the sRGB conversion; any other file is 8-bit as it is read. When this
// is false the photo takes the 8-bit path (a photo decoded for the window's view is then as good as
// a fresh decode; when true it must be decoded again).
bool SixteenBitExport(const std::string& target, const PhotoExportSettings& settings,
                      const StoredEdits& edits);

}  // namespace vantrel
