#pragma once
// TIEImageEffect: one record of an effects chain. It names one operation and carries the
// parameters of every operation, so that a record can change its operation and the stream keeps
// everything. Only the parameters of its own operation matter when it is applied
// (effect_apply.h).
//
// The stored form (version 11300, 437 bytes with an empty selection and curve text) and the JSON
// dump are both driven by one field table (effect_fields.h); older record versions are read by
// the same table, each field carrying the first version that has it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/effects/effect_types.h"
#include "core/image/colors.h"
#include "core/resample/filters.h"
#include "core/util/binary_stream.h"

namespace vantrel {

// Version written by SaveToStream; streams of any older version are read.
constexpr int32_t kEffectStreamVersion = 11300;
// Version of the first stream form that carries a version number; a record stream starting
// with a smaller int32 is an unversioned record and is read from its first byte.
constexpr int32_t kEffectFirstVersionedStream = 10000;
// Size of a record stream with an empty selection buffer and an empty curve text.
constexpr size_t kEffectStreamBaseSize = 437;

class TIEImageEffect {
 public:
  // Every field gets its default; the crop margins and EfColor start at 0.
  TIEImageEffect();

  // Re-applies the defaults of every field except the crop margins and EfColor (which keep
  // their values: they are only set when a record is made).
  void SetDefaultParams();

  // Copies every field of `source` including Operation, Enabled and the dialog fields, but not
  // the four FFT bounds, FFT_GrayScale or the selection buffer.
  void Assign(const TIEImageEffect& source);

  // Record stream. Reading fails with vantrel::Error "Invalid TIEImageEffect stream" (wrong tag)
  // or "File stream is corrupt" (wrong end marker, or the data ends inside the record); fields
  // an older version lacks keep their current values (defaults for a fresh record).
  void SaveToStream(BinaryWriter& writer) const;
  void LoadFromStream(BinaryReader& reader);
  // Same on a whole file; the file is written atomically (temporary file + rename).
  void SaveToFile(const std::string& fileName) const;
  void LoadFromFile(const std::string& fileName);

  // Text form: operation code, enabled flag and the operation's parameters joined by "/"
  // (a default peLevels record reads "19/1/0/128/255/0/255/0").
  std::string AsString() const;
  // ELF hash of AsString over its UTF-16 code units, modulo 2147483647. Changes whenever a
  // parameter that the record's operation reads changes.
  int32_t AsHash() const;

  // The selection bounds; setting any of them empties FFT_Selection.
  int32_t FFT_Left() const { return FFT_Left_; }
  int32_t FFT_Top() const { return FFT_Top_; }
  int32_t FFT_Right() const { return FFT_Right_; }
  int32_t FFT_Bottom() const { return FFT_Bottom_; }
  void SetFFT_Left(int32_t v);
  void SetFFT_Top(int32_t v);
  void SetFFT_Right(int32_t v);
  void SetFFT_Bottom(int32_t v);

  // Fields, in declaration order. Names are those of the stored form; the trailing underscore
  // of HSL_H_, HSL_S_, HSL_L_, HSL_LCol_, RGB_R_ and Levels_Shadow_ is part of the name.
  bool Enabled = true;
  TPreviewEffect Operation = peBrightnessContrastExposure;
  int32_t DialogHeight = -1, DialogLeft = -1, DialogTop = -1, DialogWidth = -1;

  int32_t BrightnessContrastExposure_Contrast = 0;
  int32_t BrightnessContrastExposure_Exposure = 0;
  double BrightnessContrastExposure_Gamma = 1.0;
  int32_t BrightnessContrastExposure_Highlights = 0;
  int32_t BrightnessContrastExposure_Midtones = 0;
  int32_t BrightnessContrastExposure_Shadows = 0;

  int32_t TempTintSat_Temp = 0, TempTintSat_Tint = 0, TempTintSat_Sat = 0;

  int32_t HSL_H_ = 0, HSL_S_ = 0, HSL_L_ = 0, HSL_MinHue = 0, HSL_MaxHue = 0, HSL_Range = 0;
  int32_t HSL_HCol = 181;
  int32_t HSL_SCol = 50;
  int32_t HSL_LCol_ = 102;
  bool HSL_Col_Enabled = false;

  int32_t REPLACECOLOR_H = 0, REPLACECOLOR_S = 0, REPLACECOLOR_L = 0;
  TRGB REPLACECOLOR_COLOR = CreateRGB(0, 0, 200);
  int32_t REPLACECOLOR_FUZZINESS = 20;

  // Not part of the stored form.
  int32_t GrayScaleBalance_Red = 0, GrayScaleBalance_Green = 0, GrayScaleBalance_Blue = 0;
  int32_t GrayScaleBalance_Yellow = 0, GrayScaleBalance_Cyan = 0, GrayScaleBalance_Magenta = 0;

  int32_t RGB_R_ = 0, RGB_G = 0, RGB_B = 0, RGB_Range = 0;

  // 3x3 kernel row by row, then the divisor.
  std::array<int32_t, 10> UserFilter_Values = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};

  TRGB Equalization_ThresholdDown = CreateRGB(0, 0, 0);
  TRGB Equalization_ThresholdUp = CreateRGB(255, 255, 255);
  TRGB Equalization_EqDown = CreateRGB(0, 0, 0);
  TRGB Equalization_EqUp = CreateRGB(255, 255, 255);
  bool Equalization_AutoEqualize = false, Equalization_Gray = true, Equalization_Blue = false;
  bool Equalization_Green = false, Equalization_Red = false;

  int32_t BumpMap_Left = 0, BumpMap_Top = 0, BumpMap_Width = 150, BumpMap_Height = 150;
  TRGB BumpMap_Col = CreateRGB(255, 255, 255);
  int32_t BumpMap_Src = 0;
  bool BumpMap_Auto = true;

  TColor GradientMap_Col1 = 0x0000FF, GradientMap_Col2 = 0xFF0000;
  int32_t GradientMap_ColorsNum = 256;

  int32_t Morph_Filter = 0, Morph_WinSize = 1;

  double Rotate_Angle = 0.0;  // degrees, positive turns counter-clockwise
  bool Rotate_AndCrop = false;
  TIECropAlgorithm Rotate_CropAlgorithm = iecaAngledPhoto;
  TColor Rotate_BackgroundColor = 0xFFFFFF;
  TIEAntialiasMode Rotate_Antialias = ierBicubic;  // the process-wide default, see constructor
  bool Flip_Horz = false, Flip_Vert = false;

  int32_t Sharpen_Sharpen = 10, Sharpen_Size = 4;
  bool Sharpen_AutoSharp = false;
  int32_t Smooth_Method = 3, Smooth_Strength = 3;

  bool Resize_MaintainAR = true;
  TResampleFilter Resize_QualityFilter = rfWICCubicHQ;  // the process-wide default
  double Resize_Height = 100.0, Resize_Width = 100.0;
  bool Resize_ByPercent = true;

  TColor Shadow_Color = 0;
  TIEShadowPosition Shadow_Position = iespBottomRight;
  int32_t Shadow_Radius = 3, Shadow_Offset = 3;

  int32_t AutoEnhance_Method = 1;
  int32_t AutoEnhance1_Slope = 20, AutoEnhance1_Range = 25, AutoEnhance1_Quality = 5;
  double AutoEnhance3_Gamma = 0.35;
  int32_t AutoEnhance3_Saturation = 80;

  // Pixels of the full-resolution image removed at each side (negative: a border is added).
  int32_t Crop_Left = 0, Crop_Top = 0, Crop_Right = 0, Crop_Bottom = 0;
  TColor Crop_BackgroundColor = 0xFFFFFF;
  double Crop_LockAspectRatio = -1.0;  // never stored, never read by an algorithm

  std::string ColorCurve_CurvePoints;  // curve text (ASCII), empty = identity
  TIECurveChannel ColorCurve_Channel = ieccRGB;

  uint8_t Levels_Shadow_ = 0, Levels_MidTone = 128, Levels_Highlight = 255;
  uint8_t Levels_OutShadow = 0, Levels_OutHighlight = 255;
  int32_t Levels_Channel = 0;

  int32_t OtherEffect_Method = -1;
  int32_t EfValue1 = 0, EfValue2 = 0, EfValue3 = 0;
  TColor EfColor = 0;

  bool FFT_GrayScale = true;
  std::vector<uint8_t> FFT_Selection;  // owned; never copied by Assign

 private:
  struct RawTag {};
  explicit TIEImageEffect(RawTag) {}  // member initialisers only

  int32_t FFT_Left_ = -1, FFT_Top_ = -1, FFT_Right_ = -1, FFT_Bottom_ = -1;

  friend struct EffectFieldAccess;
};

// The ELF hash of a text, taken over its UTF-16 code units, modulo 2147483647.
int32_t ElfHash(const std::u16string& text);

// Colour in the text form: a standard colour name ("clWhite", "clBlack", ...) when the value
// has one, else "$" and eight upper-case hexadecimal digits.
std::string ColorToText(TColor colour);

// Shortest general decimal form of a number with at most 15 significant digits and "." as
// decimal point ("1", "0.35", "-2.5", "1E20").
std::string FloatToText(double value);

}  // namespace vantrel
