/*
 * Finds the date a photo was taken, in milliseconds since the epoch and interpreted in local time.
 * JPEG, PNG and TIFF files are walked directly through a ReadAt callback that reads at an offset
 * and returns the byte count read. For JPEG and PNG, the callback is narrowed to the EXIF segment
 * or chunk before DateFromTiff parses its directories. DateFromTiff prefers DateTimeOriginal in
 * the Exif directory and falls back to DateTime in directory 0. When that finds nothing in a
 * TIFF-structured or unrecognised file, RAW and HEIF-like containers are read through exiv2
 * instead.
 */
#include "core/shell/date_taken.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/metadata/metadata_io.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

using ReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

constexpr uint16_t kDateTime = 306, kExifIfd = 34665, kDateTimeOriginal = 36867;
// The caps bound how much a damaged or hostile file can make the walkers read or loop.
constexpr uint32_t kMaxIfdEntries = 1000;
constexpr int kMaxJpegSegments = 256;
constexpr int kMaxPngChunks = 100000;

// A short read, such as one past the end of the file or outside a narrowed range, counts as
// failure.
bool ReadExactly(const ReadAt& readAt, uint64_t offset, uint8_t* out, size_t size) {
  return readAt(offset, out, size) == size;
}

// Holds a reference to the callback, so a view must not outlive the ReadAt it was built from.
// Offsets inside the TIFF are relative to `base`.
struct TiffView {
  const ReadAt& readAt;
  uint64_t base;  // where the TIFF header lies in the file
  bool bigEndian;

  uint16_t U16(const uint8_t* p) const {
    return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
  }
  uint32_t U32(const uint8_t* p) const {
    return bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                     : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
  }

  // The 12-byte entry of `tag` in the directory at `offset`, if it has one.
  std::optional<std::array<uint8_t, 12>> Find(uint32_t offset, uint16_t tag) const {
    // Each directory is a 2-byte entry count followed by 12-byte entries: tag, type, count, then
    // value or offset. All entries are read in one call.
    uint8_t count[2];
    if (!ReadExactly(readAt, base + offset, count, 2)) return std::nullopt;
    const uint32_t n = U16(count);
    if (n > kMaxIfdEntries) return std::nullopt;
    std::vector<uint8_t> entries(size_t{n} * 12);
    if (!ReadExactly(readAt, base + offset + 2, entries.data(), entries.size())) return std::nullopt;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = &entries[size_t{i} * 12];
      if (U16(e) != tag) continue;
      std::array<uint8_t, 12> out;
      std::memcpy(out.data(), e, 12);
      return out;
    }
    return std::nullopt;
  }

  std::optional<int64_t> Date(uint32_t ifd, uint16_t tag) const {
    const auto e = Find(ifd, tag);
    // Type 2 is ASCII. The date's 19 characters cannot fit in the 4-byte value field, so the field
    // holds an offset from base.
    if (!e || U16(&(*e)[2]) != 2) return std::nullopt;  // ASCII only
    const uint32_t count = U32(&(*e)[4]);
    // The 19 to 64 range admits the 20-byte text with its NUL and some padding, and keeps the read
    // within `text`.
    if (count < 19 || count > 64) return std::nullopt;
    char text[64];
    if (count <= 4) return std::nullopt;
    if (!ReadExactly(readAt, base + U32(&(*e)[8]), reinterpret_cast<uint8_t*>(text), count))
      return std::nullopt;
    return ParseExifDateTime(std::string_view(text, count));
  }
};

std::optional<int64_t> DateFromTiff(const ReadAt& readAt, uint64_t base) {
  uint8_t h[8];
  if (!ReadExactly(readAt, base, h, 8)) return std::nullopt;
  // The byte order mark and the number 42 identify a TIFF header. The big-endian form selects
  // big-endian reading for everything after it.
  const bool ii = h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0;
  const bool mm = h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42;
  if (!ii && !mm) return std::nullopt;
  const TiffView tiff{readAt, base, mm};
  const uint32_t ifd0 = tiff.U32(h + 4);
  if (const auto exif = tiff.Find(ifd0, kExifIfd)) {
    const uint16_t type = tiff.U16(&(*exif)[2]);
    // The Exif pointer must be a single LONG (type 4) or IFD (type 13) value, whose field holds
    // the directory offset.
    if ((type == 4 || type == 13) && tiff.U32(&(*exif)[4]) == 1)
      if (auto taken = tiff.Date(tiff.U32(&(*exif)[8]), kDateTimeOriginal)) return taken;
  }
  return tiff.Date(ifd0, kDateTime);
}

std::optional<int64_t> DateFromJpeg(const ReadAt& readAt) {
  // Starts after the 2-byte start-of-image marker that FormOf already checked.
  uint64_t pos = 2;
  for (int segments = 0; segments < kMaxJpegSegments; ++segments) {
    uint8_t m[4];
    if (!ReadExactly(readAt, pos, m, 4) || m[0] != 0xFF) return std::nullopt;
    // A 0xFF in place of a marker code is padding. Moving on one byte re-reads from there.
    if (m[1] == 0xFF) {  // a fill byte
      ++pos;
      continue;
    }
    if (m[1] == 0xDA || m[1] == 0xD9) return std::nullopt;  // the scan: no more metadata
    // The length counts its own two bytes but not the marker, hence the later pos += 2 + length.
    const uint32_t length = uint32_t{m[2]} << 8 | m[3];
    if (length < 2) return std::nullopt;
    if (m[1] == 0xE1 && length >= 16) {
      uint8_t id[6];
      if (ReadExactly(readAt, pos + 4, id, 6) && std::memcmp(id, "Exif\0\0", 6) == 0) {
        // The directories may point anywhere inside the segment; reads are kept inside it.
        const uint64_t start = pos + 10, end = pos + 2 + length;
        const ReadAt inside = [&](uint64_t offset, uint8_t* out, size_t size) -> size_t {
          // Checking offset > end before subtracting keeps `end - offset` from wrapping around.
          if (offset < start || offset > end || size > end - offset) return 0;
          return readAt(offset, out, size);
        };
        return DateFromTiff(inside, start);
      }
    }
    pos += 2 + length;
  }
  return std::nullopt;
}

std::optional<int64_t> DateFromPng(const ReadAt& readAt) {
  // Starts after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte CRC, hence the later + 12.
  uint64_t pos = 8;
  for (int chunks = 0; chunks < kMaxPngChunks; ++chunks) {
    uint8_t h[8];
    if (!ReadExactly(readAt, pos, h, 8)) return std::nullopt;
    const uint32_t length = uint32_t{h[0]} << 24 | uint32_t{h[1]} << 16 | uint32_t{h[2]} << 8 | h[3];
    // Lengths above 2^31 - 1 are not valid PNG lengths and end the search, as does the last chunk.
    if (length > 0x7FFFFFFFu || std::memcmp(h + 4, "IEND", 4) == 0) return std::nullopt;
    if (std::memcmp(h + 4, "eXIf", 4) == 0) {
      const uint64_t start = pos + 8, end = start + length;
      const ReadAt inside = [&](uint64_t offset, uint8_t* out, size_t size) -> size_t {
        if (offset < start || offset > end || size > end - offset) return 0;
        return readAt(offset, out, size);
      };
      return DateFromTiff(inside, start);
    }
    pos += uint64_t{length} + 12;
  }
  return std::nullopt;
}

enum class Form { Jpeg, Png, Tiff, Other };

Form FormOf(const uint8_t* h, size_t n) {
  // Only the bytes given are inspected. A head shorter than a signature falls through to Other.
  if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return Form::Jpeg;
  if (n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0) return Form::Png;
  if (n >= 4 && ((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) ||
                 (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42)))
    return Form::Tiff;
  return Form::Other;
}

std::optional<int64_t> DateOf(Form form, const ReadAt& readAt) {
  switch (form) {
    case Form::Jpeg: return DateFromJpeg(readAt);
    case Form::Png: return DateFromPng(readAt);
    case Form::Tiff: return DateFromTiff(readAt, 0);
    case Form::Other: return std::nullopt;
  }
  return std::nullopt;
}

// Containers whose metadata only exiv2 knows how to find, and that carry a date often enough to
// be worth reading through it.
bool WorthExiv2(const std::string& path) {
  // RAW detection comes first, so RAW files are read regardless of their extension.
  if (IsRawFile(path)) return true;
  const std::string ext = LowerExtensionOf(path);
  return ext == ".heic" || ext == ".heif" || ext == ".avif" || ext == ".webp" || ext == ".jp2";
}

}  // namespace

// Trailing NULs and spaces are dropped before the text must have exactly the shape "YYYY:MM:DD
// HH:MM:SS". The month's length is not checked against the day, so mktime normalises out-of-range
// days.
std::optional<int64_t> ParseExifDateTime(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  if (text.size() != 19) return std::nullopt;
  static constexpr char kShape[] = "dddd:dd:dd dd:dd:dd";
  for (size_t i = 0; i < 19; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // A second of 60 is accepted for leap seconds.
  if (year < 1800 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime decide whether daylight saving time applies on that local date.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime returns -1 both on failure and for one second before the epoch. The result is kept only
  // when the year could make it a real time.
  if (t == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) return std::nullopt;
  return static_cast<int64_t>(t) * 1000;
}

// The span is captured by value and not copied, so its bytes must stay alive for this call. The
// bounds test rejects reads past the end without overflowing.
std::optional<int64_t> ReadDateTakenFromBytes(std::span<const uint8_t> file) {
  const ReadAt readAt = [file](uint64_t offset, uint8_t* out, size_t size) -> size_t {
    if (offset > file.size() || size > file.size() - offset) return 0;
    std::memcpy(out, file.data() + offset, size);
    return size;
  };
  return DateOf(FormOf(file.data(), file.size()), readAt);
}

std::optional<int64_t> ReadDateTaken(const std::string& path) {
  // Not blocking on a FIFO, and only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on every return path below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Retries reads interrupted by a signal, and stops at end of file or on an error. A partial
  // count then makes ReadExactly fail.
  const ReadAt readAt = [fd](uint64_t offset, uint8_t* out, size_t size) -> size_t {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  };
  uint8_t head[16];
  const size_t n = readAt(0, head, sizeof head);
  const Form form = FormOf(head, n);
  if (form != Form::Other) {
    if (auto taken = DateOf(form, readAt)) return taken;
    // A JPEG or PNG without a date ends here. A TIFF without one may be a RAW file and goes on to
    // exiv2.
    if (form != Form::Tiff) return std::nullopt;
  }
  if (!WorthExiv2(path)) return std::nullopt;
  // Camera RAW and HEIF containers: their EXIF through exiv2 (TIFF-structured RAW files whose
  // directory 0 has no date land here too).
  TIOParams params;
  if (!ReadFileMetadata(path, params, false)) return std::nullopt;
  // DateTimeOriginal first, then DateTime, the same preference as the direct walk.
  if (auto taken = ParseExifDateTime(params.EXIF_DateTimeOriginal)) return taken;
  return ParseExifDateTime(params.EXIF_DateTime);
}

}  // namespace vantrel
