#pragma once
// Reading files without surprises and writing them without losing anything.
//
// Reading: only regular files are opened. A FIFO would block for ever and a device such as
// /dev/zero never ends, so anything else is refused from its type before it is opened. Small
// files of our own forms (chains, parameter sets, tables) are read whole up to a cap; images are
// mapped, so that only the bytes a decoder touches are ever read.
//
// Writing: everything that holds a user's work (edit store, parameter files, exported images)
// goes through AtomicFile. The bytes go to an anonymous file in the target's folder (O_TMPFILE),
// which has no name until it is complete and flushed: a crash or a kill -9 leaves nothing
// behind, and the name itself is claimed in one step. Claiming either replaces what is there
// (rename) or never does (link, which fails when the name is taken), so two programs writing
// into one folder cannot silently replace each other's files.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

bool FileExists(const std::string& path);  // a regular file (or a link to one)
bool FolderExists(const std::string& path);

// Throws FileError unless `path` is a regular file (following links) that can be opened for
// reading: "File not found: PATH", ""PATH" is not a regular file (a directory)", or
// "Cannot open file "PATH": REASON".
void RequireRegularFile(const std::string& path);

// Opens a regular file for reading (refused as RequireRegularFile says, before it is opened) and
// returns the descriptor; the caller closes it.
int OpenRegularFile(const std::string& path);

// Tests watch the files opened for reading: `observer` is called with the path of every file
// OpenRegularFile has just opened, on the thread that opened it, and may act on the file then
// (replace it under its name, to prove that a use of a photo reads it once). nullptr stops it.
using FileOpenObserver = void (*)(const std::string& path);
void SetFileOpenObserverForTesting(FileOpenObserver observer);

// Our own small files (a twelve-slot chain is about 5 KB): anything above is not one of them.
inline constexpr size_t kSmallFileLimit = size_t{16} << 20;

// Reads the whole file; throws FileError naming the file when it cannot, when it is not a
// regular file or when it holds more than `limit` bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t limit = kSmallFileLimit);

// A regular file mapped read-only: the pages are read as they are touched, so a decoder that
// stops early (or a format refused from its first bytes) never reads the rest.
//
// Another program may shorten the file while it is mapped. Touching a page past the new end
// would end the process with SIGBUS; instead such pages read as zeros and the mapping is marked
// changed. Readers call RequireUnchanged after decoding (and before reporting a decoding error,
// which the zeros may have caused).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);  // throws FileError as RequireRegularFile
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::span<const uint8_t> Bytes() const { return {data_, size_}; }
  const std::string& Path() const { return path_; }

  // True once a page past the file's end was touched: the bytes read were not all the file's.
  bool Changed() const;
  // Throws FileError ("The file "PATH" changed while it was being read") when Changed().
  void RequireUnchanged() const;

 private:
  std::string path_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;
  int guard_ = -1;  // the slot of the bus-error guard watching the mapping, -1 for none
};

// Tells the kernel that every byte of `bytes` is about to be read in order: where they lie in a
// mapped file, their pages are mapped now in one call instead of a page fault every few pages.
// Best effort (any memory may be passed; nothing happens where the kernel cannot). Readers of
// uncompressed pixels call it for exactly the pixel bytes they are going to read.
void WillReadBytes(std::span<const uint8_t> bytes);

// A file being written that has no name yet. It lives in the folder of the path it is made for
// (so that naming it is a link or a rename, never a copy). Destroying it without a successful
// Claim discards it.
class AtomicFile {
 public:
  // Throws FileError ("Cannot write "PATH": REASON") when the folder cannot take a file.
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The name the file is meant for (messages use it).
  const std::string& Path() const { return path_; }

  // Appends bytes.
  void Write(std::span<const uint8_t> bytes);
  // Bytes appended so far.
  uint64_t Size() const { return written_; }
  // Overwrites bytes already appended, from `offset` on: for formats whose table of sizes comes
  // before the data it measures, written as a placeholder first and filled in at the end.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);

  // For libraries that open a path themselves: `produce` writes the whole file through the path
  // it is given (the anonymous file reached through /proc, or the temporary name).
  void WriteVia(const std::function<void(const std::string& writablePath)>& produce);

  enum class Existing { Replace, Keep };
  // Flushes the file and gives it the name `name` (any name in the same folder). With Replace a
  // file of that name is replaced in one step; with Keep it never is, and false is returned when
  // the name is taken (the file stays unnamed, ready for another name). Throws FileError for
  // every other failure.
  bool Claim(const std::string& name, Existing existing);

 private:
  std::string path_;
  std::string folder_;
  std::string temporaryName_;  // only where the file system has no anonymous files
  int fd_ = -1;
  uint64_t written_ = 0;      // bytes appended so far
  uint64_t writingBack_ = 0;  // bytes whose write-back to the disk has been started
  bool synced_ = false;
  bool claimed_ = false;
  void Sync();
};

// Writes bytes to path atomically, replacing any file of that name. Throws FileError on failure
// and leaves nothing behind.
void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);

// For writers that produce a file through a library that wants a path of its own: `produce`
// writes the complete file through the path it is given; on success the file takes `path`
// (replacing any), on any exception nothing is left and the exception passes on.
void WriteFileAtomicVia(const std::string& path,
                        const std::function<void(const std::string& writablePath)>& produce);

// Deletes a file if it exists; throws FileError when it exists and cannot be removed.
void RemoveFileIfExists(const std::string& path);

// Device and inode of what `path` names (links followed); false when it names nothing.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};
bool IdentityOf(const std::string& path, FileIdentity& identity);
// True when both paths name the same file, whatever the spelling (links, "./", "a/../a").
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vantrel
