/*
 * Runs one RAW development at a time on a thread of its own, with at most one more request waiting
 * in pending_. The worker posts Finished back to the object's thread with a queued call. Finished
 * joins the worker, starts the waiting job and delivers the result unless it was cancelled. Busy
 * and the idle signal report whether a result that will be delivered is still to come.
 */
#include "app/raw/raw_development.h"

#include <QMetaObject>
#include <thread>

#include "core/util/error.h"

namespace vantrel::app {

struct RawDevelopment::Job {
  Result result;
  std::shared_ptr<const MappedFile> file;
  TIOParams requested;  // what was asked for (result.params belongs to the worker while it runs)
  RawCancel cancel;
  std::thread thread;
};

RawDevelopment::RawDevelopment(std::function<void(Result&)> deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)) {}

RawDevelopment::~RawDevelopment() {
  // The pending job goes first, so nothing can start after the join.
  pending_.reset();
  if (running_) {
    running_->cancel.Cancel();
    // Blocks until LibRaw notices the cancel flag and the worker returns.
    if (running_->thread.joinable()) running_->thread.join();
  }
}

bool RawDevelopment::Busy() const {
  // A cancelled job that is still stopping does not count, so Busy can be false while a worker
  // thread is alive.
  return (running_ && !running_->cancel.Cancelled()) || pending_ != nullptr;
}

void RawDevelopment::Develop(const QString& path, const TIOParams& params,
                             std::shared_ptr<const MappedFile> file) {
  // Same path, same file object and same RAW options: the running job already answers this
  // request.
  if (running_ && !running_->cancel.Cancelled() && running_->result.path == path &&
      running_->file == file && SameRawDevelopment(running_->requested, params)) {
    pending_.reset();
    return;
  }
  auto job = std::make_shared<Job>();
  job->result.path = path;
  job->file = std::move(file);
  job->result.params = params;
  job->requested = params;
  if (running_) {
    // The newest request waits for the one in flight to notice its cancel flag.
    running_->cancel.Cancel();
    pending_ = std::move(job);
    return;
  }
  Start(std::move(job));
}

void RawDevelopment::Cancel() {
  const bool wasBusy = Busy();
  pending_.reset();
  if (running_) running_->cancel.Cancel();
  // idle is sent here only when nothing runs; with a cancelled job still stopping, Finished sends
  // it later.
  if (wasBusy && !running_) emit idle();
}

void RawDevelopment::CancelOtherThan(const QString& path) {
  const bool wasBusy = Busy();
  if (pending_ && pending_->result.path != path) pending_.reset();
  if (running_ && running_->result.path != path) running_->cancel.Cancel();
  if (wasBusy && !running_ && !pending_) emit idle();
}

void RawDevelopment::Start(std::shared_ptr<Job> job) {
  running_ = job;
  ++started_;
  Job* j = job.get();
  // The lambda holds a raw pointer; running_ keeps the job alive until Finished takes it.
  j->thread = std::thread([this, j] {
    Result& r = j->result;
    try {
      const RawLoadOptions options{&j->cancel, false};
      r.outcome = j->file ? LoadFromFileRAW(*j->file, r.bitmap, r.params, options)
                          : LoadFromFileRAW(r.path.toStdString(), r.bitmap, r.params, options);
    } catch (const std::exception& e) {
      r.error = QString::fromUtf8(e.what());
    }
    // Back on the window's thread; dropped if the window is gone (the destructor joins).
    QMetaObject::invokeMethod(this, [this] { Finished(running_); }, Qt::QueuedConnection);
  });
}

void RawDevelopment::Finished(std::shared_ptr<Job> job) {
  if (!job) return;
  // The worker has already posted its result, so the join only waits for the thread to end.
  if (job->thread.joinable()) job->thread.join();
  running_.reset();
  const bool superseded = job->cancel.Cancelled();
  if (pending_) {
    // The next job starts before deliver_ runs, so the worker decodes while the result is applied.
    Start(std::move(pending_));
    pending_.reset();
  }
  // A cancelled result is dropped, as when Develop superseded it.
  if (!superseded && deliver_) deliver_(job->result);
  // Checked after the waiting job has started, so idle is not sent between two developments.
  if (!Busy()) emit idle();
}

}  // namespace vantrel::app
