#pragma once
// The throttled refresh rule behind the preview and RAW-reload schedulers.
//
// A request starts a one-shot timer unless work is running or a tick is already scheduled; then
// it only leaves a pending flag. The tick does the work, measures it, and sets the next delay to
// four thirds of what the work took (elapsed + elapsed div 3), clamped to [minMs, maxMs]. A pending
// request turns into a new schedule when the work ends. So a burst of requests (a slider being
// dragged) yields one piece of work at a time, the last request is always served, and slow work
// is asked for less often.
//
// The timer and the clock are handed in, so the rule runs on a QTimer in the window and on a fake
// clock in tests.
#include <cstdint>
#include <functional>

namespace vantrel {

class ThrottledScheduler {
 public:
  class Timer {
   public:
    virtual ~Timer() = default;
    virtual void Start(int intervalMs) = 0;  // one shot; restarts when running
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
  };
  using Clock = std::function<int64_t()>;  // milliseconds, monotonic
  using Work = std::function<void()>;

  ThrottledScheduler(int minIntervalMs, int maxIntervalMs, Timer& timer, Clock clock, Work work);

  // Asks for the work. `immediate` schedules it after 1 ms instead of the current interval.
  void Request(bool immediate);
  // The timer's tick. An exception of the work propagates after the interval has been updated
  // and the in-progress flag cleared; the pending request is then not re-issued.
  void Tick();
  // Stops the timer and drops a pending request (a new photo was opened).
  void Cancel();

  int Interval() const { return interval_; }
  bool InProgress() const { return inProgress_; }
  bool Pending() const { return pending_; }
  int MinInterval() const { return min_; }
  int MaxInterval() const { return max_; }

  // interval := elapsed + elapsed div 3, clamped to [minMs, maxMs].
  static int NextInterval(int64_t elapsedMs, int minMs, int maxMs);

 private:
  int min_;
  int max_;
  Timer& timer_;
  Clock clock_;
  Work work_;
  int interval_;
  bool inProgress_ = false;
  bool pending_ = false;
};

}  // namespace vantrel
