// Channel offsets: the plain one and the one weighted by tonal range. Both are tables.
#include "core/proc/colour.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace {

// Beyond +-65536 every non-zero weighted offset saturates anyway; limiting first keeps the
// integer sums far from overflow for any int32 the record may carry.
int LimitOffset(int d) { return Clamp(d, -65536, 65536); }

ByteTable OffsetLut(int d) {
  d = LimitOffset(d);
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = ClampByte(i + d);
  return t;
}

double Weight(int range, int i) {
  switch (range) {
    case 1:
      return (255 - i) / 255.0;
    case 2:
      return i < 128 ? i / 128.0 : (256 - i) / 128.0;
    default:
      return i / 255.0;
  }
}

ByteTable WeightedLut(int range, int d) {
  d = LimitOffset(d);
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = ClampByte(i + Round(d * Weight(range, i)));
  return t;
}

}  // namespace

ChannelTables ColorOffsetLuts(int dR, int dG, int dB) {
  ChannelTables luts;
  luts.red = OffsetLut(dR);
  luts.green = OffsetLut(dG);
  luts.blue = OffsetLut(dB);
  return luts;
}

void ColorOffset(TIEBitmap& bitmap, int dR, int dG, int dB) {
  ApplyChannelTables(bitmap, ColorOffsetLuts(dR, dG, dB));
}

ChannelTables RangeWeightedOffsetLuts(int range, int dR, int dG, int dB) {
  ChannelTables luts;
  if (range < 1 || range > 3) return luts;
  luts.red = WeightedLut(range, dR);
  luts.green = WeightedLut(range, dG);
  luts.blue = WeightedLut(range, dB);
  return luts;
}

void RangeWeightedOffset(TIEBitmap& bitmap, int range, int dR, int dG, int dB) {
  ApplyChannelTables(bitmap, RangeWeightedOffsetLuts(range, dR, dG, dB));
}

}  // namespace vantrel
