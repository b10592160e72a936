#pragma once
// The window's cache of decoded photos, keyed by path (and checked against the file and the
// reading options), with the photo keys of the read each came from. The view, the read-ahead and
// the export all go through it. The read-ahead fills it with
// the photos the user is likely to open next, read on threads of their own: their decode
// (the largest part of opening a full-size JPEG) and their keys run while the window shows the
// current photo, so stepping to the next photo - or an export stepping through the marked ones
// - finds it decoded. The window asks for a short list: the next photo when browsing; in an
// export up to four marked ones, so that two decodes keep running at once as the command line's
// two jobs do, and the photo on the screen when the export starts is handed in with Hold. A new
// list replaces the old one: photos no longer listed are dropped, a read in flight finishes
// (libjpeg cannot be stopped half-way) and its result is dropped. Camera RAW files are not read
// ahead: they open on their embedded preview and develop on the RAW worker.
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/export/export_photo.h"
#include "core/image/bitmap.h"
#include "core/params/io_params.h"
#include "core/store/md5.h"

namespace vantrel::app {

class PhotoPrefetch {
 public:
  explicit PhotoPrefetch(int threads = 2);
  ~PhotoPrefetch();  // waits for the reads in flight
  PhotoPrefetch(const PhotoPrefetch&) = delete;
  PhotoPrefetch& operator=(const PhotoPrefetch&) = delete;

  // Reads `paths` ahead, in that order, from a copy of `params` (as the window's own read would
  // start from it). RAW files are left out; photos already asked for are not read again.
  void Request(const std::vector<std::string>& paths, const TIOParams& params);

  // The photo read ahead for `path`, when reading it from `params` as they are now gives the
  // same (ReadsTheSame) and the file has not changed since (same size, time and inode); waits
  // for a read of that path in flight. Hands over the pixels, the filled parameter set and the
  // file's keys. False: nothing usable (not asked for, not started, changed options or file, a
  // failed read) - the caller reads the file itself, which also reports any error.
  bool Take(const std::string& path, const TIOParams& params, TIEBitmap& bitmap, TIOParams& filled,
            PhotoKeys& keys);

  // A photo read elsewhere (the one on the screen, whose view is about to let it go) kept as if
  // read ahead: its pixels, the parameter set as its read left it and its keys. A Take finds it
  // while a Request still lists it; options that differ from `filled` in any field, or a file
  // changed since this call, make the Take read the file instead.
  void Hold(const std::string& path, TIEBitmap&& bitmap, const TIOParams& filled, PhotoKeys keys);

  // The export's part: the photo the view let go when it moved on (its pixels as read, the
  // filled set, its keys), kept for the writer of that photo, which takes it by path from its
  // own thread while the file is unchanged since. A new request of the read-ahead leaves it.
  void HandOver(const std::string& path, DecodedPhoto&& photo);
  bool TakeHandedOver(const std::string& path, DecodedPhoto& photo);
  // Frees what was handed over and not taken (an export that ended early).
  void ForgetHandedOver();

  // Forgets every request and frees what is held (reads in flight finish and are dropped).
  void Drop();

  // Reads finished and results handed over (Take and TakeHandedOver), for the timing probe and
  // the tests; of those, the photos the export took from the view.
  int ReadsDone() const;
  int Hits() const;
  int HandOversTaken() const;

 private:
  struct FileStamp {
    int64_t size = -1, mtimeNs = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
  };
  enum class State { Waiting, Reading, Held };
  struct Slot {
    std::string path;
    TIOParams params;  // the set read with (orientation adjusted, as LoadPhoto sets it)
    TIOParams filled;  // the set as the read left it
    State state = State::Waiting;
    bool wanted = true;   // false: dropped while being read
    bool failed = false;  // the read failed, or finished unwanted: removed by the next call
    bool handedOver = false;  // kept for the export (HandOver); only TakeHandedOver finds it
    FileStamp stamp;
    TIEBitmap bitmap;
    PhotoKeys keys;
  };
  static FileStamp StampOf(const std::string& path);
  std::list<Slot>::iterator Find(const std::string& path);
  void ForgetHandedOverLocked(const std::string& path);  // every handed-over slot when empty
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a photo waits to be read, or the threads are to end
  std::condition_variable done_;  // a read finished
  std::list<Slot> slots_;         // stable addresses: a reader works on its slot unlocked
  int readsDone_ = 0, hits_ = 0, handOversTaken_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vantrel::app
