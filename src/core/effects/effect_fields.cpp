/*
 * Keeps one ordered table of an effect record's stored fields and walks it for three jobs: writing
 * a stream, reading a stream of any version, and producing a JSON dump. Each entry pairs a name
 * with a variant of member pointers, and std::visit resolves the member's type at compile time to
 * choose its encoding; a static_assert stops the build for any unhandled non-enum type. The reader
 * checks each entry's since and legacy versions to skip fields an older stream lacks or to read
 * them in their older width. Table order is the byte order of the stream, so entries must not be
 * reordered.
 */
#include "core/effects/effect_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "core/util/text.h"

namespace vantrel {

// Builds the table from inside the record's friend, so the private FFT bounds can be listed.
struct EffectFieldAccess {
  // EffectFields is the only public way to reach this table.
  static std::span<const EffectField> Table();
};

namespace {

using E = TIEImageEffect;
constexpr LegacyEncoding kInt32AsDouble = LegacyEncoding::Int32AsDouble;
constexpr LegacyEncoding kByteEnum = LegacyEncoding::ByteEnum;

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

// A function-local static, so the array is built once, on the first call, and the returned span
// stays valid for the program's life. Resize_Width, for example, is an int32 in streams
// 10001..11299, a float64 from 11300 on, and missing below 10001.
std::span<const EffectField> EffectFieldAccess::Table() {
  // Stream order. The second column is the first version that has the field (0: every stream).
  static const EffectField kFields[] = {
      {"Operation", &E::Operation, 11300},
      {"Enabled", &E::Enabled, 11300},
      {"DialogWidth", &E::DialogWidth, 10001},
      {"DialogHeight", &E::DialogHeight, 10001},
      {"Resize_Width", &E::Resize_Width, 11300, kInt32AsDouble, 10001},
      {"Resize_Height", &E::Resize_Height, 11300, kInt32AsDouble, 10004},
      {"Resize_MaintainAR", &E::Resize_MaintainAR, 10004},
      {"Resize_ByPercent", &E::Resize_ByPercent, 10004},
      {"DialogLeft", &E::DialogLeft, 11000},
      {"DialogTop", &E::DialogTop, 11000},
      {"Resize_QualityFilter", &E::Resize_QualityFilter, 11300, kByteEnum, 10008},
      {"Shadow_Radius", &E::Shadow_Radius, 10002},
      {"Shadow_Offset", &E::Shadow_Offset, 10002},
      {"Shadow_Position", &E::Shadow_Position, 10004},
      {"Shadow_Color", &E::Shadow_Color, 10004},
      {"BrightnessContrastExposure_Highlights", &E::BrightnessContrastExposure_Highlights, 0},
      {"BrightnessContrastExposure_Midtones", &E::BrightnessContrastExposure_Midtones, 0},
      {"BrightnessContrastExposure_Shadows", &E::BrightnessContrastExposure_Shadows, 0},
      {"BrightnessContrastExposure_Contrast", &E::BrightnessContrastExposure_Contrast, 0},
      {"BrightnessContrastExposure_Exposure", &E::BrightnessContrastExposure_Exposure, 0},
      {"BrightnessContrastExposure_Gamma", &E::BrightnessContrastExposure_Gamma, 0},
      {"TempTintSat_Temp", &E::TempTintSat_Temp, 0},
      {"TempTintSat_Tint", &E::TempTintSat_Tint, 0},
      {"TempTintSat_Sat", &E::TempTintSat_Sat, 0},
      {"HSL_H_", &E::HSL_H_, 0},
      {"HSL_S_", &E::HSL_S_, 0},
      {"HSL_L_", &E::HSL_L_, 0},
      {"HSL_Range", &E::HSL_Range, 0},
      {"HSL_MinHue", &E::HSL_MinHue, 0},
      {"HSL_MaxHue", &E::HSL_MaxHue, 0},
      {"HSL_HCol", &E::HSL_HCol, 0},
      {"HSL_SCol", &E::HSL_SCol, 0},
      {"HSL_LCol_", &E::HSL_LCol_, 0},
      {"HSL_Col_Enabled", &E::HSL_Col_Enabled, 0},
      {"RGB_R_", &E::RGB_R_, 0},
      {"RGB_G", &E::RGB_G, 0},
      {"RGB_B", &E::RGB_B, 0},
      {"RGB_Range", &E::RGB_Range, 0},
      {"UserFilter_Values", &E::UserFilter_Values, 0},
      {"Equalization_ThresholdDown", &E::Equalization_ThresholdDown, 0},
      {"Equalization_ThresholdUp", &E::Equalization_ThresholdUp, 0},
      {"Equalization_EqDown", &E::Equalization_EqDown, 0},
      {"Equalization_EqUp", &E::Equalization_EqUp, 0},
      {"Equalization_AutoEqualize", &E::Equalization_AutoEqualize, 10000},
      {"Equalization_Gray", &E::Equalization_Gray, 10004},
      {"Equalization_Blue", &E::Equalization_Blue, 10004},
      {"Equalization_Green", &E::Equalization_Green, 10004},
      {"Equalization_Red", &E::Equalization_Red, 10004},
      {"BumpMap_Left", &E::BumpMap_Left, 0},
      {"BumpMap_Top", &E::BumpMap_Top, 0},
      {"BumpMap_Width", &E::BumpMap_Width, 0},
      {"BumpMap_Height", &E::BumpMap_Height, 0},
      {"BumpMap_Col", &E::BumpMap_Col, 0},
      {"BumpMap_Src", &E::BumpMap_Src, 0},
      {"BumpMap_Auto", &E::BumpMap_Auto, 0},
      {"GradientMap_Col1", &E::GradientMap_Col1, 0},
      {"GradientMap_Col2", &E::GradientMap_Col2, 0},
      {"GradientMap_ColorsNum", &E::GradientMap_ColorsNum, 0},
      {"OtherEffect_Method", &E::OtherEffect_Method, 11300},
      {"EfValue1", &E::EfValue1, 0},
      {"EfValue2", &E::EfValue2, 0},
      {"EfValue3", &E::EfValue3, 0},
      {"EfColor", &E::EfColor, 0},
      {"Morph_Filter", &E::Morph_Filter, 0},
      {"Morph_WinSize", &E::Morph_WinSize, 0},
      {"Rotate_Angle", &E::Rotate_Angle, 0},
      {"Rotate_AndCrop", &E::Rotate_AndCrop, 10300},
      {"Rotate_CropAlgorithm", &E::Rotate_CropAlgorithm, 10300},
      {"Rotate_BackgroundColor", &E::Rotate_BackgroundColor, 11300},
      {"Rotate_Antialias", &E::Rotate_Antialias, 11300},
      {"Flip_Horz", &E::Flip_Horz, 10003},
      {"Flip_Vert", &E::Flip_Vert, 10003},
      {"Sharpen_Sharpen", &E::Sharpen_Sharpen, 0},
      {"Sharpen_Size", &E::Sharpen_Size, 0},
      {"Sharpen_AutoSharp", &E::Sharpen_AutoSharp, 11300},
      {"Smooth_Method", &E::Smooth_Method, 11300},
      {"Smooth_Strength", &E::Smooth_Strength, 10300},
      {"FFT_Left", &E::FFT_Left_, 0},
      {"FFT_Top", &E::FFT_Top_, 0},
      {"FFT_Right", &E::FFT_Right_, 0},
      {"FFT_Bottom", &E::FFT_Bottom_, 0},
      {"FFT_GrayScale", &E::FFT_GrayScale, 0},
      {"FFT_Selection", &E::FFT_Selection, 0},
      {"AutoEnhance_Method", &E::AutoEnhance_Method, 11300},
      {"AutoEnhance1_Slope", &E::AutoEnhance1_Slope, 10004},
      {"AutoEnhance1_Range", &E::AutoEnhance1_Range, 10004},
      {"AutoEnhance1_Quality", &E::AutoEnhance1_Quality, 10006},
      {"AutoEnhance3_Gamma", &E::AutoEnhance3_Gamma, 10004},
      {"AutoEnhance3_Saturation", &E::AutoEnhance3_Saturation, 10004},
      {"Crop_Left", &E::Crop_Left, 10004},
      {"Crop_Top", &E::Crop_Top, 10004},
      {"Crop_Right", &E::Crop_Right, 10004},
      {"Crop_Bottom", &E::Crop_Bottom, 10004},
      {"Crop_BackgroundColor", &E::Crop_BackgroundColor, 10004},
      {"ColorCurve_CurvePoints", &E::ColorCurve_CurvePoints, 10005},
      {"ColorCurve_Channel", &E::ColorCurve_Channel, 10005},
      {"Levels_Shadow_", &E::Levels_Shadow_, 10007},
      {"Levels_MidTone", &E::Levels_MidTone, 10007},
      {"Levels_Highlight", &E::Levels_Highlight, 10007},
      {"Levels_OutShadow", &E::Levels_OutShadow, 10007},
      {"Levels_OutHighlight", &E::Levels_OutHighlight, 10007},
      {"Levels_Channel", &E::Levels_Channel, 10007},
      {"REPLACECOLOR_H", &E::REPLACECOLOR_H, 10300},
      {"REPLACECOLOR_S", &E::REPLACECOLOR_S, 10300},
      {"REPLACECOLOR_L", &E::REPLACECOLOR_L, 10300},
      {"REPLACECOLOR_COLOR", &E::REPLACECOLOR_COLOR, 10300},
      {"REPLACECOLOR_FUZZINESS", &E::REPLACECOLOR_FUZZINESS, 10300},
  };
  // The array converts to a span that keeps its full length.
  return kFields;
}

std::span<const EffectField> EffectFields() { return EffectFieldAccess::Table(); }

namespace {

// Bytes go blue, green, red; ReadRgb reads the same order, otherwise red and blue would come back
// swapped.
void WriteRgb(BinaryWriter& w, TRGB c) {
  w.WriteUInt8(c.b);
  w.WriteUInt8(c.g);
  w.WriteUInt8(c.r);
}

TRGB ReadRgb(BinaryReader& r) {
  TRGB c;
  c.b = r.ReadUInt8();
  c.g = r.ReadUInt8();
  c.r = r.ReadUInt8();
  return c;
}

// The generic lambda is instantiated for each member type in the variant; every branch writes the
// current encoding, and enumerations are widened to int32.
void WriteField(BinaryWriter& w, const TIEImageEffect& e, const EffectField& f) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(e.*member)>;
        const T& v = e.*member;
        if constexpr (std::is_same_v<T, int32_t>) {
          w.WriteInt32(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          w.WriteBool(v);
        } else if constexpr (std::is_same_v<T, double>) {
          w.WriteFloat64(v);
        } else if constexpr (std::is_same_v<T, uint8_t>) {
          w.WriteUInt8(v);
        } else if constexpr (std::is_same_v<T, TRGB>) {
          WriteRgb(w, v);
        } else if constexpr (std::is_same_v<T, TColor>) {
          w.WriteUInt32(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          w.WriteAnsiString(v);
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          w.WriteByteArray(v);
        } else if constexpr (std::is_same_v<T, std::array<int32_t, 10>>) {
          for (int32_t x : v) w.WriteInt32(x);
        } else {
          // A member type newly added to the variant needs its own branch unless it is an
          // enumeration, or this assert stops the build.
          static_assert(std::is_enum_v<T>);
          w.WriteInt32(static_cast<int32_t>(v));
        }
      },
      f.member);
}

// legacy only changes the double branch (read from an int32) and the enumeration branch (read from
// one byte); every other type reads the same either way.
void ReadField(BinaryReader& r, TIEImageEffect& e, const EffectField& f, bool legacy) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(e.*member)>;
        T& v = e.*member;
        if constexpr (std::is_same_v<T, int32_t>) {
          v = r.ReadInt32();
        } else if constexpr (std::is_same_v<T, bool>) {
          v = r.ReadBool();
        } else if constexpr (std::is_same_v<T, double>) {
          // Old streams kept the resize sizes as 4-byte integers.
          v = legacy ? static_cast<double>(r.ReadInt32()) : r.ReadFloat64();
        } else if constexpr (std::is_same_v<T, uint8_t>) {
          v = r.ReadUInt8();
        } else if constexpr (std::is_same_v<T, TRGB>) {
          v = ReadRgb(r);
        } else if constexpr (std::is_same_v<T, TColor>) {
          v = r.ReadUInt32();
        } else if constexpr (std::is_same_v<T, std::string>) {
          v = r.ReadAnsiString();
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          v.clear();
          v = r.ReadByteArray();
        } else if constexpr (std::is_same_v<T, std::array<int32_t, 10>>) {
          for (int32_t& x : v) x = r.ReadInt32();
        } else {
          static_assert(std::is_enum_v<T>);
          // An enumeration is kept in one byte: the stored int32 is cut to its low byte.
          const uint8_t byte = legacy ? r.ReadUInt8() : static_cast<uint8_t>(r.ReadInt32());
          // For example, a stored int32 of 258 keeps only its low byte and becomes enumeration
          // value 2.
          v = static_cast<T>(byte);
        }
      },
      f.member);
}

// Escapes byte by byte; bytes 0x80 and above pass through untouched, so multi-byte UTF-8 sequences
// stay intact.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// std::to_chars with no format gives the shortest text that reads back to the same double, e.g.
// 0.1 prints as "0.1".
void AppendJsonNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";  // JSON has no NaN or infinity
    return;
  }
  char buf[32];
  // 32 bytes exceeds the longest shortest-form double text.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// Strings are converted from code page 1252 to UTF-8 before escaping; the byte buffer is shown
// only by its length, e.g. a 12-byte FFT_Selection prints 12.
void AppendJsonValue(std::string& out, const TIEImageEffect& e, const EffectField& f) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(e.*member)>;
        const T& v = e.*member;
        if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, double>) {
          AppendJsonNumber(out, v);
        } else if constexpr (std::is_same_v<T, TRGB>) {
          // Channels appear in stored order, blue first: a TRGB with r 255, g 0 and b 0 prints [0,
          // 0, 255].
          out += "[" + std::to_string(v.b) + ", " + std::to_string(v.g) + ", " +
                 std::to_string(v.r) + "]";
        } else if constexpr (std::is_same_v<T, std::string>) {
          AppendJsonString(out, Cp1252ToUtf8(v));
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          out += std::to_string(v.size());
        } else if constexpr (std::is_same_v<T, std::array<int32_t, 10>>) {
          out += "[";
          for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            out += std::to_string(v[i]);
          }
          out += "]";
        } else if constexpr (std::is_enum_v<T>) {
          // Enumerations print as their underlying number, matching the int32 the stream holds.
          out += std::to_string(static_cast<int>(v));
        } else {  // int32, uint8, TColor
          out += std::to_string(v);
        }
      },
      f.member);
}

}  // namespace

// Every entry is written whatever its since value, so the output is always the newest layout;
// reading it back needs the current version.
void WriteEffectFields(BinaryWriter& writer, const TIEImageEffect& effect) {
  for (const EffectField& f : EffectFields()) WriteField(writer, effect, f);
}

// Fields the version lacks are neither read nor changed, so they keep whatever value effect held
// before the call.
void ReadEffectFields(BinaryReader& reader, TIEImageEffect& effect, int32_t version) {
  // Every unversioned record (its first int32, a field, may well be negative) has the fields
  // that every stream has.
  version = std::max(version, int32_t{0});
  for (const EffectField& f : EffectFields()) {
    // Resize_Width at version 10500: 10500 is below 11300, but its legacy encoding starts at
    // 10001, so four bytes are read and widened to double; at version 9000 it is skipped.
    if (version >= f.since) {
      ReadField(reader, effect, f, false);
    } else if (f.legacy != LegacyEncoding::None && version >= f.legacySince) {
      ReadField(reader, effect, f, true);
    }
  }
}

std::string EffectToJson(const TIEImageEffect& effect) {
  // Every field is written whatever the stream version; the first flag puts ", " only between
  // entries, never before the first.
  std::string out = "{";
  bool first = true;
  for (const EffectField& f : EffectFields()) {
    if (!first) out += ", ";
    first = false;
    AppendJsonString(out, f.name);
    out += ": ";
    AppendJsonValue(out, effect, f);
  }
  out += "}";
  return out;
}

}  // namespace vantrel
