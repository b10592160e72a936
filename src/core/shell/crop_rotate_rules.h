#pragma once
// Rules of turning, straightening and cropping that need no window: the conversion of a crop
// selection on the preview into margins of the full-resolution photo, the fine angle's text and
// slider, and the crop frame's aspect choices.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/number_text.h"

namespace vantrel {

struct CropMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const CropMargins&, const CropMargins&) = default;
};

// ENTER in crop mode: the selection (x, y, w, h) on the displayed W x H bitmap, `scale` preview
// pixels -> full-resolution pixels (the chain's GetPreviewScale). Each margin is rounded halves to
// even: left x*s, top y*s, right (W-x-w)*s, bottom (H-y-h)*s.
CropMargins CropMarginsFromSelection(int x, int y, int w, int h, int displayedWidth, int displayedHeight,
                                     double scale);

// ParseLenientNumber and FormatAngle, the typing rules of the angle box, are in
// core/util/number_text.h.

// The fine angle: the slider runs in tenths of a degree, -100..100.
constexpr int kAngleSliderMin = -100;
constexpr int kAngleSliderMax = 100;
// The angle box text for a slider position: position / 10 with the pattern "0.#" (25 -> "2.5",
// -30 -> "-3", 0 -> "0").
std::string AngleTextOfPosition(int position, char decimalSeparator);
// The slider for an angle: value * 10 rounded halves to even, clamped to the slider.
int AngleSliderPosition(double degrees);
// The straightening slot is on unless the text is "0", "0.0" or "0,0".
bool AngleTextEnablesStraightening(std::string_view text);

// Aspect choices of the crop frame. "Original" keeps the displayed bitmap's proportions (the
// selection of the crop command), "Free" none; the rest are fixed, landscape then portrait.
enum class CropAspect : uint8_t { Original, Free, Square, R4x3, R3x2, R16x9, R3x4, R2x3, R9x16 };
constexpr int kCropAspectCount = 9;
struct CropAspectEntry {
  CropAspect aspect;
  const char* caption;  // "Original", "Free" are translated; the ratios are not
  int w, h;             // 0 for Original and Free
};
const CropAspectEntry& CropAspectAt(int index);
// Width / height the frame keeps; 0 for free.
double CropAspectRatio(CropAspect aspect, int displayedWidth, int displayedHeight);

struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const IntRect&, const IntRect&) = default;
};
// The frame a crop selection starts with: the whole bitmap for Original and Free, else the
// largest centred rectangle of that ratio.
IntRect InitialCropFrame(CropAspect aspect, int displayedWidth, int displayedHeight);

}  // namespace vantrel
