#pragma once
// One export of the marked photos, run through the core's export pipeline on a worker thread of
// its own. It tells the window what happens by signals, delivered on the window's thread, and
// waits - on its own thread, never on the window's - where the window has a part in a photo:
//
//   photoStarted(i)   the window brings photo i into its view and calls Continue() when the
//                     view shows it; a cancel that came in meanwhile ends the export before it
//   photoWanted(i)    the writer of photo i is about to read it: the window leaves the pixels
//                     its view decoded in the photo cache (or not) and calls Continue()
//   question(name)    a file of the target's name exists: the window asks and calls Answer()
//   photoDone(...)    photo i written, skipped or failed
//   finished(...)     the end, cancelled or not
//
// Cancel() may be called from any thread; destroying the job cancels it and waits for its
// worker, which stops waiting for the window at once.
#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/export/export_list.h"
#include "core/export/export_photo.h"

namespace vantrel::app {

class ExportJob : public QObject {
  Q_OBJECT
 public:
  ExportJob(ExportRequest request, PhotoExportSettings settings, QObject* parent = nullptr);
  ~ExportJob() override;

  // The photo `source` as decoded elsewhere (the photo cache), asked on the worker after
  // photoWanted was answered; may be empty.
  std::function<bool(const std::string& source, DecodedPhoto& decoded)> takeDecoded;

  void Start();
  void Cancel();
  bool CancelRequested() const;
  bool Running() const { return worker_.joinable() && !ended_; }
  // The window's part in the step the worker waits for is done.
  void Continue();
  // The answer to question().
  void Answer(OverwriteAnswer answer);

 signals:
  void photoStarted(int index, int done, int total);
  void photoWanted(int index);
  void question(const QString& fileName);
  void photoDone(const vantrel::PhotoOutcome& outcome, int done, int total);
  void finished(const vantrel::ExportSummary& summary, const QString& error);

 private:
  void Run();
  // Hands `emitter` to the window's thread (dropped when the job is gone by then).
  void Post(std::function<void()> emitter);

  ExportRequest request_;
  PhotoExportSettings settings_;
  std::thread worker_;
  bool ended_ = false;  // the window's thread saw finished

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t posted_ = 0, continued_ = 0;  // steps the worker waited for, steps the window ended
  std::optional<OverwriteAnswer> answer_;
  bool cancelled_ = false;  // the user's cancel: no new photo is started
  bool stopping_ = false;   // the job is destroyed: nothing waits for the window any more
};

}  // namespace vantrel::app
