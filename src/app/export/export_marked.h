#pragma once
// File > Export Marked Photos... (Ctrl+Alt+E): the photos marked in the strip written into one
// folder in one format, each with its stored edits at full resolution, through the core's
// export pipeline. The main view shows each photo while it is processed; the per-photo work
// runs on a worker thread while the window keeps answering (the cancel button in the status
// line, the view, the strip).
#include <QObject>
#include <QString>
#include <functional>

#include "core/export/export_list.h"
#include "core/export/export_photo.h"

namespace vantrel::app {

class MainWindow;
class TFormFolderAndFormatSelection;

class ExportMarkedPhotos : public QObject {
  Q_OBJECT
 public:
  ExportMarkedPhotos(MainWindow& window, TFormFolderAndFormatSelection& dialog);

  // The whole export (ActionExportAllToFolderExecute).
  void ActionExportAllToFolderExecute();
  // The status line's cancel button (SpeedButton62Click).
  void SpeedButton62Click() { exportCancelled_ = true; }
  bool Running() const { return running_; }

  // What the export asks and tells the user; tests replace them.
  std::function<bool()> showDialog;  // shows the dialog modally; true when it ended with OK
  std::function<void(const QString& text)> warning;
  std::function<void(const QString& text)> information;
  std::function<OverwriteAnswer(const QString& fileName)> askOverwrite;
  // `count` marked photos come from cameras whose RAW data this build cannot develop: true when
  // their embedded JPEG is to be written (asked once, before the first photo); else they fail.
  std::function<bool(int count)> askCameraJpeg;
  // Called while the export waits (for the view, or for a photo being written); tests use it
  // to press the cancel button at a chosen moment. May be empty.
  std::function<void(int photoIndex)> whileWaiting;
  int waitLimitMs = 11000;  // how long the export waits for the main view to show a photo

 private:
  void WaitForView(int photoIndex);
  // Runs `work` on a thread of its own; `meanwhile` (may be empty) runs on the window's thread
  // as soon as the work has started.
  void RunOffThread(const std::function<void()>& work, int photoIndex,
                    const std::function<void()>& meanwhile = {});
  // The photo the view shows, as the export would read it, when the view shows `source` fully
  // loaded from a JPEG file: copied so that the view can go on to the next photo, or with
  // `viewMovesOn` (the next photo is opened at once, which frees it) taken from the chain.
  bool ViewsDecodedPhoto(const std::string& source, DecodedPhoto& decoded, bool viewMovesOn) const;

  MainWindow& window_;
  TFormFolderAndFormatSelection& dialog_;
  bool exportCancelled_ = false;
  bool running_ = false;
};

}  // namespace vantrel::app
