#pragma once
// Camera RAW development off the window's thread.
//
// A RAW photo opens at once on the camera's embedded preview; its development with the photo's
// own options then runs on a worker thread and replaces the preview when it is ready, carrying the
// effects chain over through its stream form (the edits made meanwhile included). Only then is the
// photo "loaded and updated" (the export waits for that). A RAW option change develops again the
// same way. At most one development runs at a time: a new request cancels the one in flight
// (LibRaw checks the flag between its stages) and is started when that one has stopped, so the
// last request always wins and the window never waits for LibRaw.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"

namespace vantrel::app {

class RawDevelopment : public QObject {
  Q_OBJECT
 public:
  struct Result {
    QString path;
    TIEBitmap bitmap;
    TIOParams params;
    RawLoadOutcome outcome;
    QString error;  // empty on success
  };
  // `deliver` runs on the window's thread with each development that was not superseded.
  explicit RawDevelopment(std::function<void(Result&)> deliver, QObject* parent = nullptr);
  ~RawDevelopment() override;  // cancels and waits for the worker

  // Develops `path` with a copy of `params`; cancels and supersedes what is in flight or waiting,
  // except a development in flight of the same path with the same RAW options
  // (SameRawDevelopment) from the same `file`: that one goes on and is the answer (what waits is
  // dropped). `file`, when given, is the photo as the window read it (its keys came from these
  // bytes): the development reads it instead of opening the path again.
  void Develop(const QString& path, const TIOParams& params,
               std::shared_ptr<const MappedFile> file = nullptr);
  // Drops what is in flight or waiting (another photo, or none, is shown now).
  void Cancel();
  // The same, but a development of `path` goes on: the photo whose development was started
  // ahead, on its preview, is the one being opened.
  void CancelOtherThan(const QString& path);
  // A development that will be delivered runs or waits: the shown picture is not the final one.
  // (A cancelled one may still be stopping; it is not counted.)
  bool Busy() const;
  // Developments started since creation (tests count them).
  int StartedCount() const { return started_; }

 signals:
  void idle();  // nothing runs or waits any more

 private:
  struct Job;
  void Start(std::shared_ptr<Job> job);
  void Finished(std::shared_ptr<Job> job);

  std::function<void(Result&)> deliver_;
  std::shared_ptr<Job> running_;
  std::shared_ptr<Job> pending_;
  int started_ = 0;
};

}  // namespace vantrel::app
