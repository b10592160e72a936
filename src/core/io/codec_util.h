#pragma once
// Small helpers shared by the codecs.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/params/io_params.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {

// Sets the description fields a reader always fills.
void SetLoadedImageInfo(TIOParams& params, int32_t fileType, int width, int height,
                        int bitsPerSample, int samplesPerPixel);

// The image as 24-bit BGR, or as-is when it is already (no copy).
const TIEBitmap& AsBGR24(const TIEBitmap& bitmap, TIEBitmap& storage);
// The image as 8-bit grey (luminance), or as-is.
const TIEBitmap& AsGray8(const TIEBitmap& bitmap, TIEBitmap& storage);

// Fails with "The image is empty." for writers handed nothing to write.
void RequireImage(const TIEBitmap& bitmap);

// Reads the orientation tag (274) from a TIFF-form EXIF block ("II*\0" or "MM\0*" header);
// 0 when absent or unreadable.
int ExifOrientationFromTiff(std::span<const uint8_t> tiff);

// One row of 8-bit three-sample pixels with the first and third samples exchanged (RGB <-> BGR);
// `src` and `dst` may be the same row.
void SwapRedBlueRow(const uint8_t* src, uint8_t* dst, size_t pixels);

// One row of BGRA pixels into BGR and, when `alpha` is given, the alpha plane's row. Returns
// whether any alpha value is above 0 (files that leave the fourth byte at 0 mean no alpha).
bool SplitBgraRow(const uint8_t* bgra, uint8_t* bgr, uint8_t* alpha, size_t pixels);

// Writes a file row by row through a small buffer that is reused band after band, so that a
// large image never needs a second whole-image buffer. `fill(y, row)` writes row y's bytes.
void WriteRowsInBands(AtomicFile& sink, int height, size_t rowBytes,
                      const std::function<void(int y, uint8_t* row)>& fill);

// A 16-bit alpha sample as the 8-bit alpha plane holds it: the nearest of a / 257 (never a tie).
inline uint8_t AlphaFrom16(unsigned a) {
  return static_cast<uint8_t>((a * 255u + 32767u) / 65535u);
}

// Growing byte buffer for writers that produce the file in memory.
using ByteBuffer = std::vector<uint8_t>;
inline void PutU8(ByteBuffer& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
inline void PutU16LE(ByteBuffer& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32LE(ByteBuffer& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16BE(ByteBuffer& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void PutU32BE(ByteBuffer& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutText(ByteBuffer& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Bounds-checked big/little-endian reads at an offset; throw a format error naming `what`.
uint32_t GetU16LE(std::span<const uint8_t> d, size_t at, const char* what);
uint32_t GetU32LE(std::span<const uint8_t> d, size_t at, const char* what);
uint32_t GetU16BE(std::span<const uint8_t> d, size_t at, const char* what);
uint32_t GetU32BE(std::span<const uint8_t> d, size_t at, const char* what);

// "The PNG file is damaged (reason)." - the one wording for damaged input.
[[noreturn]] void ThrowDamaged(const char* format, const std::string& reason);

// Largest image a reader accepts (sides and pixels), so a forged header cannot make us
// allocate gigabytes.
constexpr int kMaxSide = 65535;
constexpr int64_t kMaxPixels = int64_t{1} << 29;
void CheckImageSize(const char* format, int64_t width, int64_t height);

// A frame whose pixels the file's bytes cannot hold is damaged, whatever its header says: a few
// bytes claiming 23170 x 23170 pixels would otherwise have their gigabytes set aside (and a
// decoder that pads what is missing would hand back a grey picture as if it were the photo).
// `smallestBytes` is the format's smallest possible encoding of the frame (a lower bound that
// no valid file goes below: each reader derives it from its coding), `availableBytes` what the
// file holds for it. Readers call this before any pixel memory is set aside:
// "The JPEG file is damaged (23170 x 23170 pixels need at least 1572864 bytes; it has 31744)."
void RequireRoomForFrame(const char* format, int64_t width, int64_t height, uint64_t smallestBytes,
                         uint64_t availableBytes);

}  // namespace vantrel::codecs
