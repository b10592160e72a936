/*
 * Runs index ranges in parallel on a process-wide pool of threads that grows on demand and is
 * never destroyed. ParallelParts picks the part count from the request, the processor count, the
 * cap set by SetMaxParallelism and the minimum work per part. ParallelFor hands parts 1..n-1 to
 * Pool::Submit and runs part 0 on the calling thread. It then blocks on a local condition variable
 * until a shared counter of outstanding parts reaches zero. Each job catches its own exceptions,
 * and they are re-thrown in the caller only after every part has finished, because the jobs
 * reference the caller's stack.
 */
#include "core/util/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/util/cpu.h"

namespace vantrel {
namespace {

// 0 means no cap. Every ParallelParts call reads it and SetMaxParallelism writes it; it is atomic
// because both may run on any thread.
std::atomic<int> gMaxParallelism{0};

// Threads are started on demand and live for the whole process.
class Pool {
 public:
  static Pool& Instance() {
    static Pool* pool = new Pool();  // never destroyed: workers may still sleep at exit
    return *pool;
  }

  void Submit(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      // A new thread only when none is idle; nested calls (a part that itself splits) then
      // still find a worker instead of waiting on each other.
      if (idle_ == 0 && threads_.size() < 64) {
        // The thread is detached right away, so threads_ only counts started workers toward the 64
        // limit and never needs joining.
        threads_.emplace_back([this] { Run(); });
        threads_.back().detach();
      }
    }
    // Notified after the lock is released, so the woken worker does not block on the mutex again
    // at once.
    cv_.notify_one();
  }

 private:
  // Each worker counts itself idle while it waits, takes the oldest job, and runs it with the lock
  // released so other workers and Submit can proceed meanwhile.
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [this] { return !jobs_.empty(); });
      --idle_;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  // Workers waiting for a job, guarded by mutex_; Submit starts a thread only while this is 0.
  int idle_ = 0;
};

}  // namespace

void SetMaxParallelism(int parts) { gMaxParallelism.store(parts < 0 ? 0 : parts); }

// Example: count 10, parts 8, minPerPart 4, no cap gives min(8, max(1, 10/4 = 2)) = 2 parts; the
// final clamp also keeps parts at or below count.
int ParallelParts(int count, int parts, int minPerPart) {
  if (count <= 0) return 0;
  if (parts <= 0) parts = LogicalProcessorCount();
  const int cap = gMaxParallelism.load();
  if (cap > 0) parts = std::min(parts, cap);
  if (minPerPart > 1) parts = std::min(parts, std::max(1, count / minPerPart));
  return std::clamp(parts, 1, count);
}

void ParallelFor(int count, int parts, int minPerPart,
                 const std::function<void(int, int, int)>& body) {
  const int n = ParallelParts(count, parts, minPerPart);
  if (n == 0) return;
  if (n == 1) {
    body(0, count, 0);
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  int remaining = n - 1;
  std::exception_ptr failure;
  // per is the floor share and the last submitted part takes the remainder: count 10, n 3 gives
  // [0,3), [3,6), [6,10).
  const int per = count / n;
  for (int p = 1; p < n; ++p) {
    const int begin = p * per;
    const int end = p == n - 1 ? count : begin + per;
    // Captures mutex, remaining, failure and body by reference, which holds only because this
    // function waits below until remaining is 0.
    Pool::Instance().Submit([&, begin, end, p] {
      std::exception_ptr error;
      try {
        body(begin, end, p);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      if (error && !failure) failure = error;
      if (--remaining == 0) done.notify_one();
    });
  }
  // Part 0 runs even if a submitted part has already failed; its own exception takes precedence
  // over a worker's.
  std::exception_ptr own;
  try {
    body(0, per, 0);
  } catch (...) {
    own = std::current_exception();
  }
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return remaining == 0; });
  if (own) std::rethrow_exception(own);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
