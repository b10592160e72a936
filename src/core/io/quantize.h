#pragma once
// Reduction of a picture to a palette of at most 256 colours (GIF, palette PNG, 4/8-bit BMP and
// PCX). Grey pictures with few enough levels and pictures with few enough colours keep them
// exactly; everything else goes through libimagequant (with light dithering).
#include <cstdint>
#include <vector>

#include "core/image/bitmap.h"
#include "core/image/colors.h"

namespace vantrel::codecs {

struct PalettedImage {
  int width = 0, height = 0;
  std::vector<TRGB> palette;     // at most maxColors entries
  std::vector<uint8_t> indices;  // width * height, row by row
};

// `source` in any format (alpha is not looked at); maxColors is clamped to 2..256.
PalettedImage QuantizeImage(const TIEBitmap& source, int maxColors);

}  // namespace vantrel::codecs
