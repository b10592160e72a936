#pragma once
// A small photo file made in code for the tests that only need some photo: every pixel
// different, so that a resize or an edit shows.
#include <string>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"

namespace vantrel::test {

inline void WriteTestPhoto(const std::string& path, int width = 64, int height = 48) {
  TIEBitmap b(width, height, PixelFormat::BGR24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.RGBRow(y)[x] = TRGB{static_cast<uint8_t>((x * 7 + y * 3) & 255), static_cast<uint8_t>(y * 5),
                            static_cast<uint8_t>(x ^ y)};
  TIOParams params;
  params.JPEG_Quality = 90;
  WriteImageFile(path, b, params);
}

}  // namespace vantrel::test
