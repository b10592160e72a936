#pragma once
// The device-independent bitmap shared by BMP files and icons.
#include <cstdint>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/codecs.h"

namespace vantrel::codecs {

struct DibInfo {
  int width = 0, height = 0;
  int bitsPerPixel = 0;
  bool hasAlpha = false;
  int dpiX = 0, dpiY = 0;
  std::vector<TRGB> palette;
  size_t pixelsEnd = 0;  // where the pixel rows end (icons keep their mask after them)
};

// Reads the DIB whose header starts at `headerAt`; pixels at `pixelsAt` (0: right after the
// header, masks and palette). `icon`: the stored height counts the mask too.
DibInfo ReadDib(Bytes data, size_t headerAt, size_t pixelsAt, bool icon, TIEBitmap& out);

// A DIB (BITMAPINFOHEADER, palette, pixels; for icons the AND mask too) of 1, 4, 8, 24 or 32 bits.
std::vector<uint8_t> BuildDib(const TIEBitmap& bitmap, int bitsPerPixel, bool rle, bool withAlpha, bool icon,
                              int dpiX, int dpiY);

}  // namespace vantrel::codecs
