#pragma once
// Modes the algorithms take (crop detection, rotation smoothing, curve channel). They sit below
// both the algorithms and the effect record, which stores them with these numbers (one byte in
// memory, an int32 on disk), so the numbers must never move.
#include <cstdint>

namespace vantrel {

enum TIECropAlgorithm : uint8_t {
  iecaSkewedDocument = 0,
  iecaAngledPhoto = 1,
};

enum TIEAntialiasMode : uint8_t {
  ierNone = 0,
  ierFast = 1,
  ierBilinear = 2,
  ierBicubic = 3,
};

enum TIECurveChannel : uint8_t {
  ieccRGB = 0,
  ieccRed = 1,
  ieccGreen = 2,
  ieccBlue = 3,
};

}  // namespace vantrel
