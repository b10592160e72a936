#pragma once
// What the user chose in "Select Output Folder and Format", as a plain value: the export reads
// this and nothing of the dialog.
#include <QString>
#include <optional>

#include "core/export/export_list.h"
#include "core/image/bitmap.h"
#include "core/params/io_params.h"

namespace vantrel::app {

struct ExportChoice {
  QString folder;         // an existing folder
  QString extension;      // ".jpg": with its point
  TIOParams params;       // the format's parameter set (its options pages' fields)
  ExportSize size;        // NoChange, or Pixels / Percent with both boxes' values
  bool keepBoth = false;  // a taken name: keep both files (" New"); else the user is asked
};

// What the dialog starts from.
struct ExportDialogStart {
  QString folder;  // the folder last exported to; empty or missing: the tree's own choice
  int referenceWidth = 0, referenceHeight = 0;  // the open photo's size (the pixel boxes' start)
  // The parameter set last confirmed (formatparams.dt); none: the dialog keeps its own.
  std::optional<TIOParams> params;
  const TIEBitmap* preview = nullptr;  // the photo the JPEG options page previews; may be null
};

}  // namespace vantrel::app
