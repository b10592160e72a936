// Projections to 1 bit (rfProjectBW, rfProjectWB): every target pixel looks at a block of
// source pixels and takes the "ink" colour when any pixel of the block is ink, so thin dark
// lines survive a reduction with rfProjectBW and thin bright lines with rfProjectWB.
// Blocks: columns m[x-1]..m[x] with m[x] = trunc(Sw / Dw * x) (column 0 alone for x = 0), rows
// trunc((y-1) * f)..trunc(y * f) with f = Sh / Dh (row 0 alone for y = 0).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/resample/paths.h"
#include "core/util/rounding.h"

namespace vantrel::resample_detail {

void ProjectPath(const TIEBitmap& source, TIEBitmap& target, bool blackOnWhite, const Region& rg) {
  const int sw = source.Width(), sh = source.Height();
  const int dw = rg.fullWidth, dh = rg.fullHeight;
  std::vector<int> m(static_cast<size_t>(dw));
  const double gx = static_cast<double>(sw) / dw;
  for (int x = 0; x < dw; ++x) m[static_cast<size_t>(x)] = std::min(Trunc(gx * x), sw - 1);
  const double f = static_cast<double>(sh) / dh;
  std::vector<uint8_t> ink(static_cast<size_t>(sw));
  for (int ty = 0; ty < target.Height(); ++ty) {
    const int y = rg.y + ty;
    const int r0 = y == 0 ? 0 : std::min(Trunc((y - 1) * f), sh - 1);
    const int r1 = y == 0 ? 0 : std::min(Trunc(y * f), sh - 1);
    std::fill(ink.begin(), ink.end(), uint8_t{0});
    for (int r = r0; r <= r1; ++r) {
      const TRGB* row = source.RGBRow(r);
      for (int x = 0; x < sw; ++x) {
        const TRGB p = row[x];
        const bool is = blackOnWhite ? (p.r < 128 && p.g < 128 && p.b < 128)
                                     : (p.r > 128 && p.g > 128 && p.b > 128);
        ink[static_cast<size_t>(x)] |= static_cast<uint8_t>(is);
      }
    }
    // 1 is white: black-on-white rows start white, white-on-black rows start black.
    uint8_t* out = target.ScanLine(ty);
    std::memset(out, blackOnWhite ? 0xFF : 0x00, target.Stride());
    for (int tx = 0; tx < target.Width(); ++tx) {
      const int x = rg.x + tx;
      const int c0 = x == 0 ? 0 : m[static_cast<size_t>(x) - 1];
      const int c1 = x == 0 ? 0 : m[static_cast<size_t>(x)];
      bool any = false;
      for (int c = c0; c <= c1 && !any; ++c) any = ink[static_cast<size_t>(c)] != 0;
      if (!any) continue;
      const auto bit = static_cast<uint8_t>(0x80 >> (tx & 7));
      if (blackOnWhite) {
        out[tx >> 3] = static_cast<uint8_t>(out[tx >> 3] & ~bit);
      } else {
        out[tx >> 3] |= bit;
      }
    }
  }
}

}  // namespace vantrel::resample_detail
