/*
 * Builds and recognises a fixed twelve-record effect chain. The kOperations table gives each
 * slot's operation in slot order. AddStandardChain appends records in that order and then sets
 * fixed parameters by slot index, and IsStandardChain checks a chain against the same table.
 */
#include "core/effects/standard_chain.h"

namespace vantrel {

namespace {
constexpr TPreviewEffect kOperations[kStandardSlotCount] = {
    peAutoEnhance, peRotate, peBrightnessContrastExposure, peLevels,
    peTempTintSat, peRGB,    peHSL_,                       peColorCurve,
    peHSLCol,      peOtherEffects, peRotate,               peCrop,
};
}  // namespace

bool IsStandardChain(const TIEImageEffectsList& chain) {
  if (chain.Count() != kStandardSlotCount) return false;
  for (int i = 0; i < kStandardSlotCount; ++i)
    if (chain.Items(i).Operation != kOperations[i]) return false;
  return true;
}

void AddStandardChain(TIEImageEffectsList& chain) {
  const int first = chain.Count();
  // The value Add returns is used as the new record's index. Slots are addressed as first plus
  // slot, so records already in the chain stay in front. peRotate fills two slots, which differ
  // only in the parameters set below.
  for (TPreviewEffect op : kOperations) chain.Items(chain.Add(op)).Enabled = false;

  TIEImageEffect& turn = chain.Items(first + kSlotQuarterTurn);
  turn.Rotate_AndCrop = false;
  turn.Rotate_Antialias = ierFast;
  chain.Items(first + kSlotLensDistortion).OtherEffect_Method = kOtherEffectLensDistortion;
  TIEImageEffect& straighten = chain.Items(first + kSlotStraighten);
  straighten.Rotate_AndCrop = true;
  straighten.Rotate_CropAlgorithm = iecaAngledPhoto;
  straighten.Rotate_Antialias = ierFast;
}

}  // namespace vantrel
