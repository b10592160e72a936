/*
 * Keeps a list of slots, one per photo, under one mutex, served by worker threads that each take
 * the first wanted Waiting slot, read it unlocked and mark it Held. Request rewrites the list,
 * Take and TakeHandedOver move a slot's contents out to the caller, and Hold and HandOver put in
 * photos read elsewhere. A slot goes from Waiting to Reading to Held. A Reading slot is never
 * erased, only marked unwanted, because its worker still writes into it. The stamp (size,
 * modification time, inode) ties each result to the file as it was read.
 */
#include "app/opening/photo_prefetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/adapters/core_adapters.h"
#include "core/io/image_io.h"

namespace vantrel::app {

PhotoPrefetch::PhotoPrefetch(int threads) {
  // At least one thread, even for a count of zero or below; each runs Run until the destructor
  // sets stop_.
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Run(); });
}

PhotoPrefetch::~PhotoPrefetch() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a thread cannot miss it between checking its wait predicate and
    // going to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  // A thread sees stop_ only at its next wait, after its current decode, so this waits for the
  // reads in flight.
  for (std::thread& t : threads_) t.join();
}

PhotoPrefetch::FileStamp PhotoPrefetch::StampOf(const std::string& path) {
  struct stat st {};
  // A missing path or anything that is not a regular file gives the default stamp with size -1.
  // Two such stamps compare equal, which is why Run also requires before.size >= 0.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // The time in nanoseconds: 2 s and 500 ns give 2000000500.
  return {static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<uint64_t>(st.st_ino)};
}

std::list<PhotoPrefetch::Slot>::iterator PhotoPrefetch::Find(const std::string& path) {
  // Only live slots match. Failed ones wait to be removed and handed-over ones belong to
  // TakeHandedOver, so a Request for the same path adds a fresh slot beside them.
  return std::find_if(slots_.begin(), slots_.end(),
                      [&](const Slot& s) { return s.wanted && !s.failed && !s.handedOver && s.path == path; });
}

void PhotoPrefetch::Request(const std::vector<std::string>& paths, const TIOParams& params) {
  std::vector<std::string> wanted;
  // Empty paths, RAW files and repeats are skipped, so wanted holds each path once, in the order
  // given.
  for (const std::string& p : paths)
    if (!p.empty() && !IsRawFile(p) && std::find(wanted.begin(), wanted.end(), p) == wanted.end())
      wanted.push_back(p);
  bool added = false;
  {
    std::lock_guard lock(mutex_);
    // Photos no longer listed go (a Take checks that the options still read the same).
    for (auto it = slots_.begin(); it != slots_.end();) {
      // Handed-over slots survive every Request; the others stay only while they are still listed
      // and have not failed.
      const bool keep = it->handedOver || (it->wanted && !it->failed &&
                                           std::find(wanted.begin(), wanted.end(), it->path) != wanted.end());
      if (it->state == State::Reading) {
        // A slot being read cannot be erased, since its worker writes into it after relocking. It
        // is only marked unwanted, so Run flags it failed when the read ends.
        it->wanted = it->wanted && keep;
        ++it;
      } else if (keep) {
        ++it;
      } else {
        it = slots_.erase(it);
      }
    }
    for (const std::string& p : wanted) {
      // A live slot for the path is kept whatever options it started from; Take compares the
      // options later.
      if (Find(p) != slots_.end()) continue;
      Slot& slot = slots_.emplace_back();
      slot.path = p;
      slot.params = params;
      // Set as the window's own read sets it, so ReadsTheSame compares like with like.
      slot.params.SetEnableAdjustOrientation(true);
      added = true;
    }
    // Waiting reads in the order asked for.
    slots_.sort([&](const Slot& a, const Slot& b) {
      const auto rank = [&](const Slot& s) {
        return static_cast<size_t>(std::find(wanted.begin(), wanted.end(), s.path) -
                                   wanted.begin());
      };
      return rank(a) < rank(b);
    });
  }
  // Only new slots need a worker; the notify comes after the lock is released.
  if (added) wake_.notify_all();
}

bool PhotoPrefetch::Take(const std::string& path, const TIOParams& params, TIEBitmap& bitmap,
                         TIOParams& filled, PhotoKeys& keys) {
  std::unique_lock lock(mutex_);
  auto it = Find(path);
  if (it == slots_.end()) return false;
  // No worker has picked this slot yet, so erasing it here is allowed.
  if (it->state == State::Waiting) {
    // Not started: reading it here is as quick, and the window's own read reports errors.
    slots_.erase(it);
    return false;
  }
  // Sleeps on done_ until the slot leaves Reading; the predicate is checked again after every
  // notify_all.
  done_.wait(lock, [&] { return it->state != State::Reading; });
  if (it->failed) {
    slots_.erase(it);
    return false;
  }
  // Moved out and erased while locked, so a second Take of the path finds nothing. The checks
  // below run unlocked, since StampOf goes to the file system.
  Slot taken = std::move(*it);
  slots_.erase(it);
  lock.unlock();
  TIOParams now = params;
  now.SetEnableAdjustOrientation(true);
  // On a mismatch the decoded photo is already out of the list and is discarded; false sends the
  // caller to its own read.
  if (!ReadsTheSame(taken.params, taken.filled, now) || taken.stamp != StampOf(path)) return false;
  bitmap = std::move(taken.bitmap);
  filled = std::move(taken.filled);
  keys = std::move(taken.keys);
  // Relocked only for the counter, which the accessors read under the mutex.
  lock.lock();
  ++hits_;
  return true;
}

void PhotoPrefetch::Hold(const std::string& path, TIEBitmap&& bitmap, const TIOParams& filled,
                         PhotoKeys keys) {
  // Nothing is kept without pixels and an MD5 key.
  if (path.empty() || bitmap.Empty() || keys.md5.empty()) return;
  // Stat runs before the lock is taken.
  const FileStamp stamp = StampOf(path);
  std::lock_guard lock(mutex_);
  // Find runs again after each change. A Reading slot marked unwanted no longer matches Find, so
  // the loop ends.
  for (auto it = Find(path); it != slots_.end(); it = Find(path)) {
    if (it->state == State::Reading) {
      it->wanted = false;  // its result is dropped when it finishes
    } else {
      slots_.erase(it);
    }
  }
  // Put at the front; the next Request's sort ranks it by its place in the new list or sinks it.
  Slot& slot = slots_.emplace_front();
  slot.path = path;
  // What the read started from is not known: the filled set stands for it, so that a Take
  // from options differing in any field reads the file again.
  slot.params = filled;
  slot.filled = filled;
  slot.state = State::Held;
  slot.stamp = stamp;
  slot.bitmap = std::move(bitmap);
  slot.keys = std::move(keys);
}

void PhotoPrefetch::HandOver(const std::string& path, DecodedPhoto&& photo) {
  if (path.empty() || photo.bitmap.Empty() || photo.keys.md5.empty()) return;
  const FileStamp stamp = StampOf(path);
  std::lock_guard lock(mutex_);
  // At most one handed-over slot per path: an older one is removed first.
  ForgetHandedOverLocked(path);
  Slot& slot = slots_.emplace_front();
  slot.path = path;
  // Both sets are the one the read left, so the options it started from are not kept apart.
  slot.params = photo.params;
  slot.filled = std::move(photo.params);
  slot.state = State::Held;
  slot.handedOver = true;
  slot.stamp = stamp;
  slot.bitmap = std::move(photo.bitmap);
  slot.keys = std::move(photo.keys);
}

bool PhotoPrefetch::TakeHandedOver(const std::string& path, DecodedPhoto& photo) {
  std::unique_lock lock(mutex_);
  // Find is not used here, because it skips handed-over slots.
  const auto it = std::find_if(slots_.begin(), slots_.end(),
                               [&](const Slot& s) { return s.handedOver && s.path == path; });
  if (it == slots_.end()) return false;
  Slot taken = std::move(*it);
  slots_.erase(it);
  lock.unlock();
  // A file replaced since the view read it is read again by the writer.
  if (taken.stamp != StampOf(path)) return false;
  photo.bitmap = std::move(taken.bitmap);
  photo.params = std::move(taken.filled);
  photo.keys = std::move(taken.keys);
  lock.lock();
  ++hits_;
  ++handOversTaken_;
  return true;
}

void PhotoPrefetch::ForgetHandedOver() {
  std::lock_guard lock(mutex_);
  ForgetHandedOverLocked({});
}

void PhotoPrefetch::ForgetHandedOverLocked(const std::string& path) {
  // An empty path removes every handed-over slot; a path removes only that path's.
  slots_.remove_if([&](const Slot& s) { return s.handedOver && (path.empty() || s.path == path); });
}

void PhotoPrefetch::Drop() {
  std::lock_guard lock(mutex_);
  // As a Request with an empty list would, except that handed-over slots go as well.
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->state == State::Reading) {
      it->wanted = false;
      ++it;
    } else {
      it = slots_.erase(it);
    }
  }
}

int PhotoPrefetch::ReadsDone() const {
  std::lock_guard lock(mutex_);
  return readsDone_;
}

int PhotoPrefetch::HandOversTaken() const {
  std::lock_guard lock(mutex_);
  return handOversTaken_;
}

int PhotoPrefetch::Hits() const {
  std::lock_guard lock(mutex_);
  return hits_;
}

void PhotoPrefetch::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto next = slots_.end();
    // The predicate runs under the lock at each wake. next is the first wanted Waiting slot, so
    // the list's order is the reading order.
    wake_.wait(lock, [&] {
      next = std::find_if(slots_.begin(), slots_.end(),
                          [](const Slot& s) { return s.wanted && s.state == State::Waiting; });
      return stop_ || next != slots_.end();
    });
    // stop_ comes before pending work: waiting slots stay unread.
    if (stop_) return;
    // The reference stays valid while unlocked: Reading slots are not erased and list nodes do not
    // move.
    Slot& slot = *next;
    slot.state = State::Reading;
    const std::string path = slot.path;
    // Copied while locked; the read uses the copies, and the slot is not touched again until
    // relocking.
    TIOParams params = slot.params;
    lock.unlock();

    const FileStamp before = StampOf(path);
    TIEBitmap bitmap;
    PhotoKeys keys;
    bool ok = false;
    try {
      // The keys from the bytes decoded: one read of the file.
      LoadPhotoWithKeys(path, bitmap, params, keys);
      // A file whose stamp changed during the read, such as one rewritten mid-decode, counts as a
      // failed read.
      ok = !keys.md5.empty() && before.size >= 0 && StampOf(path) == before;
    } catch (const std::exception&) {
      ok = false;  // the window's own read of the file says what is wrong
    }

    lock.lock();
    ++readsDone_;
    // wanted may have turned false meanwhile, through Request, Hold or Drop.
    if (ok && slot.wanted) {
      slot.stamp = before;
      slot.bitmap = std::move(bitmap);
      slot.filled = std::move(params);
      slot.keys = std::move(keys);
      slot.state = State::Held;
    } else {
      slot.failed = true;  // a Take waiting for it, or the next request, removes it
      // Held as well, so that a waiting Take wakes up; failed keeps Find and Run from using the
      // slot.
      slot.state = State::Held;
    }
    done_.notify_all();
  }
}

}  // namespace vantrel::app
