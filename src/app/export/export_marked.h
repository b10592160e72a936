#pragma once
// File > Export Marked Photos... (Ctrl+Alt+E): the photos marked in the strip written into one
// folder in one format, each with its stored edits at full resolution. The user's choice comes
// from the folder-and-format dialog as a value (ExportChoice); an ExportJob runs the core's
// export on a worker and this class plays the window's part, on the window's thread, as the
// job's signals come: the main view shows each photo while it is processed (the next one opens
// while the current one is written), the pixels the view decoded are left in the photo cache
// for the writer instead of being read again, the status line shows the progress and offers
// "Cancel", and the collision question is asked. The window never waits for the worker.
#include <QObject>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/export/export_choice.h"
#include "core/export/export_list.h"
#include "core/export/export_photo.h"

namespace vantrel::app {

class EditSession;
class ExportJob;
class ImageView;
class PhotoPrefetch;
class StatusLine;
class TFormFolderAndFormatSelection;
class ThumbnailModel;
class ThumbnailStrip;

// What an export needs of the window, handed in by whoever composes the two (main.cpp): the
// export knows no window.
struct ExportWindowParts {
  QWidget* window = nullptr;  // the parent of the questions and messages
  ThumbnailModel* thumbs = nullptr;
  ThumbnailStrip* strip = nullptr;
  ImageView* view = nullptr;
  EditSession* session = nullptr;
  StatusLine* status = nullptr;
  PhotoPrefetch* cache = nullptr;  // the decoded photos: read ahead, shown, handed over
  QString appData;                 // where "formatparams.dt" is kept
  QString editStore;               // the edit store folder
  // The rows read ahead after a row (nullptr: the next one, as when browsing).
  std::function<void(std::function<std::vector<int>(int row)>)> setReadAheadOrder;
  std::function<QString()> recentFolder;
  // The folder and extension of a confirmed export remembered, the settings saved.
  std::function<void(const QString& folder, const QString& extension)> remember;
};

class ExportMarkedPhotos : public QObject {
  Q_OBJECT
 public:
  ExportMarkedPhotos(ExportWindowParts parts, TFormFolderAndFormatSelection& dialog, QObject* parent = nullptr);
  ~ExportMarkedPhotos() override;

  // Asks for the choice and starts the export (ActionExportAllToFolderExecute); finished()
  // follows when it ended, also when nothing was exported.
  void ActionExportAllToFolderExecute();
  // The status line's cancel button: no photo is started after the ones being written.
  void Cancel();
  bool Running() const { return job_ != nullptr; }

  // What the export asks and tells the user; tests and the benchmark replace them.
  // The folder, format and size; nullopt when the user cancelled. Default: the dialog.
  std::function<std::optional<ExportChoice>(const ExportDialogStart& start)> chooseExport;
  std::function<void(const QString& text)> warning;
  std::function<void(const QString& text)> information;
  std::function<OverwriteAnswer(const QString& fileName)> askOverwrite;
  // `count` marked photos come from cameras whose RAW data this build cannot develop: true when
  // their embedded JPEG is to be written (asked once, before the first photo); else they fail.
  std::function<bool(int count)> askCameraJpeg;
  // Called when photo `photoIndex` is shown and when its writing starts; tests use it to press
  // the cancel button at a chosen moment. May be empty.
  std::function<void(int photoIndex)> whileWaiting;
  int waitLimitMs = 11000;  // how long the export waits for the main view to show a photo

 signals:
  void finished();

 private:
  struct Run;
  void OnPhotoStarted(int index, int done, int total);
  void OnPhotoWanted(int index);
  void OnQuestion(const QString& fileName);
  void OnPhotoDone(const PhotoOutcome& outcome, int done, int total);
  void OnFinished(const ExportSummary& summary, const QString& error);
  // The view shows the photo waited for (or never will, or the wait is over): the job goes on.
  void CheckView();
  void ShowNext(int index);
  // The photo the view shows, as the export would read it, when the view shows `source` fully
  // loaded from a JPEG file: copied so that the view can go on to the next photo, or with
  // `viewMovesOn` (the next photo is opened at once, which frees it) taken from the chain.
  bool ViewsDecodedPhoto(const std::string& source, DecodedPhoto& decoded, bool viewMovesOn) const;

  ExportWindowParts window_;
  TFormFolderAndFormatSelection& dialog_;
  std::unique_ptr<ExportJob> job_;
  std::unique_ptr<Run> run_;
  QTimer viewWait_;
};

}  // namespace vantrel::app
