#include "core/store/md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/store/image_data_key.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Hex(const unsigned char* digest, unsigned int length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

DigestContext NewDigest(const EVP_MD* md) {
  DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {nullptr, &EVP_MD_CTX_free};
  return ctx;
}

DigestContext NewMd5() { return NewDigest(EVP_md5()); }

std::string Finish(EVP_MD_CTX* ctx) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx, digest, &length) != 1) return {};
  return Hex(digest, length);
}

// Streams a regular file in 1 MiB blocks (large enough that the digests, not the system calls,
// set the pace). `start` sees the first block, the file's size and the open descriptor before
// `block` sees any block. Throws FileError when the file cannot be opened or read; only regular
// files are opened (a FIFO would block, a device never end).
template <typename Start, typename Block>
void StreamFile(const std::string& path, Start&& start, Block&& block) {
  const int fd = OpenRegularFile(path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) throw FileError("Cannot read file \"" + path + "\": " + std::strerror(errno));
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  static thread_local std::vector<unsigned char> buffer(size_t{1} << 20);
  bool first = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("Cannot read file \"" + path + "\": " + std::strerror(errno));
    }
    if (first) {
      start(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)),
            static_cast<uint64_t>(st.st_size), fd);
      first = false;
    }
    if (n == 0) break;
    block(buffer.data(), static_cast<size_t>(n));
  }
}

// The whole file through one digest; throws FileError when it cannot be read.
std::string DigestFileOrThrow(const std::string& path, const EVP_MD* md) {
  DigestContext ctx = NewDigest(md);
  if (!ctx) throw Error("The digest is not available");
  StreamFile(
      path, [](std::span<const uint8_t>, uint64_t, int) {},
      [&](const unsigned char* data, size_t size) { EVP_DigestUpdate(ctx.get(), data, size); });
  return Finish(ctx.get());
}

std::string DigestFile(const std::string& path, const EVP_MD* md) {
  try {
    return DigestFileOrThrow(path, md);
  } catch (const Error&) {
    return {};
  }
}

}  // namespace

std::string ComputeFileMD5(const std::string& path) { return DigestFile(path, EVP_md5()); }

std::string ComputeFileMD5OrThrow(const std::string& path) { return DigestFileOrThrow(path, EVP_md5()); }

std::string ComputeFileSHA256(const std::string& path) { return DigestFile(path, EVP_sha256()); }

PhotoKeys ComputePhotoKeys(const std::string& path) {
  DigestContext ctx = NewMd5();
  if (!ctx) return {};
  std::unique_ptr<ImageDataDigest> imageData;
  bool read = true;
  try {
    StreamFile(
        path,
        [&](std::span<const uint8_t> head, uint64_t size, int fd) {
          // The TIFF directories are read here, before the stream, with positioned reads that
          // leave the stream's position alone.
          imageData = std::make_unique<ImageDataDigest>(
              head, size, [fd](uint64_t offset, uint8_t* out, size_t count) -> size_t {
                size_t done = 0;
                while (done < count) {
                  const ssize_t n = ::pread(fd, out + done, count - done,
                                            static_cast<off_t>(offset + done));
                  if (n < 0 && errno == EINTR) continue;
                  if (n <= 0) break;
                  done += static_cast<size_t>(n);
                }
                return done;
              });
        },
        [&](const unsigned char* data, size_t size) {
          // Both digests take the block in turns, a piece small enough to stay in the core's
          // own cache between them: the second pass then costs no memory traffic.
          constexpr size_t kPiece = size_t{64} << 10;
          for (size_t at = 0; at < size; at += kPiece) {
            const size_t piece = std::min(kPiece, size - at);
            EVP_DigestUpdate(ctx.get(), data + at, piece);
            imageData->Update(data + at, piece);
          }
        });
  } catch (const Error&) {
    read = false;
  }
  if (!read || !imageData) return {};
  PhotoKeys keys;
  keys.md5 = Finish(ctx.get());
  if (!keys.md5.empty()) keys.imageData = imageData->Finish();
  return keys;
}

PhotoKeys ComputePhotoKeys(std::span<const uint8_t> file) {
  DigestContext ctx = NewMd5();
  if (!ctx) return {};
  // The pages of a mapped file are brought in by the kernel in one go, not one fault at a time.
  WillReadBytes(file);
  constexpr size_t kHead = size_t{1} << 20;  // what the streamed form sees first
  ImageDataDigest imageData(file.first(std::min(kHead, file.size())), file.size(),
                            [file](uint64_t offset, uint8_t* out, size_t count) -> size_t {
                              if (offset >= file.size()) return 0;
                              const size_t n = std::min<uint64_t>(count, file.size() - offset);
                              std::memcpy(out, file.data() + offset, n);
                              return n;
                            });
  // Both digests take the bytes in turns, a piece small enough to stay in the core's own cache
  // between them, as the streamed form does.
  constexpr size_t kPiece = size_t{64} << 10;
  for (size_t at = 0; at < file.size(); at += kPiece) {
    const size_t piece = std::min(kPiece, file.size() - at);
    EVP_DigestUpdate(ctx.get(), file.data() + at, piece);
    imageData.Update(file.data() + at, piece);
  }
  PhotoKeys keys;
  keys.md5 = Finish(ctx.get());
  if (!keys.md5.empty()) keys.imageData = imageData.Finish();
  return keys;
}

std::string ComputeMD5(const void* data, size_t size) {
  DigestContext ctx = NewMd5();
  if (!ctx) return {};
  EVP_DigestUpdate(ctx.get(), data, size);
  return Finish(ctx.get());
}

}  // namespace vantrel
