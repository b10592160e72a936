#include "core/proc/channel_lut.h"

#include "core/util/cpu.h"
#include "core/util/parallel.h"

namespace vantrel {

// Defined in channel_lut_avx512.cpp; handles whole 64-pixel blocks and returns how many pixels
// it did, leaving the tail to the scalar loop.
size_t ApplyChannelTablesBGR24AVX512(uint8_t* pixels, size_t count, const ByteTable& blue,
                                     const ByteTable& green, const ByteTable& red);

ByteTable IdentityTable() {
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

bool IsIdentityTable(const ByteTable& table) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

void ApplyChannelTablesBGR24Scalar(uint8_t* p, size_t count, const ByteTable& blue,
                                   const ByteTable& green, const ByteTable& red) {
  for (size_t i = 0; i < count; ++i, p += 3) {
    p[0] = blue[p[0]];
    p[1] = green[p[1]];
    p[2] = red[p[2]];
  }
}

namespace {

void ApplyBGRX32(TIEBitmap& bitmap, const ByteTable& blue, const ByteTable& green,
                 const ByteTable& red) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
}

}  // namespace

void ApplyChannelTables(TIEBitmap& bitmap, const ByteTable& blue, const ByteTable& green,
                        const ByteTable& red) {
  if (bitmap.Empty()) return;
  if (bitmap.Format() == PixelFormat::BGRX32) {
    ApplyBGRX32(bitmap, blue, green, red);
    return;
  }
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();

  // The one place the vector path is chosen.
  const bool vector = HasAVX512();
  const size_t width = static_cast<size_t>(bitmap.Width());
  // About 256 KiB of pixels per part keeps the pool from splitting tiny images.
  const int minRows = static_cast<int>(1 + (256 * 1024) / (3 * width + 1));
  ParallelFor(bitmap.Height(), 0, minRows, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      size_t done = vector ? ApplyChannelTablesBGR24AVX512(row, width, blue, green, red) : 0;
      ApplyChannelTablesBGR24Scalar(row + 3 * done, width - done, blue, green, red);
    }
  });
}

}  // namespace vantrel
