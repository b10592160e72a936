// The one place that knows which algorithm a record runs and with which of its fields.
#include "core/effects/effect_apply.h"

#include "core/proc/auto_enhance.h"
#include "core/proc/color_curve.h"
#include "core/proc/colour.h"
#include "core/proc/geometry.h"
#include "core/proc/levels.h"
#include "core/proc/tone.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// Rate passed to rotate-and-crop by the straightening record.
constexpr double kRotateAndCropRate = 1.3;

// ApplyEffect and EffectChannelTables both check this first and return their "nothing" result for
// a rejected record, so a new operation must be added here as well as to their switches.
bool HasAlgorithm(const TIEImageEffect& e) {
  switch (e.Operation) {
    case peBrightnessContrastExposure:
    case peTempTintSat:
    case peHSL_:
    case peRGB:
    case peRotate:
    case peHSLCol:
    case peCrop:
    case peColorCurve:
    case peLevels:
      return true;
    case peAutoEnhance:
      // Methods 2 (automatic gain and offset) and 3 (local contrast filter) have no algorithm
      // here; the program never stores them.
      return e.AutoEnhance_Method != 2 && e.AutoEnhance_Method != 3;
    case peOtherEffects:
      // Lens distortion is the only peOtherEffects method with an algorithm; every other method is
      // reported as not applied.
      return e.OtherEffect_Method == kOtherEffectLensDistortion;
    default:
      // peAll, unknown codes and the operations the program never creates.
      return false;
  }
}

}  // namespace

// Scale 1 returns the margin exactly with no floating-point round trip; otherwise, for example,
// margin 101 at scale 0.5 gives 50.5, which rounds half to even to 50.
int32_t ScaledMargin(int32_t margin, double scale) {
  return scale == 1.0 ? margin : Round(margin * scale);
}

bool ApplyEffect(TIEBitmap& bitmap, const TIEImageEffect& e, const PreviewScale& scale) {
  // The check comes before the conversion, so a rejected record leaves the bitmap in its original
  // pixel format.
  if (!HasAlgorithm(e)) return false;
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();

  switch (e.Operation) {
    case peBrightnessContrastExposure:
      ApplyBrightnessContrastExposure(
          bitmap, e.BrightnessContrastExposure_Exposure, e.BrightnessContrastExposure_Contrast,
          e.BrightnessContrastExposure_Highlights, e.BrightnessContrastExposure_Shadows,
          e.BrightnessContrastExposure_Midtones, e.BrightnessContrastExposure_Gamma);
      return true;
    case peTempTintSat:
      ApplyTempTintSat(bitmap, e.TempTintSat_Temp, e.TempTintSat_Tint, e.TempTintSat_Sat);
      return true;
    case peHSL_:
      ApplyHSL(bitmap, e.HSL_H_, e.HSL_S_, e.HSL_L_, e.HSL_MinHue, e.HSL_MaxHue);
      return true;
    case peRGB:
      ApplyRGB(bitmap, e.RGB_R_, e.RGB_G, e.RGB_B, e.RGB_Range);
      return true;
    case peRotate:
      // Flips run before the rotation, horizontal then vertical; for a quarter turn, flipping
      // after rotating would give a different image.
      if (e.Flip_Horz) Mirror(bitmap, true);
      if (e.Flip_Vert) Mirror(bitmap, false);
      // An angle of exactly 0 skips both rotation paths, so no antialias or crop pass touches the
      // pixels.
      if (e.Rotate_Angle != 0) {
        if (e.Rotate_AndCrop) {
          RotateAndCrop(bitmap, e.Rotate_Angle, e.Rotate_Antialias, kRotateAndCropRate,
                        e.Rotate_CropAlgorithm);
        } else {
          Rotate(bitmap, e.Rotate_Angle, e.Rotate_Antialias, e.Rotate_BackgroundColor);
        }
      }
      return true;
    case peHSLCol:
      ApplyHSLCol(bitmap, e.HSL_Col_Enabled, e.HSL_HCol, e.HSL_SCol, e.HSL_LCol_);
      return true;
    case peAutoEnhance:
      // Returns AutoEnhance's own result instead of a fixed true.
      return AutoEnhance(bitmap, e.AutoEnhance_Method, e.AutoEnhance1_Slope, e.AutoEnhance1_Range,
                         e.AutoEnhance1_Quality, e.AutoEnhance3_Gamma, e.AutoEnhance3_Saturation);
    case peCrop:
      // Only crop margins follow the preview scale; every other record uses its stored values
      // whatever the scale.
      CropAndExtend(bitmap, ScaledMargin(e.Crop_Left, scale.x), ScaledMargin(e.Crop_Top, scale.y),
                    ScaledMargin(e.Crop_Right, scale.x), ScaledMargin(e.Crop_Bottom, scale.y),
                    e.Crop_BackgroundColor);
      return true;
    case peColorCurve: {
      TIEColorCurve curve;  // four identity curves
      if (!e.ColorCurve_CurvePoints.empty()) {
        try {
          curve.ReadCurveFromStr(e.ColorCurve_CurvePoints);
        } catch (const Error&) {
          // A malformed curve text does not stop the chain: what was read before the fault
          // is applied.
        }
      }
      // An empty text keeps the identity curves, so the record still runs and returns true.
      curve.ApplyCurve(bitmap);
      return true;
    }
    case peLevels:
      Levels(bitmap, e.Levels_Shadow_, e.Levels_MidTone, e.Levels_Highlight, e.Levels_OutShadow,
             e.Levels_OutHighlight, e.Levels_Channel);
      return true;
    case peOtherEffects:
      LensDistortion(bitmap, e.EfValue1, e.EfValue2);
      return true;
    default:
      return false;
  }
}

// Any flip, any crop, or a count other than one or three from ExactQuarterTurns returns false
// before anything is touched, and the caller falls back to copy and apply.
bool ApplyEffectInto(const TIEBitmap& source, TIEBitmap& target, const TIEImageEffect& e) {
  // A rotation record that is only a quarter turn: no flips, no cut, no residual angle.
  if (e.Operation != peRotate || e.Flip_Horz || e.Flip_Vert || e.Rotate_AndCrop) return false;
  const int turns = ExactQuarterTurns(e.Rotate_Angle);
  if (turns != 1 && turns != 3) return false;
  // The flag tells QuarterTurnInto which of the two quarter-turn directions to use.
  return QuarterTurnInto(source, target, turns == 1);
}

std::optional<ChannelTables> EffectChannelTables(const TIEImageEffect& e) {
  if (!HasAlgorithm(e)) return std::nullopt;
  switch (e.Operation) {
    case peBrightnessContrastExposure: {
      // The same tables ApplyBrightnessContrastExposure runs, as long as no tone range works
      // through lightness.
      double unused[101];
      // The calls are made only for their results; the filled 101-entry buffer is discarded, and
      // the || stops at the first range that reports true.
      if (ToneRangeTable(ToneRange::Highlights, 0, 100, e.BrightnessContrastExposure_Highlights, unused) ||
          ToneRangeTable(ToneRange::Shadows, 0, 100, e.BrightnessContrastExposure_Shadows, unused) ||
          ToneRangeTable(ToneRange::Midtones, 0, 100, e.BrightnessContrastExposure_Midtones, unused))
        return std::nullopt;
      // The gamma table is built before any composition, so an invalid gamma fails here just as it
      // does in ApplyEffect.
      const ByteTable gamma = GammaLut(e.BrightnessContrastExposure_Gamma);
      const ByteTable t = ComposeTables(ComposeTables(ExposureLut(e.BrightnessContrastExposure_Exposure),
                                                      ContrastLut(e.BrightnessContrastExposure_Contrast, 0)),
                                        gamma);
      // One composed table serves all three channels, because these steps treat red, green and
      // blue alike.
      return ChannelTables{t, t, t};
    }
    case peLevels: {
      const int channel = e.Levels_Channel;
      // Equal shadow and highlight, or a channel outside 0..3, gives default tables rather than
      // nullopt: the record still counts as a table step. Channel 0 sets all three tables, while 2
      // sets only green.
      if (e.Levels_Highlight == e.Levels_Shadow_ || channel < 0 || channel > 3) return ChannelTables{};
      const ByteTable t = BuildLevelsTable(e.Levels_Shadow_, e.Levels_MidTone, e.Levels_Highlight,
                                           e.Levels_OutShadow, e.Levels_OutHighlight);
      ChannelTables tables;
      if (channel == 0 || channel == 1) tables.red = t;
      if (channel == 0 || channel == 2) tables.green = t;
      if (channel == 0 || channel == 3) tables.blue = t;
      return tables;
    }
    case peColorCurve: {
      TIEColorCurve curve;
      if (!e.ColorCurve_CurvePoints.empty()) {
        try {
          curve.ReadCurveFromStr(e.ColorCurve_CurvePoints);
        } catch (const Error&) {
          // As ApplyEffect: what was read before the fault counts.
        }
      }
      return curve.ChannelTablesOfCurve();
    }
    case peRGB:
      // Range 0 gives plain offsets; any other range gives range-weighted tables.
      return e.RGB_Range == 0 ? ColorOffsetLuts(e.RGB_R_, e.RGB_G, e.RGB_B)
                              : RangeWeightedOffsetLuts(e.RGB_Range, e.RGB_R_, e.RGB_G, e.RGB_B);
    default:
      return std::nullopt;
  }
}

}  // namespace vantrel
