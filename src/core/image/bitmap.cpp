/*
 * Implements a bitmap that owns a pixel buffer with rows padded to 4 bytes and an optional alpha
 * plane of one unpadded byte per pixel. Allocate sets the geometry that every other method relies
 * on. GetPixel and SetPixel translate between each packed format and an 8-bit TRGB. The cropping
 * and converting methods copy rows with memcpy where the layout allows, and go pixel by pixel
 * through those two for 1-bit or differing formats. The methods that change the size also resize
 * or move the alpha plane with the pixels.
 */
#include "core/image/bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/util/error.h"
#include "core/util/rounding.h"

namespace vantrel {

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::BW1: return 1;
    case PixelFormat::Gray8: return 8;
    case PixelFormat::Gray16: return 16;
    case PixelFormat::BGR24: return 24;
    case PixelFormat::BGRX32: return 32;
    case PixelFormat::RGB48: return 48;
    case PixelFormat::None: break;
  }
  return 0;
}

const char* PixelFormatName(PixelFormat format) {
  switch (format) {
    case PixelFormat::BW1: return "1-bit";
    case PixelFormat::Gray8: return "8-bit gray";
    case PixelFormat::Gray16: return "16-bit gray";
    case PixelFormat::BGR24: return "24-bit RGB";
    case PixelFormat::BGRX32: return "32-bit RGB";
    case PixelFormat::RGB48: return "48-bit RGB";
    case PixelFormat::None: break;
  }
  return "none";
}

namespace {

// Limits that Allocate enforces before any memory is requested: at most 1 << 20 pixels a side and
// 16 GiB of padded pixel rows.
constexpr int kMaxSide = 1 << 20;
constexpr size_t kMaxBytes = size_t{16} << 30;

// Weighted sum with the Rec. 601 luma weights, rounded and clamped: pure red (255, 0, 0) gives
// 76.245, so 76.
uint8_t Luminance(TRGB c) { return ClampByte(Round(0.299 * c.r + 0.587 * c.g + 0.114 * c.b)); }

}  // namespace

// Reuses operator= so the two copy paths cannot differ.
TIEBitmap::TIEBitmap(const TIEBitmap& other) { *this = other; }

TIEBitmap& TIEBitmap::operator=(const TIEBitmap& other) {
  if (this == &other) return *this;
  // Allocate gives this bitmap the source's geometry and stride, so one memcpy of ByteSize covers
  // the buffer. An empty source copies no bytes and drops any alpha.
  Allocate(other.width_, other.height_, other.format_);
  if (!Empty()) std::memcpy(pixels_.Data(), other.pixels_.Data(), ByteSize());
  if (other.hasAlpha_ && !Empty()) {
    alpha_.Allocate(static_cast<size_t>(width_) * height_);
    std::memcpy(alpha_.Data(), other.alpha_.Data(), alpha_.Size());
    hasAlpha_ = true;
  } else {
    RemoveAlpha();
  }
  alphaFullyOpaque_ = other.alphaFullyOpaque_;
  return *this;
}

size_t TIEBitmap::RowBytes() const {
  // Packed bytes of one row without padding: a 10-pixel BW1 row is (10 + 7) / 8 = 2 bytes, a
  // 10-pixel BGR24 row 30.
  return (static_cast<size_t>(width_) * vantrel::BitsPerPixel(format_) + 7) / 8;
}

void TIEBitmap::Allocate(int width, int height, PixelFormat format) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    throw Error("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  // An empty size or no format releases everything, alpha included, yet keeps the format asked
  // for.
  if (width == 0 || height == 0 || format == PixelFormat::None) {
    Clear();
    format_ = format;
    return;
  }
  const size_t rowBytes = (static_cast<size_t>(width) * vantrel::BitsPerPixel(format) + 7) / 8;
  // Rows are padded to a multiple of 4 bytes: 30 bytes of row give a stride of 32.
  const size_t stride = (rowBytes + 3) & ~size_t{3};
  // Sizes are checked before any member changes, so a rejected request leaves the bitmap as it
  // was.
  if (stride * static_cast<size_t>(height) > kMaxBytes)
    throw Error("Bitmap too large: " + std::to_string(width) + " x " + std::to_string(height));
  pixels_.Allocate(stride * static_cast<size_t>(height));
  const bool sizeChanged = width != width_ || height != height_;
  width_ = width;
  height_ = height;
  stride_ = stride;
  format_ = format;
  // The alpha plane is reallocated only when the size changes. A plane asked for by AddAlpha on an
  // empty bitmap gets its buffer here.
  if (hasAlpha_ && sizeChanged) alpha_.Allocate(static_cast<size_t>(width) * height);
}

void TIEBitmap::Clear() {
  pixels_.Release();
  alpha_.Release();
  width_ = height_ = 0;
  stride_ = 0;
  format_ = PixelFormat::None;
  hasAlpha_ = false;
  alphaFullyOpaque_ = false;
}

void TIEBitmap::Swap(TIEBitmap& other) noexcept {
  std::swap(pixels_, other.pixels_);
  std::swap(alpha_, other.alpha_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(stride_, other.stride_);
  std::swap(format_, other.format_);
  std::swap(hasAlpha_, other.hasAlpha_);
  std::swap(alphaFullyOpaque_, other.alphaFullyOpaque_);
}

void TIEBitmap::AddAlpha(uint8_t fill) {
  if (hasAlpha_) return;
  hasAlpha_ = true;
  // The opaque flag records only whether the fill was 255. A second AddAlpha keeps the existing
  // plane and ignores fill.
  alphaFullyOpaque_ = fill == 255;
  if (Empty()) return;
  alpha_.Allocate(static_cast<size_t>(width_) * height_);
  std::memset(alpha_.Data(), fill, alpha_.Size());
}

void TIEBitmap::RemoveAlpha() {
  alpha_.Release();
  hasAlpha_ = false;
  alphaFullyOpaque_ = false;
}

// x and y are not checked against the bitmap, so callers must keep them inside. A 16-bit sample
// gives its high byte, so 0x1234 reads as 0x12.
TRGB TIEBitmap::GetPixel(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::BW1: {
      // The most significant bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
      const uint8_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
      return TRGB{v, v, v};
    }
    case PixelFormat::Gray8: return TRGB{row[x], row[x], row[x]};
    case PixelFormat::Gray16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      const auto b = static_cast<uint8_t>(v >> 8);
      return TRGB{b, b, b};
    }
    case PixelFormat::BGR24: return TRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    case PixelFormat::BGRX32: return TRGB{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
    // RGB48 keeps red first in memory, unlike BGR24 and BGRX32, and its samples are in the
    // machine's byte order through memcpy.
    case PixelFormat::RGB48: {
      uint16_t v[3];
      std::memcpy(v, row + 6 * x, 6);
      return CreateRGB(static_cast<uint8_t>(v[0] >> 8), static_cast<uint8_t>(v[1] >> 8),
                       static_cast<uint8_t>(v[2] >> 8));
    }
    case PixelFormat::None: break;
  }
  return TRGB{};
}

void TIEBitmap::SetPixel(int x, int y, TRGB c) {
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::BW1: {
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      // 1-bit pixels are thresholded on luminance: (200, 100, 50) gives 124, below 128, so the bit
      // is cleared.
      if (Luminance(c) >= 128) row[x >> 3] |= mask;
      else row[x >> 3] &= static_cast<uint8_t>(~mask);
      break;
    }
    case PixelFormat::Gray8: row[x] = Luminance(c); break;
    case PixelFormat::Gray16: {
      // Multiplying by 257 spreads 0..255 over 0..65535: 255 becomes 65535 and 128 becomes 32896,
      // whose high byte reads back as 128.
      const uint16_t v = static_cast<uint16_t>(Luminance(c) * 257);
      std::memcpy(row + 2 * x, &v, 2);
      break;
    }
    case PixelFormat::BGR24:
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
      break;
    case PixelFormat::BGRX32:
      row[4 * x] = c.b;
      row[4 * x + 1] = c.g;
      row[4 * x + 2] = c.r;
      row[4 * x + 3] = 0;
      break;
    case PixelFormat::RGB48: {
      const uint16_t v[3] = {static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                             static_cast<uint16_t>(c.b * 257)};
      std::memcpy(row + 6 * x, v, 6);
      break;
    }
    case PixelFormat::None: break;
  }
}

void TIEBitmap::Fill(TRGB c) {
  if (Empty()) return;
  // Only row 0 is written pixel by pixel. Every other row gets a copy of its RowBytes, leaving the
  // stride padding alone.
  if (format_ == PixelFormat::BGR24) {
    TRGB* row0 = RGBRow(0);
    std::fill(row0, row0 + width_, c);
  } else {
    for (int x = 0; x < width_; ++x) SetPixel(x, 0, c);
  }
  for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), ScanLine(0), RowBytes());
}

TIEBitmap TIEBitmap::Crop(int x, int y, int width, int height) const {
  // The rectangle is clipped to the bitmap, and a negative width or height counts as 0. On a 100 x
  // 50 bitmap, Crop(-10, 40, 30, 30) keeps x 0..20 and y 40..50, a 20 x 10 result.
  const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  const int x1 = std::clamp(x + std::max(width, 0), 0, width_);
  const int y1 = std::clamp(y + std::max(height, 0), 0, height_);
  TIEBitmap out(x1 - x0, y1 - y0, format_);
  if (out.Empty()) return out;
  // 1-bit rows cannot be copied bytewise, since x0 need not fall on a byte boundary.
  if (format_ == PixelFormat::BW1) {
    for (int yy = 0; yy < out.height_; ++yy)
      for (int xx = 0; xx < out.width_; ++xx) out.SetPixel(xx, yy, GetPixel(x0 + xx, y0 + yy));
  } else {
    const size_t bpp = static_cast<size_t>(BitsPerPixel() / 8);
    for (int yy = 0; yy < out.height_; ++yy)
      std::memcpy(out.ScanLine(yy), ScanLine(y0 + yy) + bpp * x0, bpp * out.width_);
  }
  if (hasAlpha_) {
    out.AddAlpha();
    for (int yy = 0; yy < out.height_; ++yy)
      std::memcpy(out.AlphaLine(yy), AlphaLine(y0 + yy) + x0, static_cast<size_t>(out.width_));
    out.alphaFullyOpaque_ = alphaFullyOpaque_;
  }
  return out;
}

void TIEBitmap::CropInPlace(int x, int y, int width, int height) {
  const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  const int x1 = std::clamp(x + std::max(width, 0), 0, width_);
  const int y1 = std::clamp(y + std::max(height, 0), 0, height_);
  const int w = x1 - x0, h = y1 - y0;
  // w and h equal the old size only when x0 and y0 are 0, so nothing needs to move.
  if (w == width_ && h == height_) return;
  // Empty results and 1-bit bitmaps fall back to Crop and a full copy through assignment.
  if (w == 0 || h == 0 || format_ == PixelFormat::BW1) {
    *this = Crop(x, y, width, height);
    return;
  }
  // Row r moves from (y0 + r) * stride + x0 * bpp to r * newStride: never past a row still to
  // be moved, since newStride <= stride, so the rows move in order, each with memmove.
  const size_t bpp = static_cast<size_t>(BitsPerPixel() / 8);
  const size_t rowBytes = bpp * static_cast<size_t>(w);
  const size_t newStride = (rowBytes + 3) & ~size_t{3};
  uint8_t* base = pixels_.Data();
  for (int r = 0; r < h; ++r)
    std::memmove(base + static_cast<size_t>(r) * newStride, ScanLine(y0 + r) + bpp * static_cast<size_t>(x0),
                 rowBytes);
  if (hasAlpha_) {
    uint8_t* alpha = alpha_.Data();
    for (int r = 0; r < h; ++r)
      std::memmove(alpha + static_cast<size_t>(r) * w, AlphaLine(y0 + r) + x0, static_cast<size_t>(w));
    // Alpha rows are unpadded, so row r moves to r * w, which is never past its source, and the
    // plane ends at w * h bytes.
    alpha_.Shrink(static_cast<size_t>(w) * h);
  }
  pixels_.Shrink(newStride * static_cast<size_t>(h));
  width_ = w;
  height_ = h;
  stride_ = newStride;
}

void TIEBitmap::CopyRect(const TIEBitmap& source, int x, int y) {
  // Different formats throw Error; the copy is clipped to both bitmaps on every side.
  if (source.format_ != format_) throw Error("CopyRect needs bitmaps of the same pixel format");
  // A negative x or y skips that many source columns or rows. A 30 x 30 source at (-10, 90) in a
  // 100 x 100 bitmap copies source columns 10..30 into x 0..20, and only 10 rows.
  const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  const int w = std::min(source.width_ - sx0, width_ - std::max(x, 0));
  const int h = std::min(source.height_ - sy0, height_ - std::max(y, 0));
  if (w <= 0 || h <= 0) return;
  for (int yy = 0; yy < h; ++yy) {
    if (format_ == PixelFormat::BW1) {
      for (int xx = 0; xx < w; ++xx)
        SetPixel(std::max(x, 0) + xx, std::max(y, 0) + yy, source.GetPixel(sx0 + xx, sy0 + yy));
    } else {
      const size_t bpp = static_cast<size_t>(BitsPerPixel() / 8);
      std::memcpy(ScanLine(std::max(y, 0) + yy) + bpp * std::max(x, 0),
                  source.ScanLine(sy0 + yy) + bpp * sx0, bpp * w);
    }
    // Alpha is copied only when both bitmaps carry it; otherwise this bitmap's alpha, if any,
    // stays as it was.
    if (hasAlpha_ && source.hasAlpha_)
      std::memcpy(AlphaLine(std::max(y, 0) + yy) + std::max(x, 0), source.AlphaLine(sy0 + yy) + sx0,
                  static_cast<size_t>(w));
  }
}

TIEBitmap TIEBitmap::ToBGR24() const {
  // An already-BGR24 bitmap comes back as a copy. Gray8 and BGRX32 have direct loops; the rest go
  // through GetPixel, so 16-bit samples keep only their high byte.
  if (format_ == PixelFormat::BGR24) return *this;
  TIEBitmap out(width_, height_, PixelFormat::BGR24);
  for (int y = 0; y < height_; ++y) {
    TRGB* d = out.RGBRow(y);
    const uint8_t* s = ScanLine(y);
    switch (format_) {
      case PixelFormat::Gray8:
        for (int x = 0; x < width_; ++x) d[x] = TRGB{s[x], s[x], s[x]};
        break;
      case PixelFormat::BGRX32:
        for (int x = 0; x < width_; ++x) d[x] = TRGB{s[4 * x], s[4 * x + 1], s[4 * x + 2]};
        break;
      default:
        for (int x = 0; x < width_; ++x) d[x] = GetPixel(x, y);
        break;
    }
  }
  if (hasAlpha_) {
    out.AddAlpha();
    // Both bitmaps have the same size, so the alpha plane is copied whole.
    std::memcpy(out.alpha_.Data(), alpha_.Data(), alpha_.Size());
    out.alphaFullyOpaque_ = alphaFullyOpaque_;
  }
  return out;
}

void TIEBitmap::ConvertToBGR24() {
  if (format_ == PixelFormat::BGR24 || Empty()) return;
  TIEBitmap converted = ToBGR24();
  // Swap puts the converted buffers in place, and the old ones go away with the temporary.
  Swap(converted);
}

TIEBitmap TIEBitmap::ConvertedTo(PixelFormat format) const {
  if (format == format_) return *this;
  if (format == PixelFormat::BGR24) return ToBGR24();
  // Every other target goes through BGR24 and SetPixel, so a 16-bit target only gets 8-bit values
  // times 257, and grey targets get the luminance.
  const TIEBitmap rgb = ToBGR24();
  TIEBitmap out(width_, height_, format);
  // SetPixel touches only the bits of real pixels, so the buffer is zeroed first to give defined
  // bits past the last pixel and in the row padding.
  if (format == PixelFormat::BW1 && !out.Empty()) std::memset(out.Bits(), 0, out.ByteSize());
  for (int y = 0; y < height_; ++y) {
    const TRGB* s = rgb.RGBRow(y);
    for (int x = 0; x < width_; ++x) out.SetPixel(x, y, s[x]);
  }
  if (hasAlpha_) {
    out.AddAlpha();
    std::memcpy(out.alpha_.Data(), alpha_.Data(), alpha_.Size());
    out.alphaFullyOpaque_ = alphaFullyOpaque_;
  }
  return out;
}

bool TIEBitmap::SamePixels(const TIEBitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_ || format_ != other.format_) return false;
  if (hasAlpha_ != other.hasAlpha_) return false;
  // Only pixel bytes are compared, never the stride padding. For 1-bit rows the last partial byte
  // is masked: width 13 compares 1 whole byte and the top 5 bits of the next (mask 0xF8).
  const size_t fullBytes = format_ == PixelFormat::BW1 ? static_cast<size_t>(width_) / 8 : RowBytes();
  const int tailBits = format_ == PixelFormat::BW1 ? width_ % 8 : 0;
  for (int y = 0; y < height_; ++y) {
    if (std::memcmp(ScanLine(y), other.ScanLine(y), fullBytes) != 0) return false;
    if (tailBits) {
      const auto mask = static_cast<uint8_t>(0xFF << (8 - tailBits));
      if ((ScanLine(y)[fullBytes] & mask) != (other.ScanLine(y)[fullBytes] & mask)) return false;
    }
    // Alpha planes are compared byte by byte, but the opaque flag is not compared.
    if (hasAlpha_ && std::memcmp(AlphaLine(y), other.AlphaLine(y), static_cast<size_t>(width_)) != 0)
      return false;
  }
  return true;
}

}  // namespace vantrel
