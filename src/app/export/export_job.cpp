#include "app/export/export_job.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace vantrel::app {

ExportJob::ExportJob(ExportRequest request, PhotoExportSettings settings, QObject* parent)
    : QObject(parent), request_(std::move(request)), settings_(std::move(settings)) {}

ExportJob::~ExportJob() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ExportJob::Start() {
  if (worker_.joinable()) return;
  worker_ = std::thread([this] { Run(); });
}

void ExportJob::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_all();
}

bool ExportJob::CancelRequested() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void ExportJob::Continue() {
  {
    std::lock_guard lock(mutex_);
    continued_ = posted_;
  }
  wake_.notify_all();
}

void ExportJob::Answer(OverwriteAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    answer_ = answer;
  }
  wake_.notify_all();
}

void ExportJob::Post(std::function<void()> emitter) {
  QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

void ExportJob::Run() {
  // One step at a time: the worker counts the step, posts its signal, and waits until the window
  // continued past it (or the job is being destroyed).
  const auto step = [this](std::function<void()> emitter) {
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    const uint64_t ticket = ++posted_;
    lock.unlock();
    Post(std::move(emitter));
    lock.lock();
    wake_.wait(lock, [&] { return continued_ >= ticket || stopping_; });
  };

  ExportCallbacks callbacks;
  callbacks.onPhotoStart = [&](int index, int done, int total) {
    step([this, index, done, total] { emit photoStarted(index, done, total); });
  };
  callbacks.cancelRequested = [this] { return CancelRequested(); };
  callbacks.askOverwrite = [this](const std::string& name) {
    std::unique_lock lock(mutex_);
    answer_.reset();
    if (stopping_) return OverwriteAnswer::No;
    lock.unlock();
    const QString fileName = QString::fromStdString(name);
    Post([this, fileName] { emit question(fileName); });
    lock.lock();
    // Closing the window while the question waits counts as No.
    wake_.wait(lock, [&] { return answer_.has_value() || stopping_; });
    return answer_.value_or(OverwriteAnswer::No);
  };
  callbacks.onPhotoDone = [this](const PhotoOutcome& outcome, int done, int total) {
    Post([this, outcome, done, total] { emit photoDone(outcome, done, total); });
  };
  int index = -1;
  const auto onStart = callbacks.onPhotoStart;
  callbacks.onPhotoStart = [&](int i, int done, int total) {
    index = i;
    onStart(i, done, total);
  };

  ExportSummary summary;
  QString error;
  try {
    // The writer claims its name as the command line's does: a name another program takes
    // while the photo is written is never replaced without the user's yes.
    summary = RunExport(request_, callbacks, PhotoWriter([&](const PhotoJob& job) {
                          const int wanted = index;
                          step([this, wanted] { emit photoWanted(wanted); });
                          DecodedPhoto decoded;
                          const bool have = takeDecoded && takeDecoded(job.source, decoded);
                          return ExportPhoto(job, settings_, have ? &decoded : nullptr);
                        }));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  Post([this, summary, error] {
    ended_ = true;
    if (worker_.joinable()) worker_.join();
    emit finished(summary, error);
  });
}

}  // namespace vantrel::app
