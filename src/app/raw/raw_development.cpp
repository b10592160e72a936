#include "app/raw/raw_development.h"

#include <QMetaObject>
#include <thread>

#include "core/util/error.h"

namespace vantrel::app {

struct RawDevelopment::Job {
  Result result;
  std::atomic<bool> cancel{false};
  std::thread thread;
};

RawDevelopment::RawDevelopment(std::function<void(Result&)> deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)) {}

RawDevelopment::~RawDevelopment() {
  pending_.reset();
  if (running_) {
    running_->cancel = true;
    if (running_->thread.joinable()) running_->thread.join();
  }
}

bool RawDevelopment::Busy() const { return (running_ && !running_->cancel.load()) || pending_ != nullptr; }

void RawDevelopment::Develop(const QString& path, const TIOParams& params) {
  auto job = std::make_shared<Job>();
  job->result.path = path;
  job->result.params = params;
  if (running_) {
    // The newest request waits for the one in flight to notice its cancel flag.
    running_->cancel = true;
    pending_ = std::move(job);
    return;
  }
  Start(std::move(job));
}

void RawDevelopment::Cancel() {
  const bool wasBusy = Busy();
  pending_.reset();
  if (running_) running_->cancel = true;
  if (wasBusy && !running_) emit idle();
}

void RawDevelopment::Start(std::shared_ptr<Job> job) {
  running_ = job;
  ++started_;
  Job* j = job.get();
  j->thread = std::thread([this, j] {
    Result& r = j->result;
    try {
      r.outcome = LoadFromFileRAW(r.path.toStdString(), r.bitmap, r.params, RawLoadOptions{&j->cancel, false});
    } catch (const std::exception& e) {
      r.error = QString::fromUtf8(e.what());
    }
    // Back on the window's thread; dropped if the window is gone (the destructor joins).
    QMetaObject::invokeMethod(this, [this] { Finished(running_); }, Qt::QueuedConnection);
  });
}

void RawDevelopment::Finished(std::shared_ptr<Job> job) {
  if (!job) return;
  if (job->thread.joinable()) job->thread.join();
  running_.reset();
  const bool superseded = job->cancel.load();
  if (pending_) {
    Start(std::move(pending_));
    pending_.reset();
  }
  if (!superseded && deliver_) deliver_(job->result);
  if (!Busy()) emit idle();
}

}  // namespace vantrel::app
