/*
 * Turns a crop selection drawn on the preview into full-resolution margins, and maps between the
 * fine-angle slider and its text. It also holds the table of crop aspect choices and picks the
 * starting crop frame for each. The functions share only the aspect table.
 */
#include "core/shell/crop_rotate_rules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "core/util/number_text.h"
#include "core/util/rounding.h"

namespace vantrel {

// Example: selection (10, 20, 100, 50) on 200x150 at scale 2.5 gives margins 25, 50, 225 and 200.
CropMargins CropMarginsFromSelection(int x, int y, int w, int h, int displayedWidth, int displayedHeight,
                                     double scale) {
  return {Round(x * scale), Round(y * scale), Round((displayedWidth - x - w) * scale),
          Round((displayedHeight - y - h) * scale)};
}

std::string AngleTextOfPosition(int position, char sep) { return FormatAngle(position / 10.0, sep); }

// A value at or below -10 degrees, or NaN, fails the first test and gives the minimum. Example:
// 0.25 degrees is 2.5 tenths, rounded to even gives 2.
int AngleSliderPosition(double degrees) {
  const double t = degrees * 10.0;
  if (!(t > kAngleSliderMin)) return kAngleSliderMin;  // also NaN
  if (t >= kAngleSliderMax) return kAngleSliderMax;
  return Clamp(Round(t), kAngleSliderMin, kAngleSliderMax);
}

bool AngleTextEnablesStraightening(std::string_view text) {
  // The text is compared exactly, so other spellings of zero such as "-0" or "00" turn
  // straightening on.
  return text != "0" && text != "0.0" && text != "0,0";
}

namespace {
// The rows must follow the order of the CropAspect enum, because CropAspectRatio indexes this
// table by enum value.
constexpr CropAspectEntry kAspects[kCropAspectCount] = {
    {CropAspect::Original, "Original", 0, 0}, {CropAspect::Free, "Free", 0, 0},
    {CropAspect::Square, "1:1", 1, 1},         {CropAspect::R4x3, "4:3", 4, 3},
    {CropAspect::R3x2, "3:2", 3, 2},           {CropAspect::R16x9, "16:9", 16, 9},
    {CropAspect::R3x4, "3:4", 3, 4},           {CropAspect::R2x3, "2:3", 2, 3},
    {CropAspect::R9x16, "9:16", 9, 16},
};
}  // namespace

// Out-of-range indices are clamped to the first or last entry instead of failing.
const CropAspectEntry& CropAspectAt(int index) { return kAspects[Clamp(index, 0, kCropAspectCount - 1)]; }

double CropAspectRatio(CropAspect aspect, int displayedWidth, int displayedHeight) {
  if (aspect == CropAspect::Free) return 0;
  if (aspect == CropAspect::Original)
    return displayedWidth > 0 && displayedHeight > 0 ? static_cast<double>(displayedWidth) / displayedHeight : 0;
  const CropAspectEntry& e = kAspects[static_cast<int>(aspect)];
  return static_cast<double>(e.w) / e.h;
}

// Tries the full width first and falls back to the full height when the frame would be too tall.
// Example: 400x300 at 16:9 gives (0, 37, 400, 225). At 9:16 the height 711 exceeds 300, so the
// frame becomes 169x300 at x 115. Non-positive sizes give an empty rectangle.
IntRect InitialCropFrame(CropAspect aspect, int displayedWidth, int displayedHeight) {
  if (displayedWidth <= 0 || displayedHeight <= 0) return {};
  if (aspect == CropAspect::Original || aspect == CropAspect::Free) return {0, 0, displayedWidth, displayedHeight};
  const double ratio = CropAspectRatio(aspect, displayedWidth, displayedHeight);
  int w = displayedWidth, h = static_cast<int>(std::lround(displayedWidth / ratio));
  if (h > displayedHeight) {
    h = displayedHeight;
    w = std::max(1, static_cast<int>(std::lround(displayedHeight * ratio)));
  }
  h = std::max(1, h);
  return {(displayedWidth - w) / 2, (displayedHeight - h) / 2, w, h};
}

}  // namespace vantrel
