/*
 * Runs the throttled refresh through an injected timer and clock: Request arms the timer or marks
 * a pending request, Tick runs the work and derives the next delay from its duration, and Cancel
 * drops what is waiting.
 */
#include "core/shell/throttled_scheduler.h"

#include <algorithm>
#include <utility>

namespace vantrel {

ThrottledScheduler::ThrottledScheduler(int minIntervalMs, int maxIntervalMs, Timer& timer,
                                       Clock clock, Work work)
    : min_(minIntervalMs),
      max_(maxIntervalMs),
      timer_(timer),
      clock_(std::move(clock)),
      work_(std::move(work)),
      interval_(minIntervalMs) {}

int ThrottledScheduler::NextInterval(int64_t elapsedMs, int minMs, int maxMs) {
  if (elapsedMs < 0) elapsedMs = 0;
  // Example: work of 90 ms gives 120 ms; a negative elapsed counts as 0 and is clamped up to the
  // minimum.
  const int64_t next = elapsedMs + elapsedMs / 3;
  return static_cast<int>(std::clamp<int64_t>(next, minMs, maxMs));
}

void ThrottledScheduler::Request(bool immediate) {
  if (!inProgress_ && !timer_.Running()) {
    timer_.Start(immediate ? 1 : std::max(1, interval_));
  } else {
    pending_ = true;
  }
}

void ThrottledScheduler::Tick() {
  // Stopped first so Running() is false when the pending request is re-issued at the end, which
  // then starts the timer again.
  timer_.Stop();
  if (inProgress_) {
    pending_ = true;
    return;
  }
  inProgress_ = true;
  const int64_t before = clock_();
  try {
    work_();
  } catch (...) {
    interval_ = NextInterval(clock_() - before, min_, max_);
    inProgress_ = false;
    throw;
  }
  interval_ = NextInterval(clock_() - before, min_, max_);
  inProgress_ = false;
  if (pending_) {
    pending_ = false;
    Request(false);
  }
}

void ThrottledScheduler::Cancel() {
  timer_.Stop();
  pending_ = false;
}

}  // namespace vantrel
