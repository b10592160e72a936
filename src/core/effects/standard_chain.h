#pragma once
// The twelve-slot chain the editor builds for every photo, and the names of its slots. Slots are
// addressed by index; a stored chain holds the same twelve records in the same order.
#include "core/effects/effects_list.h"

namespace vantrel {

enum StandardSlot : int {
  kSlotAutoEnhance = 0,     // peAutoEnhance
  kSlotQuarterTurn = 1,     // peRotate, quarter turns
  kSlotTone = 2,            // peBrightnessContrastExposure
  kSlotLevels = 3,          // peLevels
  kSlotTempTintSat = 4,     // peTempTintSat
  kSlotColorBalance = 5,    // peRGB
  kSlotHueRange = 6,        // peHSL_
  kSlotCurves = 7,          // peColorCurve
  kSlotSepia = 8,           // peHSLCol
  kSlotLensDistortion = 9,  // peOtherEffects, method 23
  kSlotStraighten = 10,     // peRotate, free angle with crop
  kSlotCrop = 11,           // peCrop
};
constexpr int kStandardSlotCount = 12;

// Appends the twelve slots, each with its defaults, its operation and the fixed parameters the
// panels write (slot 1: Rotate_AndCrop false and ierFast; slot 9: OtherEffect_Method 23;
// slot 10: Rotate_AndCrop true, iecaAngledPhoto and ierFast), all disabled.
void AddStandardChain(TIEImageEffectsList& chain);

// True when `chain` holds exactly the twelve slots with their operations in order. The panels
// leave a chain of another layout as it is (they neither fill from it nor switch its records).
bool IsStandardChain(const TIEImageEffectsList& chain);

}  // namespace vantrel
