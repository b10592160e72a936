#pragma once
// One photo of an export: read it with its stored RAW options, apply its stored effects chain at
// full resolution, bring it to the chosen size with the high-quality cubic scaler and write it
// with the export's format parameters. The GUI and the CLI both call this through RunExport.
#include <string>

#include "core/export/export_list.h"
#include "core/image/bitmap.h"
#include "core/io/io_params.h"
#include "core/store/edit_store.h"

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
};

// Reads `source` upright and applies its stored edits at full resolution: for a camera RAW
// file the stored RAW options (KEY.nder) when present, then the stored chain (KEY.ndeg) when
// present. `params` starts as a copy of settings.loadParams and ends as the loader left it.
void LoadPhotoWithStoredEdits(const std::string& source, const PhotoExportSettings& settings,
                              TIEBitmap& bitmap, TIOParams& params);

// The whole pipeline for one photo; throws vantrel::Error when the photo cannot be read or the
// target cannot be written (the target is then left as it was).
void ExportPhotoFile(const std::string& source, const std::string& target,
                     const PhotoExportSettings& settings);

}  // namespace vantrel
