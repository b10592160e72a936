/*
 * Builds, copies, streams and fingerprints one effect record. A reset to defaults keeps the crop
 * margins and EfColor, and a copy keeps the destination's FFT region, grayscale flag and
 * selection. The stream form is a version, a tag, the fields written by WriteEffectFields and an
 * end marker; reading also accepts older records that lack the tag and marker, or even the
 * version. AsString writes the operation, the enabled flag and that operation's parameter group as
 * '/'-separated text, and AsHash reduces that text to the number the chain compares to decide
 * whether a record changed. ColorToText and FloatToText give that text for colours and floats.
 */
#include "core/effects/image_effect.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/effects/effect_fields.h"
#include "core/util/file_io.h"
#include "core/util/text.h"

namespace vantrel {

namespace {

constexpr std::string_view kRecordTag = "IEPREVS";
constexpr int32_t kEndMarker = 42;

[[noreturn]] void ThrowCorrupt() { throw Error("File stream is corrupt"); }

}  // namespace

TIEImageEffect::TIEImageEffect() { SetDefaultParams(); }

void TIEImageEffect::SetDefaultParams() {
  // The member initialisers are the defaults; only the margins and EfColor survive, and the two
  // fields whose default is a process-wide setting read it now.
  TIEImageEffect fresh{RawTag{}};
  fresh.Crop_Left = Crop_Left;
  fresh.Crop_Top = Crop_Top;
  fresh.Crop_Right = Crop_Right;
  fresh.Crop_Bottom = Crop_Bottom;
  fresh.EfColor = EfColor;
  // The process-wide setting is read at each reset, so a change through SetDefaultRotateAntialias
  // reaches only records reset afterwards.
  fresh.Rotate_Antialias = DefaultRotateAntialias();
  fresh.Resize_QualityFilter = DefaultResampleFilter();
  *this = std::move(fresh);
}

void TIEImageEffect::Assign(const TIEImageEffect& source) {
  if (&source == this) return;
  // The destination's FFT edges and grayscale flag are saved before the whole-object copy
  // overwrites them and are put back after it, so these FFT settings never come from the source.
  const int32_t left = FFT_Left_, top = FFT_Top_, right = FFT_Right_, bottom = FFT_Bottom_;
  const bool grayScale = FFT_GrayScale;
  // The selection is moved out rather than copied, so its buffer is not duplicated; it returns
  // after the copy.
  std::vector<uint8_t> selection = std::move(FFT_Selection);
  *this = source;  // the source's selection is copied and dropped again: it is normally empty
  FFT_Left_ = left;
  FFT_Top_ = top;
  FFT_Right_ = right;
  FFT_Bottom_ = bottom;
  FFT_GrayScale = grayScale;
  FFT_Selection = std::move(selection);
}

// Setting an edge always empties FFT_Selection, even when the value is unchanged.
void TIEImageEffect::SetFFT_Left(int32_t v) {
  FFT_Left_ = v;
  FFT_Selection.clear();
}
void TIEImageEffect::SetFFT_Top(int32_t v) {
  FFT_Top_ = v;
  FFT_Selection.clear();
}
void TIEImageEffect::SetFFT_Right(int32_t v) {
  FFT_Right_ = v;
  FFT_Selection.clear();
}
void TIEImageEffect::SetFFT_Bottom(int32_t v) {
  FFT_Bottom_ = v;
  FFT_Selection.clear();
}

// The write order is the order LoadFromStream checks: version, tag, fields, then kEndMarker;
// changing one side needs the same change on the other.
void TIEImageEffect::SaveToStream(BinaryWriter& writer) const {
  writer.WriteInt32(kEffectStreamVersion);
  writer.WriteAnsiString(kRecordTag);
  WriteEffectFields(writer, *this);
  writer.WriteInt32(kEndMarker);
}

void TIEImageEffect::LoadFromStream(BinaryReader& reader) {
  try {
    const size_t start = reader.Position();
    // For an unversioned record this int is the start of its first field; the Seek below rewinds
    // so that ReadEffectFields reads it again.
    const int32_t version = reader.ReadInt32();
    // Before versions were written a record began directly with its first field.
    if (version < kEffectFirstVersionedStream) reader.Seek(start);
    // Only records of the current version or later carry the tag and end marker; from
    // kEffectFirstVersionedStream up to it there is a version and nothing else around the fields.
    if (version >= kEffectStreamVersion) {
      const int32_t tagLength = reader.ReadInt32();
      if (tagLength != static_cast<int32_t>(kRecordTag.size()) ||
          reader.Remaining() < kRecordTag.size() ||
          std::memcmp(reader.ReadSpan(kRecordTag.size()).data(), kRecordTag.data(),
                      kRecordTag.size()) != 0) {
        // This is not a StreamReadError, so it leaves the catch below with its own message; the
        // chain reader catches it, drops the record and goes on.
        throw Error("Invalid TIEImageEffect stream");
      }
    }
    // Fields are read straight into this record, so when reading fails part-way the fields already
    // read stay.
    ReadEffectFields(reader, *this, version);
    // Any record older than the current version is taken as a tone record, whatever operation
    // field was read.
    if (version < kEffectStreamVersion) Operation = peBrightnessContrastExposure;
    // Before 10004 a resize held one value: the height copies the width, and aspect ratio and
    // percent mode are switched on.
    if (version < 10004) {
      Resize_Height = Resize_Width;
      Resize_MaintainAR = true;
      Resize_ByPercent = true;
    }
    // A wrong marker throws "File stream is corrupt", the same message as data ending early.
    if (version >= kEffectStreamVersion && reader.ReadInt32() != kEndMarker) ThrowCorrupt();
  } catch (const StreamReadError&) {
    // The data ended inside the record.
    ThrowCorrupt();
  }
}

void TIEImageEffect::SaveToFile(const std::string& fileName) const {
  BinaryWriter writer;
  SaveToStream(writer);
  WriteFileAtomic(fileName, writer.Data());
}

// The whole file is read into memory first; bytes after the record are never checked, so a file
// with trailing data still loads.
void TIEImageEffect::LoadFromFile(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  BinaryReader reader(bytes);
  LoadFromStream(reader);
}

// ---- text form ----------------------------------------------------------------------------

namespace {

// Builds AsString's text: each value goes after a '/' unless the text is still empty.
class TextForm {
 public:
  void Int(int64_t v) { Sep(), text_ += std::to_string(v); }
  void Flag(bool v) { Sep(), text_ += v ? "1" : "0"; }
  void Float(double v) { Sep(), text_ += FloatToText(v); }
  void Color(TColor c) { Sep(), text_ += ColorToText(c); }
  void Rgb(TRGB c) { Color(TRGB2TColor(c)); }
  void Text(const std::string& s) { Sep(), text_ += s; }
  std::string Take() { return std::move(text_); }

 private:
  // Because the test is on empty text, a leading empty Text would leave the next value without a
  // separator; AsString always starts with the operation number.
  void Sep() {
    if (!text_.empty()) text_ += '/';
  }
  std::string text_;
};

}  // namespace

// Only the fields listed under a record's operation reach the text and so its hash; a field left
// out here changes no hash, and the chain sees no change. Enabled is always included, so toggling
// a record changes its hash. Example: an enabled levels record with 10, 128, 245, 0, 255, 0 gives
// "19/1/10/128/245/0/255/0".
std::string TIEImageEffect::AsString() const {
  TextForm t;
  t.Int(Operation);
  t.Flag(Enabled);
  switch (Operation) {
    case peBrightnessContrastExposure:
      t.Int(BrightnessContrastExposure_Highlights);
      t.Int(BrightnessContrastExposure_Midtones);
      t.Int(BrightnessContrastExposure_Shadows);
      t.Int(BrightnessContrastExposure_Contrast);
      t.Int(BrightnessContrastExposure_Exposure);
      t.Float(BrightnessContrastExposure_Gamma);
      break;
    case peTempTintSat:
      t.Int(TempTintSat_Temp);
      t.Int(TempTintSat_Tint);
      t.Int(TempTintSat_Sat);
      break;
    case peHSL_:
      t.Int(HSL_H_);
      t.Int(HSL_S_);
      t.Int(HSL_L_);
      t.Int(HSL_Range);
      t.Int(HSL_MinHue);
      t.Int(HSL_MaxHue);
      break;
    case peRGB:
      t.Int(RGB_R_);
      t.Int(RGB_G);
      t.Int(RGB_B);
      t.Int(RGB_Range);
      break;
    // The flip flags are part of the rotation group, so flipping changes the rotate record's hash.
    case peRotate:
      t.Float(Rotate_Angle);
      t.Flag(Rotate_AndCrop);
      t.Int(Rotate_CropAlgorithm);
      t.Color(Rotate_BackgroundColor);
      t.Int(Rotate_Antialias);
      t.Flag(Flip_Horz);
      t.Flag(Flip_Vert);
      break;
    case peHSLCol:
      t.Int(HSL_HCol);
      t.Int(HSL_SCol);
      t.Int(HSL_LCol_);
      t.Flag(HSL_Col_Enabled);
      break;
    case peAutoEnhance:
      t.Int(AutoEnhance_Method);
      t.Int(AutoEnhance1_Slope);
      t.Int(AutoEnhance1_Range);
      t.Int(AutoEnhance1_Quality);
      t.Float(AutoEnhance3_Gamma);
      t.Int(AutoEnhance3_Saturation);
      break;
    case peCrop:
      t.Int(Crop_Left);
      t.Int(Crop_Top);
      t.Int(Crop_Right);
      t.Int(Crop_Bottom);
      t.Color(Crop_BackgroundColor);
      break;
    case peColorCurve:
      t.Int(ColorCurve_Channel);
      t.Text(ColorCurve_CurvePoints);
      break;
    case peLevels:
      t.Int(Levels_Shadow_);
      t.Int(Levels_MidTone);
      t.Int(Levels_Highlight);
      t.Int(Levels_OutShadow);
      t.Int(Levels_OutHighlight);
      t.Int(Levels_Channel);
      break;
    case peOtherEffects:
      t.Int(OtherEffect_Method);
      t.Int(EfValue1);
      t.Int(EfValue2);
      t.Int(EfValue3);
      t.Color(EfColor);
      break;
    // The operations the program never creates: their own parameter groups, so that the text
    // still tells two different records apart.
    case peUserFilt:
      for (int32_t v : UserFilter_Values) t.Int(v);
      break;
    case peEqualize:
      t.Rgb(Equalization_ThresholdDown);
      t.Rgb(Equalization_ThresholdUp);
      t.Rgb(Equalization_EqDown);
      t.Rgb(Equalization_EqUp);
      t.Flag(Equalization_AutoEqualize);
      t.Flag(Equalization_Gray);
      t.Flag(Equalization_Blue);
      t.Flag(Equalization_Green);
      t.Flag(Equalization_Red);
      break;
    case peBumpMap:
      t.Int(BumpMap_Left);
      t.Int(BumpMap_Top);
      t.Int(BumpMap_Width);
      t.Int(BumpMap_Height);
      t.Rgb(BumpMap_Col);
      t.Int(BumpMap_Src);
      t.Flag(BumpMap_Auto);
      break;
    case peGradientMap:
      t.Color(GradientMap_Col1);
      t.Color(GradientMap_Col2);
      t.Int(GradientMap_ColorsNum);
      break;
    case peMorph:
      t.Int(Morph_Filter);
      t.Int(Morph_WinSize);
      break;
    case peGrayScaleBalance:
      t.Int(GrayScaleBalance_Red);
      t.Int(GrayScaleBalance_Green);
      t.Int(GrayScaleBalance_Blue);
      t.Int(GrayScaleBalance_Yellow);
      t.Int(GrayScaleBalance_Cyan);
      t.Int(GrayScaleBalance_Magenta);
      break;
    case peSharpen:
      t.Int(Sharpen_Sharpen);
      t.Int(Sharpen_Size);
      t.Flag(Sharpen_AutoSharp);
      break;
    case peResize:
      t.Float(Resize_Width);
      t.Float(Resize_Height);
      t.Flag(Resize_MaintainAR);
      t.Int(Resize_QualityFilter);
      t.Flag(Resize_ByPercent);
      break;
    case peSoftShadow:
      t.Int(Shadow_Radius);
      t.Int(Shadow_Offset);
      t.Int(Shadow_Position);
      t.Color(Shadow_Color);
      break;
    case peSmoothing:
      t.Int(Smooth_Method);
      t.Int(Smooth_Strength);
      break;
    case peReplaceColor:
      t.Int(REPLACECOLOR_H);
      t.Int(REPLACECOLOR_S);
      t.Int(REPLACECOLOR_L);
      t.Rgb(REPLACECOLOR_COLOR);
      t.Int(REPLACECOLOR_FUZZINESS);
      break;
    // peAll and unknown codes yield only the operation number and the enabled flag.
    case peAll:
    default:
      break;
  }
  return t.Take();
}

int32_t TIEImageEffect::AsHash() const {
  // Bytes 0 to 127 keep their codes through the conversion; only higher bytes, such as those from
  // the curve-points text, become different UTF-16 code units.
  return ElfHash(Utf8ToUtf16(Cp1252ToUtf8(AsString())));
}

// Each step shifts in one code unit and folds the top four bits back into bits 4 to 7 before
// clearing them, so h stays below 2^28 and the result is never negative. Example: "AB" gives 0x41
// = 65, then 65 * 16 + 0x42 = 1106; empty text gives 0.
int32_t ElfHash(const std::u16string& text) {
  uint32_t h = 0;
  for (char16_t c : text) {
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return static_cast<int32_t>(h % 2147483647u);
}

std::string ColorToText(TColor colour) {
  struct Named {
    TColor value;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {0x000000, "clBlack"},   {0x000080, "clMaroon"},     {0x008000, "clGreen"},
      {0x008080, "clOlive"},   {0x800000, "clNavy"},       {0x800080, "clPurple"},
      {0x808000, "clTeal"},    {0x808080, "clGray"},       {0xC0C0C0, "clSilver"},
      {0x0000FF, "clRed"},     {0x00FF00, "clLime"},       {0x00FFFF, "clYellow"},
      {0xFF0000, "clBlue"},    {0xFF00FF, "clFuchsia"},    {0xFFFF00, "clAqua"},
      {0xFFFFFF, "clWhite"},   {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
      {0xF0FBFF, "clCream"},   {0xA4A0A0, "clMedGray"},    {0x1FFFFFFF, "clNone"},
      {0x20000000, "clDefault"},
  };
  // Only an exact match returns a name.
  for (const Named& n : kNames) {
    if (n.value == colour) return n.name;
  }
  char buf[16];
  // Otherwise the text is '$' and eight uppercase hex digits, so 0x123456 gives "$00123456".
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(colour));
  return buf;
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Negative zero also compares equal to 0 and gives "0".
  if (value == 0) return "0";
  // Fewest significant digits (at most 15) that give the value back; when 15 are not enough
  // the 15-digit rounding is the text.
  char buf[64];
  std::to_chars_result res{};
  // Precision p gives p + 1 significant digits, and the loop stops at the first text that reads
  // back as the same value. If none does, res keeps the precision-14 text of 15 digits. Example:
  // 0.1 already reads back at precision 0, as "1e-01".
  for (int precision = 0; precision < 15; ++precision) {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (back == value) break;
  }
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));  // "-d.ddde-05"
  const size_t e = sci.find('e');
  const bool negative = sci[0] == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  // from_chars does not accept a leading '+', so it is skipped before the exponent is parsed.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);

  std::string out = negative ? "-" : "";
  // Exponents outside -4..14 give scientific text: 1e20 becomes "1E20" and 0.00001 becomes "1E-5".
  if (exponent < -4 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // The exponent sets the leading zeros: 0.1 (exponent -1) gives "0.1", and 0.001 (exponent -3)
    // gives "0.001".
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    // 1200 (digits "12", exponent 3, four integer digits) is padded to "1200".
    if (digits.size() <= intDigits) {
      out += digits + std::string(intDigits - digits.size(), '0');
    } else {
      // 1234.5 (digits "12345", exponent 3) splits after four digits into "1234.5".
      out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  return out;
}

}  // namespace vantrel
