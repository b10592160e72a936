/*
 * Exports a list of photos: it names each target, decides whether the target may be written, and
 * hands the writing to a PhotoWriter, either on the calling thread or on a Workers pool. RunExport
 * walks the list in order on the calling thread, so every question, name claim and callback
 * happens there. Workers only calls the writer and queues results. Outcomes are marked ready by
 * index, and report() releases them strictly in list order, so counts and progress match a
 * one-at-a-time run. Helpers compute target sizes, extensions, paths, shards and the summary line.
 */
#include "core/export/export_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>

#include "core/util/error.h"
#include "core/util/path.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace {

using FileId = std::pair<unsigned long long, unsigned long long>;  // device, inode

// Identity by device and inode, so two spellings of one file, or a link to it, compare equal.
// Returns nullopt for an empty path or when stat fails, such as for a target not yet created.
std::optional<FileId> FileIdOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
}

// Anything at that name counts as existing (also a folder or a dangling link): the export never
// writes over what it has not been allowed to.
bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Runs photos on `jobs` threads of its own. Finished photos are collected for the caller, who
// hands them out in list order.
class Workers {
 public:
  // index is the photo's position in the list; failed says whether error or written holds the
  // result.
  struct Result {
    int index;
    PhotoWritten written;
    std::string error;
    bool failed;
  };

  // Threads start at once and block in Run until a task is queued. writePhoto_ is kept by
  // reference, so the writer must outlive the Workers.
  Workers(int jobs, const PhotoWriter& writePhoto) : writePhoto_(writePhoto) {
    for (int i = 0; i < jobs; ++i) threads_.emplace_back([this] { Run(); });
  }

  // stopping_ is set under the lock before notifying, so no thread misses the wakeup. Threads
  // still finish any queued tasks, since Run returns only on an empty queue.
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // The target is recorded with the count under one lock, so TargetInFlight sees it as soon as the
  // task is queued, not only once a thread takes it.
  void Submit(int index, const PhotoJob& job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({index, job});
      inFlightTargets_.insert(job.target);
      ++inFlight_;
    }
    work_.notify_one();
  }

  int InFlight() {
    std::lock_guard lock(mutex_);
    return inFlight_;
  }

  bool TargetInFlight(const std::string& target) {
    std::lock_guard lock(mutex_);
    return inFlightTargets_.count(target) != 0;
  }

  // Waits for at least one photo to finish and returns every finished one.
  std::vector<Result> WaitForResults() {
    std::unique_lock lock(mutex_);
    // Also wakes when nothing is in flight, so collecting with no work pending returns an empty
    // list instead of blocking.
    finished_.wait(lock, [this] { return !results_.empty() || inFlight_ == 0; });
    std::vector<Result> out(results_.begin(), results_.end());
    results_.clear();
    return out;
  }

 private:
  struct Task {
    int index;
    PhotoJob job;
  };

  void Run() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      Result result{task.index, {}, {}, false};
      // The writer runs outside the lock so photos are written in parallel. Every exception is
      // turned into a failed result, so none leaves the thread, where it would end the program
      // through std::terminate.
      try {
        result.written = writePhoto_(task.job);
      } catch (const std::exception& e) {
        result.failed = true;
        result.error = FailureMessage(e);
      } catch (...) {
        result.failed = true;
        result.error = "Unknown error";
      }
      {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
        // erase(find()) removes one entry per task from the multiset. Submit inserted this task's
        // target, so find does not return end.
        inFlightTargets_.erase(inFlightTargets_.find(task.job.target));
        --inFlight_;
      }
      finished_.notify_all();
    }
  }

  const PhotoWriter& writePhoto_;
  std::mutex mutex_;
  std::condition_variable work_, finished_;
  std::deque<Task> queue_;
  std::vector<Result> results_;
  std::multiset<std::string> inFlightTargets_;
  int inFlight_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

std::pair<int, int> ExportTargetSize(const ExportSize& size, int width, int height) {
  switch (size.mode) {
    case ExportSizeMode::NoChange:
      return {width, height};
    case ExportSizeMode::Pixels:
      if (size.width <= 0 && size.height <= 0) return {width, height};
      if (size.width <= 0)
        return {std::max(1, Round(static_cast<double>(width) * size.height / height)), size.height};
      if (size.height <= 0)
        return {size.width, std::max(1, Round(static_cast<double>(height) * size.width / width))};
      return {size.width, size.height};
    case ExportSizeMode::Fit: {
      // A photo side of 0 would divide by zero below, so the photo keeps its size.
      if ((size.width <= 0 && size.height <= 0) || width <= 0 || height <= 0) return {width, height};
      // A side of 0 leaves that side free: the box is as wide, or as high, as the photo needs.
      if (size.height <= 0) {
        if (!size.enlarge && width <= size.width) return {width, height};
        return {size.width, std::max(1, Round(static_cast<double>(height) * size.width / width))};
      }
      if (size.width <= 0) {
        if (!size.enlarge && height <= size.height) return {width, height};
        return {std::max(1, Round(static_cast<double>(width) * size.height / height)), size.height};
      }
      // Without enlarge, a photo already inside the box keeps its size; 800 x 600 in a 1000 x 1000
      // box stays 800 x 600.
      if (!size.enlarge && width <= size.width && height <= size.height) return {width, height};
      // Width binds when W / width <= H / height, compared without division.
      if (static_cast<int64_t>(size.width) * height <= static_cast<int64_t>(size.height) * width)
        return {size.width, std::max(1, Round(static_cast<double>(height) * size.width / width))};
      // Example: photo 4000 x 3000 in a 1000 x 1000 box passes the width test (1000 * 3000 <= 1000
      // * 4000) and gives 1000 x 750. Photo 3000 x 4000 fails it and gives Round(3000 * 1000 /
      // 4000) = 750 x 1000.
      return {std::max(1, Round(static_cast<double>(width) * size.height / height)), size.height};
    }
    case ExportSizeMode::Percent:
      // width x percent is a whole number, so its hundredth is exact to the half.
      return {std::max(1, Round(static_cast<double>(width) * size.width / 100.0)),
              std::max(1, Round(static_cast<double>(height) * size.height / 100.0))};
  }
  // Reached only for a mode value outside the named ones.
  return {width, height};
}

std::string NormalizeExportExtension(const std::string& extension) {
  if (extension.empty()) return {};
  std::string out = AsciiLower(extension);
  // out is not empty here, so front() is valid.
  if (out.front() != '.') out.insert(out.begin(), '.');
  return out;
}

std::string ExportTargetPath(const std::string& folder, const std::string& source,
                             const std::string& extension) {
  if (source.empty()) return {};
  return JoinPath(folder, BaseNameOf(source) + extension);
}

std::string ExportTargetPathOfStem(const std::string& folder, const std::string& stem, const std::string& extension) {
  return JoinRelativePath(folder, stem + extension);
}

// count <= 1 puts every path in shard 0, which also avoids a modulo by zero. Only the file name is
// hashed, so one name in different folders always lands in the same shard. The constants are
// FNV-1a's 64-bit offset basis and prime, with XOR before multiply.
int ExportShardOf(const std::string& path, int count) {
  if (count <= 1) return 0;
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : FileNameOf(path)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<int>(hash % static_cast<uint64_t>(count));
}

std::string KeepBothTargetPath(std::string target,
                               const std::function<bool(const std::string&)>& exists) {
  const std::string extension = ExtensionOf(target);
  while (exists(target)) {
    // Cuts exactly the extension's length and adds " New" before it. A target without an extension
    // just gains " New" each round.
    target.resize(target.size() - extension.size());
    target += " New" + extension;
  }
  return target;
}

std::string ExportSummaryText(const ExportSummary& summary) {
  std::string text = std::to_string(summary.written) + " written";
  // Example: 3 written, 1 of them damaged, reads "3 written (1 damaged), 0 skipped, 0 failed".
  if (summary.damaged > 0) text += " (" + std::to_string(summary.damaged) + " damaged)";
  return text + ", " + std::to_string(summary.skipped) + " skipped, " +
         std::to_string(summary.failed) + " failed";
}

std::string FailureMessage(const std::exception& e) {
  // The pointer form of dynamic_cast yields null for any other exception type instead of throwing.
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return "There is not enough memory to process this image.";
  return e.what();
}

ExportSummary RunExport(const ExportRequest& request, const ExportCallbacks& callbacks,
                        const PhotoExporter& exportPhoto) {
  // The simple exporter becomes a writer that ignores job.claim and always reports job.target as
  // written, with no warning.
  return RunExport(request, callbacks, PhotoWriter([&](const PhotoJob& job) {
                     exportPhoto(job.source, job.target);
                     return PhotoWritten{job.target, {}};
                   }));
}

ExportSummary RunExport(const ExportRequest& request, const ExportCallbacks& callbacks,
                        const PhotoWriter& writePhoto) {
  const int total = static_cast<int>(request.sources.size());
  ExportSummary summary;
  summary.total = total;
  summary.outcomes.resize(request.sources.size());
  // ready[i] is set once outcome i is final; report() stops at the first photo not yet ready.
  std::vector<bool> ready(request.sources.size(), false);

  // Every photo of the list by file identity, so that no target ever replaces one of them
  // (the photo itself, or a photo still to be read), whatever its path looks like.
  std::map<FileId, int> sourceIds;
  // Sources that cannot be stat'ed are left out. When two entries are one file, emplace keeps the
  // first index.
  for (int i = 0; i < total; ++i)
    if (auto id = FileIdOf(request.sources[i])) sourceIds.emplace(*id, i);

  // Targets given to earlier photos of this export count as existing even before (or when)
  // their writing finishes: the names then do not depend on timing, so any number of jobs
  // gives the same files as one.
  std::set<std::string> claimed;
  // Also counts names handed to a writer but not yet on disk, so keep-both names and overwrite
  // checks treat them as taken.
  const auto exists = [&](const std::string& path) {
    return claimed.count(path) != 0 || PathExists(path);
  };

  int reported = 0;
  // Only the ready prefix is reported. If photo 2 finishes before photo 1, it waits, then both are
  // reported in order. NoTarget photos raise done but none of the counts.
  const auto report = [&] {
    while (reported < total && ready[reported]) {
      const PhotoOutcome& o = summary.outcomes[reported];
      ++summary.done;
      switch (o.status) {
        case PhotoStatus::Written:
          ++summary.written;
          if (!o.warning.empty()) ++summary.damaged;
          break;
        case PhotoStatus::SkippedExisting:
        case PhotoStatus::SkippedIsSource: ++summary.skipped; break;
        case PhotoStatus::Failed: ++summary.failed; break;
        case PhotoStatus::NoTarget: break;
      }
      ++reported;
      if (callbacks.onPhotoDone) callbacks.onPhotoDone(o, summary.done, total);
    }
  };
  const auto finish = [&](int index, PhotoStatus status, std::string message) {
    summary.outcomes[index].status = status;
    summary.outcomes[index].message = std::move(message);
    ready[index] = true;
  };

  const int jobs = std::max(1, request.jobs);
  std::optional<Workers> workers;
  // A pool only with more than one job and more than one photo. Threads are capped at total, while
  // the in-flight limit below uses jobs.
  if (jobs > 1 && total > 1) workers.emplace(std::min(jobs, total), writePhoto);
  // A writer that found its name taken (by another program, after the check) skipped the photo.
  const auto finishWritten = [&](int index, const PhotoWritten& written) {
    PhotoOutcome& o = summary.outcomes[index];
    // An empty target means the writer found the name taken and skipped the photo, as PhotoWritten
    // defines.
    if (written.target.empty()) {
      finish(index, PhotoStatus::SkippedExisting, Quoted(o.target) + " already exists");
      return;
    }
    o.target = written.target;
    o.warning = written.warning;
    finish(index, PhotoStatus::Written, {});
  };
  const auto collect = [&] {
    // Results arrive in finishing order; report() then releases them in list order.
    for (const auto& r : workers->WaitForResults()) {
      if (r.failed) finish(r.index, PhotoStatus::Failed, r.error);
      else finishWritten(r.index, r.written);
    }
    report();
  };

  bool yesToAll = false, noToAll = false;
  for (int i = 0; i < total; ++i) {
    // onPhotoStart comes before the cancel check, so a cancelled export still announces the photo
    // it stops at.
    if (callbacks.onPhotoStart) callbacks.onPhotoStart(i, summary.done, total);
    if (callbacks.cancelRequested && callbacks.cancelRequested()) {
      summary.cancelled = true;
      break;
    }
    PhotoOutcome& outcome = summary.outcomes[i];
    outcome.index = i;
    outcome.source = request.sources[i];
    try {
      outcome.target = request.targetStems.empty()
                           ? ExportTargetPath(request.folder, outcome.source, request.extension)
                           : ExportTargetPathOfStem(request.folder, request.targetStems[i], request.extension);
    } catch (const std::exception& e) {
      // A path that cannot be formed fails only this photo.
      finish(i, PhotoStatus::Failed, e.what());
      report();
      continue;
    }
    if (outcome.target.empty()) {
      finish(i, PhotoStatus::NoTarget, {});
      report();
      continue;
    }
    // The claim for a name that is free now. It is Replace after a yes to all or with
    // overwriteTakenNames, otherwise Skip, and it only matters if another program takes the name
    // before the write.
    TargetClaim claim = yesToAll || request.overwriteTakenNames ? TargetClaim::Replace : TargetClaim::Skip;
    if (request.keepBoth) {
      // Keep-both never asks. Because exists also covers sources on disk, a photo's own name is
      // moved on to a " New" name rather than replaced.
      outcome.target = KeepBothTargetPath(outcome.target, exists);
      claim = TargetClaim::KeepBoth;
    } else if (exists(outcome.target)) {
      bool write = false;
      // The guard compares file identity and runs before the question, so a yes to all never lets
      // a photo of the list be overwritten.
      const auto id = FileIdOf(outcome.target);
      const auto owner = id ? sourceIds.find(*id) : sourceIds.end();
      if (owner != sourceIds.end()) {
        finish(i, PhotoStatus::SkippedIsSource,
               Quoted(outcome.target) +
                   (owner->second == i ? " is the source photo itself and is never overwritten"
                                       : " is another photo of this export and is never "
                                         "overwritten"));
        report();
        continue;
      }
      if (yesToAll) {
        write = true;
      } else if (!noToAll) {
        // With no callback the answer is No. The "to all" answers stick for the rest of the list;
        // after NoToAll every later taken name is skipped without asking.
        const OverwriteAnswer answer = callbacks.askOverwrite
                                           ? callbacks.askOverwrite(FileNameOf(outcome.target))
                                           : OverwriteAnswer::No;
        switch (answer) {
          case OverwriteAnswer::Yes: write = true; break;
          case OverwriteAnswer::No: break;
          case OverwriteAnswer::NoToAll: noToAll = true; break;
          case OverwriteAnswer::YesToAll: yesToAll = write = true; break;
        }
      }
      if (!write) {
        finish(i, PhotoStatus::SkippedExisting, Quoted(outcome.target) + " already exists");
        report();
        continue;
      }
      claim = TargetClaim::Replace;
    }
    // Recorded before the write starts, so later photos see the name as taken while it is still
    // being written.
    claimed.insert(outcome.target);
    const PhotoJob job{outcome.source, outcome.target, claim};
    // Without workers the photo is written and reported before the next one is looked at.
    if (!workers) {
      try {
        finishWritten(i, writePhoto(job));
      } catch (const std::exception& e) {
        finish(i, PhotoStatus::Failed, FailureMessage(e));
      } catch (...) {
        finish(i, PhotoStatus::Failed, "Unknown error");
      }
      report();
      continue;
    }
    // A photo writing over the target of an earlier one waits for it, so the later one wins
    // as it does one at a time.
    while (workers->InFlight() >= jobs || workers->TargetInFlight(outcome.target)) collect();
    // The wait above keeps at most jobs photos in flight and holds back a photo whose target an
    // earlier one is still writing. Its collect calls report finished photos, so onPhotoDone can
    // fire between questions.
    workers->Submit(i, job);
  }
  // Drains the pool after the loop, including after a cancel: submitted photos finish and are
  // reported.
  if (workers) {
    while (workers->InFlight() > 0) collect();
    // Nothing is in flight now, so every result has been handed in; take the last ones.
    collect();
  }
  // Releases any ready outcomes not yet reported, such as when no pool was used.
  report();
  // Outcomes end at the first photo not handled. After a cancel, entries from that photo on are
  // dropped, leaving outcomes.size() equal to done.
  summary.outcomes.resize(static_cast<size_t>(reported));
  return summary;
}

}  // namespace vantrel
