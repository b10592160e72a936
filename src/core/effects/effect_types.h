#pragma once
// The enumerations an effect record carries, with the numbers they have in the chain stream
// (each is one byte in memory and an int32 on disk, so the numbers must never move), and the
// process-wide default rotation smoothing that new records start with.
//
// The resampling filter enumeration TResampleFilter lives with the resampler in
// core/resample/filters.h.
#include <cstdint>

#include "core/image/algorithm_modes.h"

namespace vantrel {

// Operation of one effect record. The program's standard chain only creates the codes marked
// "used"; the others exist so that every stored record keeps its operation.
enum TPreviewEffect : uint8_t {
  peAll = 0,                         // not an operation: "every parameter group" when copying
  peBrightnessContrastExposure = 1,  // used: tone
  peTempTintSat = 2,                 // used: temperature, tint, saturation
  peHSL_ = 3,                        // used: hue/saturation/lightness by hue range
  peRGB = 4,                         // used: colour balance
  peUserFilt = 5,
  peEqualize = 6,
  peBumpMap = 7,
  peGradientMap = 8,
  peMorph = 9,
  peRotate = 10,  // used: quarter turns and straightening
  peGrayScaleBalance = 11,
  peHSLCol = 12,  // used: sepia
  peSharpen = 13,
  peResize = 14,
  peSoftShadow = 15,
  peAutoEnhance = 16,  // used: automatic enhancement
  peCrop = 17,         // used: crop and extend
  peColorCurve = 18,   // used: curves
  peLevels = 19,       // used: levels
  peSmoothing = 20,
  peReplaceColor = 21,
  peOtherEffects = 22,  // used with OtherEffect_Method 23 only: lens distortion
};
constexpr int kPreviewEffectCount = 23;  // codes 0..22

// OtherEffect_Method value of the lens-distortion correction.
constexpr int kOtherEffectLensDistortion = 23;

enum TIEShadowPosition : uint8_t {
  iespTopLeft = 0,
  iespTopRight = 1,
  iespBottomLeft = 2,
  iespBottomRight = 3,
  iespAll = 4,
  iespInner = 5,
};

// Rotation smoothing that a newly made effect record takes for Rotate_Antialias. It starts as
// ierBicubic (what the program wants before any record exists); setting it affects records made
// afterwards only. Safe to call from any thread.
TIEAntialiasMode DefaultRotateAntialias();
void SetDefaultRotateAntialias(TIEAntialiasMode mode);

}  // namespace vantrel
