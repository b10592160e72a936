// The colour records of the standard chain, composed from the building blocks.
#include "core/proc/colour.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace colour_detail {
void RunSaturation(TIEBitmap& bitmap, double factor, const ChannelTables* pre);
}  // namespace colour_detail

void ApplyTempTintSat(TIEBitmap& bitmap, int TempTintSat_Temp, int TempTintSat_Tint,
                      int TempTintSat_Sat) {
  const int t = TempTintSat_Temp, n = TempTintSat_Tint;
  // Temperature and tint both work through the highlights weighting: fully at white, not at all
  // at black. The two table steps fold into one table per channel.
  const ChannelTables temp = RangeWeightedOffsetLuts(3, t, Round(t / 2.0), -Round(t / 2.0));
  const ChannelTables tint = RangeWeightedOffsetLuts(3, Round(n / 2.0), -Round(n / 2.0), n);
  const ChannelTables pre = temp.Then(tint);
  // In double: the sum cannot overflow for any int32 the record may carry.
  colour_detail::RunSaturation(bitmap, (static_cast<double>(TempTintSat_Sat) + 100) / 100, &pre);
}

void ApplyRGB(TIEBitmap& bitmap, int RGB_R_, int RGB_G, int RGB_B, int RGB_Range) {
  if (RGB_Range == 0) {
    ColorOffset(bitmap, RGB_R_, RGB_G, RGB_B);
  } else {
    RangeWeightedOffset(bitmap, RGB_Range, RGB_R_, RGB_G, RGB_B);
  }
}

void ApplyHSL(TIEBitmap& bitmap, int HSL_H_, int HSL_S_, int HSL_L_, int HSL_MinHue,
              int HSL_MaxHue) {
  AdjustHueRange(bitmap, HSL_H_, HSL_S_, HSL_L_, HSL_MinHue, HSL_MaxHue);
}

void ApplyHSLCol(TIEBitmap& bitmap, bool HSL_Col_Enabled, int HSL_HCol, int HSL_SCol,
                 int HSL_LCol_) {
  if (!HSL_Col_Enabled) return;
  Colorize(bitmap, HSL_HCol, HSL_SCol, HSL_LCol_ / 100.0);
}

}  // namespace vantrel
