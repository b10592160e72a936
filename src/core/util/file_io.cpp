#include "core/util/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "core/util/error.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

std::string Describe(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// The bus-error guard of mapped files. Each live mapping owns a slot holding its address range;
// the handler looks the faulting address up, maps anonymous zero pages over the rest of that
// mapping (the kernel raises SIGBUS only for pages past the file's end) and marks the slot, then
// returns, so the access that faulted is retried on the zeros. Faults outside every slot go to
// the handler that was there before, or end the process as they would have.
struct GuardSlot {
  std::atomic<bool> owned{false};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> changed{false};
};
constexpr int kGuardSlots = 256;
GuardSlot gGuardSlots[kGuardSlots];
struct sigaction gPreviousBusAction;
uintptr_t gPageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardSlot& slot : gGuardSlots) {
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    const uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end) continue;
    const uintptr_t page = address & ~(gPageSize - 1);
    if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
      break;
    slot.changed.store(true, std::memory_order_release);
    return;
  }
  if ((gPreviousBusAction.sa_flags & SA_SIGINFO) && gPreviousBusAction.sa_sigaction) {
    gPreviousBusAction.sa_sigaction(signal, info, context);
  } else if (gPreviousBusAction.sa_handler != SIG_DFL && gPreviousBusAction.sa_handler != SIG_IGN) {
    gPreviousBusAction.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // the access is retried and ends the process as before
  }
}

void InstallBusErrorGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) gPageSize = static_cast<uintptr_t>(page);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPreviousBusAction);
  });
}

// The slot now watching [begin, begin + length), or -1 when all are taken (the mapping then
// works unguarded, as any mapping would).
int WatchMapping(const void* begin, size_t length) {
  InstallBusErrorGuard();
  const auto b = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t e = b + ((length + gPageSize - 1) & ~(gPageSize - 1));
  for (int i = 0; i < kGuardSlots; ++i) {
    GuardSlot& slot = gGuardSlots[i];
    bool expected = false;
    if (!slot.owned.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
    // The range is published by its begin, written last; until then the handler skips the slot.
    slot.changed.store(false, std::memory_order_relaxed);
    slot.end.store(e, std::memory_order_relaxed);
    slot.begin.store(b, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnwatchMapping(int slot) {
  if (slot < 0) return;
  gGuardSlots[slot].begin.store(0, std::memory_order_release);
  gGuardSlots[slot].owned.store(false, std::memory_order_release);
}

[[noreturn]] void ThrowNotRegular(const std::string& path, mode_t mode) {
  throw NotRegularFileError("\"" + path + "\" is not a regular file (" + KindOf(mode) + ")");
}

void StatRegular(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) throw FileError("File not found: " + path);
    throw FileError(Describe("Cannot open file", path, errno));
  }
  if (!S_ISREG(st.st_mode)) ThrowNotRegular(path, st.st_mode);
}

// A short name of fixed length, so that a target of 255 bytes still has a temporary name.
std::string TemporaryNameIn(const std::string& folder) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".vantrel-%016llx.tmp", static_cast<unsigned long long>(rng()));
  return folder.empty() ? std::string(name) : JoinPath(folder, name);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the anonymous file `fd` the name `name`; 0 or the errno. link never replaces a name.
int LinkAnonymous(int fd, const std::string& name) {
  if (::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return 0;
  int err = errno;
  if (err == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    // Without /proc the descriptor itself can be linked (this needs CAP_DAC_READ_SEARCH).
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    err = errno;
  }
  return err;
}

// Moves the named temporary file to `name` unless that name is taken; 0 or the errno.
int RenameNoReplace(const std::string& temporary, const std::string& name) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // The file system refuses the flag: a hard link fails the same way when the name is taken.
  if (::link(temporary.c_str(), name.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  err = errno;
  if (err != EPERM && err != ENOTSUP && err != ENOSYS) return err;
  // No links either (FAT): the best left is to look and then rename.
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0) return EEXIST;
  return ::rename(temporary.c_str(), name.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RequireRegularFile(const std::string& path) { ::close(OpenRegularFile(path)); }

namespace {
std::atomic<FileOpenObserver> gOpenObserver{nullptr};
}  // namespace

void SetFileOpenObserverForTesting(FileOpenObserver observer) { gOpenObserver.store(observer); }

int OpenRegularFile(const std::string& path) {
  // The type is checked before opening: opening a FIFO blocks, and opening some devices has
  // effects of its own. The open itself does not block either, and the descriptor is checked
  // again in case the name was swapped meanwhile.
  StatRegular(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw FileError(Describe("Cannot open file", path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const mode_t mode = st.st_mode;
    ::close(fd);
    ThrowNotRegular(path, mode);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (const FileOpenObserver observer = gOpenObserver.load()) observer(path);
  return fd;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t limit) {
  const int fd = OpenRegularFile(path);
  std::vector<uint8_t> data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    if (static_cast<unsigned long long>(st.st_size) > limit) {
      ::close(fd);
      throw FileError("The file \"" + path + "\" is too large (more than " +
                      std::to_string(limit >> 20) + " MB)");
    }
    data.reserve(static_cast<size_t>(st.st_size));
  }
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw FileError(Describe("Cannot read file", path, err));
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same cap.
    if (data.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      throw FileError("The file \"" + path + "\" is too large (more than " +
                      std::to_string(limit >> 20) + " MB)");
    }
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

MappedFile::MappedFile(const std::string& path) : path_(path) {
  const int fd = OpenRegularFile(path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw FileError(Describe("Cannot read file", path, err));
  }
  if (st.st_size > 0) {
    size_ = static_cast<size_t>(st.st_size);
    mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping_ == MAP_FAILED) {
      const int err = errno;
      mapping_ = nullptr;
      ::close(fd);
      throw FileError(Describe("Cannot read file", path, err));
    }
    data_ = static_cast<const uint8_t*>(mapping_);
    guard_ = WatchMapping(mapping_, size_);
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  UnwatchMapping(guard_);
  if (mapping_) ::munmap(mapping_, size_);
}

bool MappedFile::Changed() const {
  return guard_ >= 0 && gGuardSlots[guard_].changed.load(std::memory_order_acquire);
}

void MappedFile::RequireUnchanged() const {
  if (Changed()) throw FileError("The file \"" + path_ + "\" changed while it was being read");
}

void WillReadBytes(std::span<const uint8_t> bytes) {
#ifdef MADV_POPULATE_READ
  if (bytes.empty()) return;
  static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(bytes.data()) & ~(page - 1);
  const auto end = reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size();
  // Fails harmlessly (EINVAL, EFAULT) on kernels before 5.14 or on a file cut short meanwhile.
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
#else
  (void)bytes;
#endif
}

AtomicFile::AtomicFile(const std::string& path) : path_(path), folder_(FolderOf(path)) {
  const std::string folder = folder_.empty() ? "." : folder_;
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) return;
  const int err = errno;
  // EOPNOTSUPP: the file system has no anonymous files; EISDIR/EINVAL: an older kernel.
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL)
    throw FileError(Describe("Cannot write", path, err));
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporaryName_ = TemporaryNameIn(folder_);
    fd_ = ::open(temporaryName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) throw FileError(Describe("Cannot write", path, errno));
  }
  if (fd_ < 0) throw FileError(Describe("Cannot write", path, EEXIST));
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!claimed_ && !temporaryName_.empty()) ::unlink(temporaryName_.c_str());
}

void AtomicFile::Write(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(Describe("Cannot write", path_, errno));
    }
    done += static_cast<size_t>(n);
  }
  written_ += bytes.size();
  // The flush before naming waits for the disk. Starting the write-back of every few megabytes
  // as they arrive lets the disk work while the rest is encoded, so that the flush finds little
  // left to do. Starting it does not wait; a failure here is seen again by the flush.
  constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
  if (written_ - writingBack_ >= kWriteBackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(writingBack_), static_cast<off_t>(written_ - writingBack_),
                      SYNC_FILE_RANGE_WRITE);
    writingBack_ = written_;
  }
}

void AtomicFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (offset > written_ || written_ - offset < bytes.size())
    throw FileError("Cannot write \"" + path_ + "\": a write beyond the end of the file");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(Describe("Cannot write", path_, errno));
    }
    done += static_cast<size_t>(n);
  }
}

void AtomicFile::WriteVia(const std::function<void(const std::string&)>& produce) {
  produce(temporaryName_.empty() ? ProcPathOf(fd_) : temporaryName_);
}

void AtomicFile::Sync() {
  if (synced_) return;
  if (::fsync(fd_) != 0) throw FileError(Describe("Cannot write", path_, errno));
  synced_ = true;
}

bool AtomicFile::Claim(const std::string& name, Existing existing) {
  if (claimed_) throw FileError("Cannot write \"" + name + "\": the file has been named already");
  Sync();
  int err;
  if (temporaryName_.empty()) {
    err = LinkAnonymous(fd_, name);
    if (err == EEXIST && existing == Existing::Replace) {
      // Named for an instant under a temporary name, then moved over the old file in one step.
      std::string temporary;
      do {
        temporary = TemporaryNameIn(folder_);
        err = LinkAnonymous(fd_, temporary);
      } while (err == EEXIST);
      if (err == 0) {
        err = ::rename(temporary.c_str(), name.c_str()) == 0 ? 0 : errno;
        if (err != 0) ::unlink(temporary.c_str());
      }
    }
  } else if (existing == Existing::Replace) {
    err = ::rename(temporaryName_.c_str(), name.c_str()) == 0 ? 0 : errno;
  } else {
    err = RenameNoReplace(temporaryName_, name);
  }
  if (err == EEXIST && existing == Existing::Keep) return false;
  if (err != 0) throw FileError(Describe("Cannot write", name, err));
  claimed_ = true;
  SyncFolder(FolderOf(name));
  return true;
}

void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  AtomicFile file(path);
  file.Write(bytes);
  file.Claim(path, AtomicFile::Existing::Replace);
}

void WriteFileAtomicVia(const std::string& path,
                        const std::function<void(const std::string&)>& produce) {
  AtomicFile file(path);
  file.WriteVia(produce);
  file.Claim(path, AtomicFile::Existing::Replace);
}

void RemoveFileIfExists(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw FileError(Describe("Cannot delete", path, errno));
}

bool IdentityOf(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  identity = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity ia, ib;
  return IdentityOf(a, ia) && IdentityOf(b, ib) && ia == ib;
}

}  // namespace vantrel
