/*
 * Builds the label and value rows shown for an image, together with the formatting helpers they
 * use. GeneralInfoRows stats the file and formats its size, times and colour depth. For .jpg and
 * .jpeg it adds a quality estimate: EstimateJpegQualityOfFile opens the file and hands a
 * positional reader to EstimateJpegQuality, which walks the markers through JpegWindow, a buffered
 * 64 KiB view, and rates each quantisation table with TableQuality. ExifInfoRows and IptcInfoRows
 * turn values already read into TIOParams into rows, leaving unset fields empty.
 * CountDistinctColours supplies the unique-colour count that GeneralInfoRows takes as a parameter.
 */
#include "core/info/image_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/params/iptc.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// Puts a comma before each group of three digits, counted from the right. For 65536 there are five
// digits, and a comma goes before index 2, giving 65,536.
std::string WithThousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Local time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(const struct timespec& ts) {
  // Only whole seconds are shown; the nanoseconds are dropped, and the local time zone applies.
  std::tm local{};
  const time_t t = ts.tv_sec;
  localtime_r(&t, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// T.81 Annex K, tables K.1 and K.2, in zigzag order.
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Rates one table against the standard one of its kind: table 0 against luminance, any other
// against chrominance. Entry i of the file's table is compared with standard entry kZigzag[i]. m
// is the mean entry as a percentage of the standard. An m of 100 gives quality 50, 50 gives (200 -
// 50) / 2 = 75, and 200 gives 5000 / 200 = 25.
int TableQuality(const std::array<int, 64>& entries, int table) {
  const auto& standard = table == 0 ? kLuminance : kChrominance;
  bool allOnes = true;
  double sum = 0;
  for (int i = 0; i < 64; ++i) {
    if (entries[static_cast<size_t>(i)] != 1) allOnes = false;
    sum += entries[static_cast<size_t>(i)] * 100.0 / standard[static_cast<size_t>(kZigzag[static_cast<size_t>(i)])];
  }
  // A table of all ones gives a small m that is not zero, so the formula alone would stay below
  // 100.
  if (allOnes) return 100;
  const double m = sum / 64;
  return Round(m <= 100 ? (200 - m) / 2 : 5000 / m);
}

}  // namespace

// k starts at 1 (KB) and rises only while bytes exceeds 1024^(k+1), stopping at 7 (ZB). So 500
// bytes shows as 0.49 KB and 1536 bytes as 1.5 KB.
std::string FileSizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB"};
  int k = 1;
  while (k < 7 && static_cast<long double>(bytes) > std::pow(1024.0L, k + 1)) ++k;
  const double value = static_cast<double>(static_cast<long double>(bytes) / std::pow(1024.0L, k));
  // "###0.##": two decimals at most, rounded half away from zero, trailing zeros dropped.
  const double hundredths = std::floor(value * 100 + 0.5);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", hundredths / 100);
  // Trailing zeros and then a bare point are removed below, so 1.50 becomes 1.5 and 2.00 becomes
  // 2.
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s + " " + kUnits[k];
}

// bits is bits per sample times samples per pixel. Up to 8 the palette size is spelled out (8
// gives 256 colors), and 12, 15 and 16 get thousands separators. Any other depth reads like 24 bit
// color, and zero or less gives an empty value.
std::string ColourDepthText(int bits) {
  if (bits <= 0) return {};
  if (bits == 1) return "Monochrome";
  if (bits <= 8) return std::to_string(1 << bits) + " colors";
  if (bits == 12) return WithThousands(4096) + " colors";
  if (bits == 15 || bits == 16) return WithThousands(65536) + " colors";
  return std::to_string(bits) + " bit color";
}

// Writes the time as microseconds over 1000000, then divides both by any common factor from 10
// down to 2, repeating until a pass divides nothing. For 0.004 s the steps are 4000/1000000,
// 400/100000, 50/12500, 10/2500, 5/1250 and 1/250. Microseconds are truncated, so 1/3 s stays
// 333333/1000000.
std::string ExposureTimeFraction(double seconds) {
  const double scaled = seconds * 1e6;
  // The clamp keeps the cast to int64_t in range. A non-finite value becomes 0, which then reduces
  // to 0/1.
  int64_t n = std::isfinite(scaled) ? static_cast<int64_t>(std::clamp(scaled, -9.0e18, 9.0e18)) : 0;
  int64_t d = 1000000;
  bool divided = true;
  while (divided) {
    divided = false;
    for (int divisor = 10; divisor >= 2; --divisor) {
      if (n % divisor == 0 && d % divisor == 0) {
        n /= divisor;
        d /= divisor;
        divided = true;
      }
    }
  }
  return std::to_string(n) + "/" + std::to_string(d);
}

// Fifteen significant digits in %g form, so 2.8 prints as 2.8 and 100 as 100.
std::string InfoDouble(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string GpsCoordinateText(double degrees, double minutes, double seconds, const std::string& ref) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.2f\xC2\xB0 %.2f' %.2f'' %s", degrees, minutes, seconds, ref.c_str());
  return buffer;
}

// A width or height of 0 or less means the whole image. Otherwise the rectangle is clamped to the
// image, and an empty result counts 0.
int64_t CountDistinctColours(const TIEBitmap& bitmap, int x, int y, int w, int h) {
  if (bitmap.Empty()) return 0;
  int x0 = 0, y0 = 0, x1 = bitmap.Width(), y1 = bitmap.Height();
  if (w > 0 && h > 0) {
    x0 = std::clamp(x, 0, bitmap.Width());
    y0 = std::clamp(y, 0, bitmap.Height());
    x1 = std::clamp(x + w, 0, bitmap.Width());
    y1 = std::clamp(y + h, 0, bitmap.Height());
  }
  if (x0 >= x1 || y0 >= y1) return 0;
  // Bilevel rows pack eight pixels to a byte, the leftmost in the top bit. The scan stops as soon
  // as both values have been seen.
  if (bitmap.Format() == PixelFormat::BW1) {
    bool seen[2] = {false, false};
    for (int row = y0; row < y1; ++row) {
      const uint8_t* line = bitmap.ScanLine(row);
      for (int col = x0; col < x1; ++col) {
        seen[(line[col >> 3] >> (7 - (col & 7))) & 1] = true;
        if (seen[0] && seen[1]) return 2;
      }
    }
    return seen[0] + seen[1];
  }
  const TIEBitmap converted = bitmap.Format() == PixelFormat::BGR24 ? TIEBitmap() : bitmap.ToBGR24();
  const TIEBitmap& rgb = bitmap.Format() == PixelFormat::BGR24 ? bitmap : converted;
  // One bit per possible colour: 2 MiB, and one pass over the pixels.
  std::vector<uint64_t> seen((1u << 24) / 64, 0);
  int64_t count = 0;
  for (int row = y0; row < y1; ++row) {
    const TRGB* line = rgb.RGBRow(row);
    for (int col = x0; col < x1; ++col) {
      // The 24-bit key selects word key >> 6 and bit key & 63, so each colour is counted only the
      // first time its bit is set.
      const uint32_t key = (static_cast<uint32_t>(line[col].r) << 16) | (line[col].g << 8) | line[col].b;
      uint64_t& word = seen[key >> 6];
      const uint64_t bit = uint64_t{1} << (key & 63);
      if (!(word & bit)) {
        word |= bit;
        ++count;
      }
    }
  }
  return count;
}

namespace {

// A window of the file over its positional reader: the scan moves forward through it, and a
// segment it skips by its length is never read.
class JpegWindow {
 public:
  // Keeps a reference to the reader, so the reader must outlive the window. size is the byte count
  // the scan may reach.
  JpegWindow(const ReadBytesAt& readAt, uint64_t size) : readAt_(readAt), size_(size) {}

  uint64_t Size() const { return size_; }

  // The byte at `at` (< Size()), or nullopt when the file ends early after all.
  std::optional<uint8_t> Byte(uint64_t at) {
    if (!Cover(at)) return std::nullopt;
    return buffer_[static_cast<size_t>(at - start_)];
  }

  // The first 0xFF at or after `from`, or nullopt when there is none before the end.
  std::optional<uint64_t> NextFF(uint64_t from) {
    // Searches only the bytes already loaded, then moves the window to the byte after them and
    // searches again. This goes on until the end or a failed read.
    while (from < size_ && Cover(from)) {
      const size_t at = static_cast<size_t>(from - start_);
      const void* hit = std::memchr(buffer_.data() + at, 0xFF, filled_ - at);
      if (hit)
        return start_ + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - buffer_.data());
      from = start_ + filled_;
    }
    return std::nullopt;
  }

  // `n` bytes from `at` (a segment's payload, at most 65533 bytes); fewer at the end.
  size_t Read(uint64_t at, uint8_t* out, size_t n) {
    size_t got = 0;
    // Copies across window refills, so a payload longer than the rest of the window is read in
    // pieces. A short or failed read ends the loop with the count so far.
    while (got < n && Cover(at + got)) {
      const size_t from = static_cast<size_t>(at + got - start_);
      const size_t take = std::min(n - got, filled_ - from);
      std::memcpy(out + got, buffer_.data() + from, take);
      got += take;
    }
    return got;
  }

 private:
  static constexpr size_t kWindow = size_t{64} << 10;

  // Makes the window hold `at`; false at or past the end.
  bool Cover(uint64_t at) {
    // A byte already loaded is served without reading. Otherwise the window restarts at `at` and
    // loads up to 64 KiB, never past size_; a read that returns nothing makes the byte
    // unavailable.
    if (at >= start_ && at - start_ < filled_) return true;
    if (at >= size_) return false;
    buffer_.resize(kWindow);
    start_ = at;
    filled_ =
        readAt_(at, buffer_.data(), static_cast<size_t>(std::min<uint64_t>(kWindow, size_ - at)));
    return filled_ > 0;
  }

  const ReadBytesAt& readAt_;
  uint64_t size_;
  std::vector<uint8_t> buffer_;
  // The loaded range is [start_, start_ + filled_). filled_ can be less than the buffer when the
  // reader returns fewer bytes.
  uint64_t start_ = 0;
  size_t filled_ = 0;
};

// Start-of-frame codes 0xC0 to 0xCF, leaving out 0xC4, 0xC8 and 0xCC, which share that range but
// are not frame headers.
bool IsFrameHeader(uint8_t code) {
  return code >= 192 && code <= 207 && code != 196 && code != 200 && code != 204;
}

}  // namespace

// Rates each 8- or 16-bit table numbered 0 or 1 in every quantisation segment (219), keeping at
// most 15 ratings. The first frame header names the tables its components use; once a scan has
// begun and all of them are defined, the walk stops. The result is the truncated mean (75 and 76
// give 75), or nullopt when no table 0 or 1 was found.
std::optional<int> EstimateJpegQuality(const ReadBytesAt& readAt, uint64_t size) {
  JpegWindow file(readAt, size);
  std::vector<int> qualities;
  std::vector<uint8_t> segment;
  std::array<bool, 16> defined{};  // table numbers read so far
  std::vector<int> named;          // table numbers of the frame's components
  bool frameSeen = false, scanBegun = false;
  auto namedTablesDefined = [&] {
    return frameSeen && std::all_of(named.begin(), named.end(), [&](int t) {
             return t < 16 && defined[static_cast<size_t>(t)];
           });
  };
  uint64_t i = 0;
  const uint64_t n = file.Size();
  while (i + 1 < n) {
    const auto ff = file.NextFF(i);
    if (!ff || *ff + 1 >= n) break;
    i = *ff;
    const auto codeByte = file.Byte(i + 1);
    if (!codeByte) break;
    const uint8_t code = *codeByte;
    if (code == 0xFF) {
      ++i;  // fill byte: the next one may start the marker
      continue;
    }
    // Codes up to 191 (such as the 0xFF00 stuffing in entropy data) and 208 to 216 have no length
    // field. For these only the two marker bytes are skipped.
    if (code <= 191 || (code >= 208 && code <= 216)) {
      i += 2;
      continue;
    }
    if (code == 217) break;
    if (i + 4 > n) break;
    uint8_t lengthBytes[2];
    if (file.Read(i + 2, lengthBytes, 2) != 2) break;
    // The big-endian length counts its own two bytes, so the payload starts at i + 4 and has
    // length - 2 bytes. end clamps it to a file that stops early.
    const uint64_t length = (uint64_t{lengthBytes[0]} << 8) | lengthBytes[1];
    if (length < 2) break;
    const uint64_t end = std::min(n, i + 2 + length);
    // Only quantisation segments and the first frame header are loaded. Any other segment is
    // skipped by its length without being read.
    if (code == 219 || (IsFrameHeader(code) && !frameSeen)) {
      segment.resize(static_cast<size_t>(end - (i + 4)));
      // Shrunk to what was actually read, so a truncated payload is parsed only as far as it
      // exists.
      segment.resize(file.Read(i + 4, segment.data(), segment.size()));
    }
    if (code == 219) {
      size_t p = 0;
      while (p < segment.size()) {
        // One byte heads each table: precision in the high nibble (0 means one-byte entries,
        // otherwise two-byte big-endian) and the table number in the low nibble. Being a nibble,
        // the number is 0..15, which keeps defined in range.
        const int precision = segment[p] >> 4;
        const int table = segment[p] & 15;
        const size_t entrySize = precision == 0 ? 1 : 2;
        ++p;
        // A table cut short ends this segment's parsing, but tables read before it still count.
        if (p + 64 * entrySize > segment.size()) break;
        std::array<int, 64> entries{};
        for (size_t e = 0; e < 64; ++e)
          entries[e] =
              entrySize == 1 ? segment[p + e] : (segment[p + 2 * e] << 8) | segment[p + 2 * e + 1];
        p += 64 * entrySize;
        defined[static_cast<size_t>(table)] = true;
        if ((table == 0 || table == 1) && qualities.size() < 15) qualities.push_back(TableQuality(entries, table));
      }
    } else if (IsFrameHeader(code) && !frameSeen && segment.size() >= 6) {
      // Precision, height, width, component count, then three bytes a component (the last one
      // its table number).
      frameSeen = true;
      // Byte 5 is the component count, and the loop also stops where the payload ends. A named
      // table above 15 can never count as defined, so the walk then cannot stop early.
      for (size_t c = 0; c < segment[5] && 6 + 3 * c + 2 < segment.size(); ++c)
        named.push_back(segment[6 + 3 * c + 2]);
    } else if (code == 218) {
      scanBegun = true;
    }
    // Skips the whole segment. After a scan header, the entropy data that follows is searched for
    // the next 0xFF.
    i += 2 + length;
    // Past the first scan's header, only a table the frame still lacks can come.
    if (scanBegun && namedTablesDefined()) break;
  }
  if (qualities.empty()) return std::nullopt;
  int sum = 0;
  for (int q : qualities) sum += q;
  return sum / static_cast<int>(qualities.size());
}

std::optional<int> EstimateJpegQuality(std::span<const uint8_t> data) {
  // Serves bytes from the span, fewer at its end and none past it. The span is a view, so its data
  // must stay alive until the scan returns.
  const ReadBytesAt readAt = [data](uint64_t offset, uint8_t* out, size_t size) -> size_t {
    if (offset >= data.size()) return 0;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, data.size() - offset));
    std::memcpy(out, data.data() + offset, take);
    return take;
  };
  return EstimateJpegQuality(readAt, data.size());
}

std::optional<int> EstimateJpegQualityOfFile(const std::string& path) {
  // A failure to open the file gives no estimate rather than an exception.
  int fd = -1;
  try {
    fd = OpenRegularFile(path);
  } catch (const Error&) {
    return std::nullopt;
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // An empty file, or one whose size cannot be read, has no estimate.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return std::nullopt;
  // Reads with pread at absolute offsets, retrying a call interrupted by a signal. It stops at end
  // of file or on an error, and the short count that results makes the window report the end.
  const ReadBytesAt readAt = [fd](uint64_t offset, uint8_t* out, size_t size) -> size_t {
    size_t done = 0;
    while (done < size) {
      const ssize_t r = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  };
  return EstimateJpegQuality(readAt, static_cast<uint64_t>(st.st_size));
}

// IptcInfoRows offers rows only for paths that this or IsTiffExtension recognises.
bool IsJpegExtension(const std::string& path) {
  const std::string e = LowerExtensionOf(path);
  return e == ".jpeg" || e == ".jpg" || e == ".jpe" || e == ".jif" || e == ".jfif";
}

bool IsTiffExtension(const std::string& path) {
  const std::string e = LowerExtensionOf(path);
  return e == ".tiff" || e == ".tif" || e == ".fax" || e == ".g3f" || e == ".g3n";
}

// Throws FileError on an empty path or when statx fails. Sizes, resolution and depth come from
// params rather than from the file, and a negative distinctColours leaves the unique-colour value
// empty.
std::vector<InfoRow> GeneralInfoRows(const std::string& path, const TIOParams& params,
                                     int64_t distinctColours) {
  if (path.empty()) throw FileError("The file name is empty");
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    throw FileError("Cannot read the file times of " + path + ": " + std::strerror(errno));
  struct timespec created {}, modified {};
  modified.tv_sec = sx.stx_mtime.tv_sec;
  modified.tv_nsec = sx.stx_mtime.tv_nsec;
  // The birth time is used only when the file system reports it in stx_mask.
  if (sx.stx_mask & STATX_BTIME) {
    created.tv_sec = sx.stx_btime.tv_sec;
    created.tv_nsec = sx.stx_btime.tv_nsec;
  } else {
    created = modified;  // file systems without a birth time
  }
  std::vector<InfoRow> rows = {
      {"File Name:", FileNameOf(path)},
      {"Directory:", FolderOf(path)},
      {"Full Path:", path},
      {"File Size:", FileSizeText(sx.stx_size)},
      {"Creation Time:", LocalTimeText(created)},
      {"Last Modification Time:", LocalTimeText(modified)},
      {"Resolution:", std::to_string(params.DpiX) + " x " + std::to_string(params.DpiY) + " DPI"},
      {"Original Size:", std::to_string(params.OriginalWidth) + " x " + std::to_string(params.OriginalHeight) + " pixels"},
      {"Current Size:", std::to_string(params.Width) + " x " + std::to_string(params.Height) + " pixels"},
      {"Color Depth:", ColourDepthText(params.BitsPerSample * params.SamplesPerPixel)},
      {"Number of Unique Colors:", distinctColours >= 0 ? std::to_string(distinctColours) : std::string()},
  };
  // Only .jpg and .jpeg get the quality row, not every extension IsJpegExtension accepts. The
  // value stays empty when no estimate could be made.
  const std::string e = LowerExtensionOf(path);
  if (e == ".jpg" || e == ".jpeg") {
    // Read through a window of the file's head: never the whole file, whatever follows it.
    std::string quality;
    try {
      if (const auto q = EstimateJpegQualityOfFile(path)) quality = std::to_string(*q) + "%";
    } catch (...) {
      quality.clear();  // the estimate never fails the window
    }
    rows.push_back({"Estimated Quality:", quality});
  }
  return rows;
}

// Returns no rows for an extension that cannot be read. i and d give an empty value when a field
// equals its unset marker, and xp keeps text only up to the first NUL.
std::vector<InfoRow> ExifInfoRows(const std::string& path, const TIOParams& p) {
  if (!IsReadableExtension(path)) return {};
  // A field still holding its unset value was not in the file: its row stays empty rather than
  // showing the placeholder (-1, -1000, 0/1 sec) as if the camera had written it.
  auto i = [](int32_t v, int32_t unset) { return v == unset ? std::string() : std::to_string(v); };
  auto d = [](double v, double unset) { return v == unset ? std::string() : InfoDouble(v); };
  auto xp = [](const std::string& s) { return s.substr(0, s.find('\0')); };
  // Subject area: the values up to the last one the file gave.
  std::string area;
  // last stays 4 when every value is -1, which leaves the row empty. Otherwise values up to the
  // last set one are joined: {10, 20, -1, -1} gives 10, 20 and {5, -1, 7, -1} gives 5, -1, 7.
  size_t last = 4;
  for (size_t k = 0; k < 4; ++k)
    if (p.EXIF_SubjectArea[k] != -1) last = k;
  if (last < 4)
    for (size_t k = 0; k <= last; ++k)
      area += (k ? ", " : "") + std::to_string(p.EXIF_SubjectArea[k]);
  std::string iso;
  // The second rating is added only when it is non-zero, and both zero leaves the row empty.
  if (p.EXIF_ISOSpeedRatings[0] != 0 || p.EXIF_ISOSpeedRatings[1] != 0) {
    iso = std::to_string(p.EXIF_ISOSpeedRatings[0]);
    if (p.EXIF_ISOSpeedRatings[1] != 0) iso += ", " + std::to_string(p.EXIF_ISOSpeedRatings[1]);
  }
  // A read coordinate always carries its reference (N/S, E/W) after normalisation.
  auto gps = [](double deg, double min, double sec, const std::string& ref) {
    return ref.empty() ? std::string() : GpsCoordinateText(deg, min, sec, ref);
  };
  // An altitude of 0 with no reference counts as absent, but a reference alone still shows the
  // value, even 0.
  const bool altitude = !p.EXIF_GPSAltitudeRef.empty() || p.EXIF_GPSAltitude != 0;
  std::vector<InfoRow> rows = {
      {"Image Description", p.EXIF_ImageDescription},
      {"Make", p.EXIF_Make},
      {"Model", p.EXIF_Model},
      {"Orientation", i(p.EXIF_Orientation, 0)},
      {"X Resolution", d(p.EXIF_XResolution, 0)},
      {"Y Resolution", d(p.EXIF_YResolution, 0)},
      {"Software", p.EXIF_Software},
      {"Date/Time", p.EXIF_DateTime},
      {"Copyright", p.EXIF_Copyright},
      {"Exposure Time", p.EXIF_ExposureTime == -1 ? std::string() : ExposureTimeFraction(p.EXIF_ExposureTime) + " sec"},
      {"F-Number", d(p.EXIF_FNumber, -1)},
      {"Exposure Program", i(p.EXIF_ExposureProgram, -1)},
      {"Exif Version", p.EXIF_ExifVersion},
      {"Date/Time Original", p.EXIF_DateTimeOriginal},
      {"Date/Time Digitized", p.EXIF_DateTimeDigitized},
      {"Compressed Bits Per Pixel", d(p.EXIF_CompressedBitsPerPixel, 0)},
      {"Shutter Speed Value", d(p.EXIF_ShutterSpeedValue, -1)},
      {"Aperture Value", d(p.EXIF_ApertureValue, -1)},
      {"Brightness Value", d(p.EXIF_BrightnessValue, -1000)},
      {"Exposure Bias Value", d(p.EXIF_ExposureBiasValue, -1000)},
      {"Max Aperture Value", d(p.EXIF_MaxApertureValue, -1000)},
      {"Subject Distance", d(p.EXIF_SubjectDistance, -1)},
      {"Metering Mode", i(p.EXIF_MeteringMode, -1)},
      {"Light Source", i(p.EXIF_LightSource, -1)},
      {"Flash", i(p.EXIF_Flash, -1)},
      {"Focal Length", d(p.EXIF_FocalLength, -1)},
      {"Subsec Time", p.EXIF_SubsecTime},
      {"Subsec Time Original", p.EXIF_SubsecTimeOriginal},
      {"Subsec Time Digitized", p.EXIF_SubsecTimeDigitized},
      {"FlashPix Version", p.EXIF_FlashPixVersion},
      {"Color Space", i(p.EXIF_ColorSpace, -1)},
      {"Exif Image Width", i(p.EXIF_ExifImageWidth, 0)},
      {"Exif Image Height", i(p.EXIF_ExifImageHeight, 0)},
      {"Related Sound File", p.EXIF_RelatedSoundFile},
      {"FocalPlane X Resolution", d(p.EXIF_FocalPlaneXResolution, -1)},
      {"FocalPlane Y Resolution", d(p.EXIF_FocalPlaneYResolution, -1)},
      {"FocalPlane Resolution Unit", i(p.EXIF_FocalPlaneResolutionUnit, -1)},
      {"Exposure Index", d(p.EXIF_ExposureIndex, -1)},
      {"Sensing Method", i(p.EXIF_SensingMethod, -1)},
      {"File Source", i(p.EXIF_FileSource, -1)},
      {"Scene Type", i(p.EXIF_SceneType, -1)},
      {"User Comment", p.EXIF_UserComment},
      {"Camera Owner Name", p.EXIF_CameraOwnerName},
      {"Body Serial Number", p.EXIF_BodySerialNumber},
      {"Lens Make", p.EXIF_LensMake},
      {"Lens Model", p.EXIF_LensModel},
      {"Lens Serial Number", p.EXIF_LensSerialNumber},
      {"Gamma", d(p.EXIF_Gamma, -1)},
      {"Subject Area", area},
      {"Subject Location X", i(p.EXIF_SubjectLocationX, -1)},
      {"Subject Location Y", i(p.EXIF_SubjectLocationY, -1)},
      {"XP Title", xp(p.EXIF_XPTitle)},
      {"XP Comment", xp(p.EXIF_XPComment)},
      {"XP Author", xp(p.EXIF_XPAuthor)},
      {"XP Keywords", xp(p.EXIF_XPKeywords)},
      {"XP Subject", xp(p.EXIF_XPSubject)},
      {"GPS Version ID", p.EXIF_GPSVersionID},
      {"GPS Datestamp", p.EXIF_GPSDateStamp},
      {"GPS Altitude", altitude ? InfoDouble(p.EXIF_GPSAltitude) : std::string()},
      {"GPS Latitude", gps(p.EXIF_GPSLatitudeDegrees, p.EXIF_GPSLatitudeMinutes, p.EXIF_GPSLatitudeSeconds,
                           p.EXIF_GPSLatitudeRef)},
      {"GPS Longitude", gps(p.EXIF_GPSLongitudeDegrees, p.EXIF_GPSLongitudeMinutes,
                            p.EXIF_GPSLongitudeSeconds, p.EXIF_GPSLongitudeRef)},
      // Beyond the 61 rows: the record has the ISO speed, and people look for it first.
      {"ISO Speed Ratings", iso},
  };
  // Without EXIF data every value is cleared while the labels stay, so the list keeps the same
  // length.
  if (!p.EXIF_HasEXIFData)
    for (InfoRow& r : rows) r.value.clear();
  return rows;
}

// Returns no rows unless the extension is a JPEG or TIFF one. In Photoshop mode the rows follow
// PhotoshopIPTCFields, each read from record 2 by its dataset, so the list is fixed whatever the
// file holds. Otherwise each stored item becomes one row labelled (record, dataset).
std::vector<InfoRow> IptcInfoRows(const std::string& path, const TIOParams& params, bool photoshopMode) {
  if (!IsJpegExtension(path) && !IsTiffExtension(path)) return {};
  std::vector<InfoRow> rows;
  if (photoshopMode) {
    for (const PhotoshopIptcField& f : PhotoshopIPTCFields())
      rows.push_back({f.name, ReadIPTCField(params.IPTC_Info, 2, f.dataset)});
  } else {
    for (int k = 0; k < params.IPTC_Info.Count(); ++k) {
      const IptcItem& item = params.IPTC_Info.Item(k);
      rows.push_back({"(" + std::to_string(item.record) + ", " + std::to_string(item.dataset) + ")",
                      params.IPTC_Info.CleanedText(k)});
    }
  }
  return rows;
}

}  // namespace vantrel
