/*
 * Shared helpers for the codecs. Readers use the bounds-checked endian reads, CheckImageSize and
 * RequireRoomForFrame to reject damaged or oversized headers before they set aside pixel memory,
 * then SetLoadedImageInfo to record what they decoded. Writers use RequireImage, the
 * AsBGR24/AsGray8 converters, the row helpers and WriteRowsInBands to stream pixels to the sink.
 * Damaged input is reported through ThrowDamaged, so the wording stays the same everywhere. The
 * private Get16/Get32 do no bounds checks: the public GetU* wrappers call Need first, while
 * ExifOrientationFromTiff checks its own bounds and returns 0 instead of throwing.
 */
#include "core/io/codec_util.h"

#include <algorithm>

#include "core/util/error.h"

namespace vantrel::codecs {

// Both the current and the original dimensions receive the decoded size, so any earlier values in
// params are overwritten.
void SetLoadedImageInfo(TIOParams& params, int32_t fileType, int width, int height,
                        int bitsPerSample, int samplesPerPixel) {
  params.FileType = fileType;
  params.Width = width;
  params.Height = height;
  params.OriginalWidth = width;
  params.OriginalHeight = height;
  params.BitsPerSample = bitsPerSample;
  params.SamplesPerPixel = samplesPerPixel;
}

// The result refers either to the argument or to storage, so it stays valid only while both live;
// storage is assigned only when a conversion is needed.
const TIEBitmap& AsBGR24(const TIEBitmap& bitmap, TIEBitmap& storage) {
  if (bitmap.Format() == PixelFormat::BGR24) return bitmap;
  storage = bitmap.ToBGR24();
  return storage;
}

const TIEBitmap& AsGray8(const TIEBitmap& bitmap, TIEBitmap& storage) {
  if (bitmap.Format() == PixelFormat::Gray8) return bitmap;
  storage = bitmap.ConvertedTo(PixelFormat::Gray8);
  return storage;
}

// The first sample is saved before any write, which is what allows src and dst to be the same row:
// dst[3i] overwrites it before dst[3i+2] takes it.
void SwapRedBlueRow(const uint8_t* src, uint8_t* dst, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t first = src[3 * i];
    dst[3 * i + 1] = src[3 * i + 1];
    dst[3 * i] = src[3 * i + 2];
    dst[3 * i + 2] = first;
  }
}

// The alpha check is an OR of all alpha bytes, so a row of zeros gives false; with alpha null
// nothing is collected and the result is always false.
bool SplitBgraRow(const uint8_t* bgra, uint8_t* bgr, uint8_t* alpha, size_t pixels) {
  uint8_t any = 0;
  for (size_t i = 0; i < pixels; ++i) {
    bgr[3 * i] = bgra[4 * i];
    bgr[3 * i + 1] = bgra[4 * i + 1];
    bgr[3 * i + 2] = bgra[4 * i + 2];
    if (alpha) {
      alpha[i] = bgra[4 * i + 3];
      any |= alpha[i];
    }
  }
  return any != 0;
}

void WriteRowsInBands(AtomicFile& sink, int height, size_t rowBytes,
                      const std::function<void(int y, uint8_t* row)>& fill) {
  // About 1 MiB a band: large enough that the writes cost little, small enough to stay in cache.
  const size_t bandRows = std::clamp<size_t>((size_t{1} << 20) / std::max<size_t>(rowBytes, 1), 1,
                                             static_cast<size_t>(std::max(height, 1)));
  // Example: rowBytes 3000 gives 1048576 / 3000 = 349 rows a band, and a 100-row image clamps that
  // to 100. With height 0 the upper bound is 1 and the loop below never runs.
  std::vector<uint8_t> band(bandRows * rowBytes);
  for (int y0 = 0; y0 < height; y0 += static_cast<int>(bandRows)) {
    // The last band may be short; only its filled rows are written.
    const int rows = std::min(height - y0, static_cast<int>(bandRows));
    for (int i = 0; i < rows; ++i) fill(y0 + i, band.data() + static_cast<size_t>(i) * rowBytes);
    sink.Write({band.data(), static_cast<size_t>(rows) * rowBytes});
  }
}

void RequireImage(const TIEBitmap& bitmap) {
  if (bitmap.Empty()) throw Error("The image is empty.");
}

namespace {
uint32_t Get16(std::span<const uint8_t> d, size_t at, bool le) {
  return le ? (d[at] | d[at + 1] << 8) : (d[at] << 8 | d[at + 1]);
}
uint32_t Get32(std::span<const uint8_t> d, size_t at, bool le) {
  return le ? (uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
               uint32_t{d[at + 3]} << 24)
            : (uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 |
               uint32_t{d[at + 3]});
}
void Need(std::span<const uint8_t> d, size_t at, size_t n, const char* what) {
  // Testing at > size first keeps size - at from wrapping around.
  if (at > d.size() || d.size() - at < n) ThrowDamaged(what, "it ends early");
}
}  // namespace

int ExifOrientationFromTiff(std::span<const uint8_t> tiff) {
  // The first eight bytes hold the byte-order mark, the TIFF magic 42 and the offset of the first
  // IFD.
  if (tiff.size() < 8) return 0;
  bool le;
  if (tiff[0] == 'I' && tiff[1] == 'I') le = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M') le = false;
  else return 0;
  if (Get16(tiff, 2, le) != 42) return 0;
  const size_t ifd = Get32(tiff, 4, le);
  // The IFD's two-byte entry count must lie inside the block.
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 0;
  const size_t count = Get16(tiff, ifd, le);
  // Entries are 12 bytes each and follow the count; an entry that runs past the end stops the
  // search with 0 rather than a throw.
  for (size_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (e > tiff.size() || tiff.size() - e < 12) return 0;
    // Only the first orientation entry decides. Its value fits in four bytes, so it sits in the
    // entry's value field at offset 8 rather than behind an offset.
    if (Get16(tiff, e, le) != 274) continue;
    const uint32_t type = Get16(tiff, e + 2, le);
    if (type == 3) return static_cast<int>(Get16(tiff, e + 8, le));  // SHORT, in place
    if (type == 4) return static_cast<int>(Get32(tiff, e + 8, le));  // LONG (seen in the wild)
    return 0;
  }
  return 0;
}

uint32_t GetU16LE(std::span<const uint8_t> d, size_t at, const char* what) {
  Need(d, at, 2, what);
  return Get16(d, at, true);
}
uint32_t GetU32LE(std::span<const uint8_t> d, size_t at, const char* what) {
  Need(d, at, 4, what);
  return Get32(d, at, true);
}
uint32_t GetU16BE(std::span<const uint8_t> d, size_t at, const char* what) {
  Need(d, at, 2, what);
  return Get16(d, at, false);
}
uint32_t GetU32BE(std::span<const uint8_t> d, size_t at, const char* what) {
  Need(d, at, 4, what);
  return Get32(d, at, false);
}

void ThrowDamaged(const char* format, const std::string& reason) {
  throw Error(std::string("The ") + format + " file is damaged (" + reason + ").");
}

void CheckImageSize(const char* format, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) ThrowDamaged(format, "the image has no pixels");
  // Short-circuiting means the product is formed only once both sides are at most 65535, so it
  // cannot overflow int64. Example: 30000 x 20000 passes the side test, but its 600000000 pixels
  // exceed the 536870912 limit.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    throw Error(std::string("The ") + format + " image is too large (" + std::to_string(width) +
                " x " + std::to_string(height) + " pixels).");
}

void RequireRoomForFrame(const char* format, int64_t width, int64_t height, uint64_t smallestBytes,
                         uint64_t availableBytes) {
  // Equal counts pass; only a strict shortfall is damage.
  if (availableBytes >= smallestBytes) return;
  ThrowDamaged(format, std::to_string(width) + " x " + std::to_string(height) +
                           " pixels need at least " + std::to_string(smallestBytes) +
                           " bytes; it has " + std::to_string(availableBytes));
}

}  // namespace vantrel::codecs
