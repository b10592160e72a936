#pragma once
// TIEBitmap: the one bitmap type of the program.
//
// Rows are stored top to bottom; row y starts at ScanLine(y) and rows are Stride() bytes apart
// (a multiple of 4, so a row can be handed to a QImage without a copy). Pixel layouts:
//   BW1     1 bit per pixel, most significant bit first, 1 = white, 0 = black
//   Gray8   1 byte
//   Gray16  uint16 per pixel, native (little-endian) order
//   BGR24   blue, green, red  (TRGB) - the format every editing algorithm works on
//   BGRX32  blue, green, red, unused
//   RGB48   red, green, blue as uint16
// An optional 8-bit alpha plane (Width() bytes per row, no padding) travels with the pixels.
//
// Copies are deep. Buffers come from the pixel-memory cache, so allocating a bitmap of a size
// that was freed recently is cheap. Allocate() leaves pixel contents unspecified.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/image/colors.h"
#include "core/image/pixel_memory.h"

namespace vantrel {

enum class PixelFormat : uint8_t { None = 0, BW1, Gray8, Gray16, BGR24, BGRX32, RGB48 };

int BitsPerPixel(PixelFormat format);
const char* PixelFormatName(PixelFormat format);  // "1-bit", "8-bit gray", ...

class TIEBitmap {
 public:
  TIEBitmap() = default;
  TIEBitmap(int width, int height, PixelFormat format) { Allocate(width, height, format); }
  TIEBitmap(const TIEBitmap& other);
  TIEBitmap& operator=(const TIEBitmap& other);
  // A bitmap moved from is empty (no size, no pixels), never a size without its pixels.
  TIEBitmap(TIEBitmap&& other) noexcept { Swap(other); }
  TIEBitmap& operator=(TIEBitmap&& other) noexcept {
    if (this != &other) {
      TIEBitmap gone(std::move(other));
      Swap(gone);
    }
    return *this;
  }

  // Sets size and format. Contents (and alpha, if kept) are unspecified. A size of 0 on either
  // side gives an empty bitmap. Throws vantrel::Error for negative or absurd sizes.
  void Allocate(int width, int height, PixelFormat format);
  void Clear();  // empty, no alpha
  void Swap(TIEBitmap& other) noexcept;

  bool Empty() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  int BitsPerPixel() const { return vantrel::BitsPerPixel(format_); }
  size_t Stride() const { return stride_; }
  size_t RowBytes() const;  // bytes of pixel data in one row (without padding)
  uint8_t* ScanLine(int y) { return pixels_.Data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return pixels_.Data() + static_cast<size_t>(y) * stride_; }
  uint8_t* Bits() { return pixels_.Data(); }
  const uint8_t* Bits() const { return pixels_.Data(); }
  size_t ByteSize() const { return stride_ * static_cast<size_t>(height_); }

  TRGB* RGBRow(int y) { return reinterpret_cast<TRGB*>(ScanLine(y)); }  // BGR24 only
  const TRGB* RGBRow(int y) const { return reinterpret_cast<const TRGB*>(ScanLine(y)); }

  // Alpha plane.
  bool HasAlpha() const { return hasAlpha_; }
  void AddAlpha(uint8_t fill = 255);  // creates the plane (filled) if missing
  void RemoveAlpha();
  uint8_t* AlphaLine(int y) { return alpha_.Data() + static_cast<size_t>(y) * width_; }
  const uint8_t* AlphaLine(int y) const { return alpha_.Data() + static_cast<size_t>(y) * width_; }
  // Set when every alpha value is known to be 255; resamplers carry it over to the target.
  bool AlphaFullyOpaque() const { return alphaFullyOpaque_; }
  void SetAlphaFullyOpaque(bool v) { alphaFullyOpaque_ = v; }

  // Colour of one pixel in any format, and setting it (grey formats take the luminance
  // Round(0.299 R + 0.587 G + 0.114 B); BW1 takes white when that is >= 128).
  TRGB GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TRGB colour);

  void Fill(TRGB colour);
  void Fill(TColor colour) { Fill(TColor2TRGB(colour)); }

  // A copy of the rectangle clipped to the bitmap (alpha included).
  TIEBitmap Crop(int x, int y, int width, int height) const;
  // The same rectangle, clipped likewise, made in place: rows move up within this bitmap's own
  // memory, so no fresh memory is touched (first touches of fresh pages are costly).
  void CropInPlace(int x, int y, int width, int height);
  // Copies `source` (any size, same format) into this bitmap at (x, y), clipped.
  void CopyRect(const TIEBitmap& source, int x, int y);

  // Conversion of any format to 24-bit BGR (alpha kept). 16-bit samples keep their high byte.
  TIEBitmap ToBGR24() const;
  void ConvertToBGR24();
  // Conversion to another format (BGR24 -> Gray8 by luminance, -> BW1 by threshold 128, ...).
  TIEBitmap ConvertedTo(PixelFormat format) const;

  // Same size, format and pixel bytes (padding ignored); alpha compared when either has one.
  bool SamePixels(const TIEBitmap& other) const;

 private:
  PixelMemory pixels_;
  PixelMemory alpha_;
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  PixelFormat format_ = PixelFormat::None;
  bool hasAlpha_ = false;
  bool alphaFullyOpaque_ = false;
};

}  // namespace vantrel
