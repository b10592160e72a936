/*
 * Checks TIEImageEffect's defaults, SetDefaultParams, Assign and the FFT bound setters, then its
 * binary record: the byte layout, a round trip, older versions and the error messages of damaged
 * records. It also checks its slash-separated text, its hash and its JSON form. Records go out
 * through SaveToStream into a BinaryWriter and come back through LoadFromStream from a
 * BinaryReader. Save, I32At and F64At let a test read raw bytes at fixed offsets, and MessageOf
 * turns a thrown Error into text. OldRecord builds earlier versions' records by hand, and
 * EffectFields drives the round trip, so every field in that table is exercised.
 */
#include "core/effects/image_effect.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/effects/effect_fields.h"

namespace vantrel {
namespace {

// The offsets used by the tests count from the start of this buffer, which opens with the int32
// version.
std::vector<uint8_t> Save(const TIEImageEffect& e) {
  BinaryWriter w;
  e.SaveToStream(w);
  return w.TakeData();
}

// Copies four bytes with memcpy so that unaligned offsets such as 15 can be read; the value takes
// the host's byte order, and the caller keeps offset + 4 within the buffer.
int32_t I32At(const std::vector<uint8_t>& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

// Same as I32At for an eight-byte double; offset + 8 must lie within the buffer.
double F64At(const std::vector<uint8_t>& b, size_t offset) {
  double v;
  std::memcpy(&v, b.data() + offset, 8);
  return v;
}

// Returns the what() text of a thrown Error, or "(no error)" when f returns normally, so a load
// that wrongly succeeds fails its comparison with readable text; exceptions of other types are not
// caught.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Each expectation is the default the field table gives; FFT_Left is read through its accessor
// because the FFT bounds are set only through setters.
TEST(ImageEffect, DefaultsFromTheFieldTable) {
  const TIEImageEffect e;
  EXPECT_TRUE(e.Enabled);
  EXPECT_EQ(e.Operation, peBrightnessContrastExposure);
  EXPECT_EQ(e.FFT_Left(), -1);
  EXPECT_EQ(e.DialogWidth, -1);
  EXPECT_EQ(e.BrightnessContrastExposure_Gamma, 1.0);
  EXPECT_EQ(e.HSL_HCol, 181);
  EXPECT_EQ(e.HSL_SCol, 50);
  EXPECT_EQ(e.HSL_LCol_, 102);
  EXPECT_EQ(e.REPLACECOLOR_COLOR, CreateRGB(0, 0, 200));
  EXPECT_EQ(e.UserFilter_Values, (std::array<int32_t, 10>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(e.Equalization_ThresholdUp, CreateRGB(255, 255, 255));
  EXPECT_TRUE(e.Equalization_Gray);
  EXPECT_EQ(e.BumpMap_Width, 150);
  EXPECT_EQ(e.GradientMap_Col1, 0x0000FFu);
  EXPECT_EQ(e.GradientMap_Col2, 0xFF0000u);
  EXPECT_EQ(e.Rotate_CropAlgorithm, iecaAngledPhoto);
  EXPECT_EQ(e.Rotate_BackgroundColor, 0xFFFFFFu);
  EXPECT_EQ(e.Rotate_Antialias, ierBicubic);
  EXPECT_EQ(e.Resize_QualityFilter, rfWICCubicHQ);
  EXPECT_EQ(e.Shadow_Position, iespBottomRight);
  EXPECT_EQ(e.AutoEnhance_Method, 1);
  EXPECT_EQ(e.AutoEnhance3_Gamma, 0.35);
  EXPECT_EQ(e.Crop_LockAspectRatio, -1.0);
  EXPECT_EQ(e.Levels_MidTone, 128);
  EXPECT_EQ(e.OtherEffect_Method, -1);
  EXPECT_TRUE(e.FFT_GrayScale);
}

// SetDefaultParams resets Operation, Levels_MidTone and the selection but keeps the crop margins
// and EfColor, and it reads the Rotate_Antialias default from a global at the moment of the call.
TEST(ImageEffect, SetDefaultParamsKeepsCropMarginsAndEfColorAndReadsTheGlobalDefault) {
  TIEImageEffect e;
  e.Operation = peLevels;
  e.Levels_MidTone = 3;
  e.Crop_Left = 7;
  e.Crop_Bottom = 9;
  e.EfColor = 0x123456;
  e.FFT_Selection = {1, 2};
  SetDefaultRotateAntialias(ierFast);
  e.SetDefaultParams();
  // Restored straight after the call so later tests see ierBicubic again; the record keeps the
  // ierFast it read during the reset.
  SetDefaultRotateAntialias(ierBicubic);
  EXPECT_EQ(e.Operation, peBrightnessContrastExposure);
  EXPECT_EQ(e.Levels_MidTone, 128);
  EXPECT_EQ(e.Crop_Left, 7);
  EXPECT_EQ(e.Crop_Bottom, 9);
  EXPECT_EQ(e.EfColor, 0x123456u);
  EXPECT_EQ(e.Rotate_Antialias, ierFast);
  EXPECT_TRUE(e.FFT_Selection.empty());
}

// Assign copies the ordinary fields but none of the FFT state: the target keeps FFT_Left -1,
// FFT_GrayScale true and its own selection {1}.
TEST(ImageEffect, AssignCopiesAllButTheSelectionState) {
  TIEImageEffect source;
  source.Operation = peCrop;
  source.Enabled = false;
  source.DialogLeft = 5;
  source.Crop_Top = 12;
  source.ColorCurve_CurvePoints = "0,0|255,255";
  source.SetFFT_Left(3);
  source.FFT_GrayScale = false;
  source.FFT_Selection = {9, 9, 9};
  TIEImageEffect target;
  target.FFT_Selection = {1};
  target.Assign(source);
  EXPECT_EQ(target.Operation, peCrop);
  EXPECT_FALSE(target.Enabled);
  EXPECT_EQ(target.DialogLeft, 5);
  EXPECT_EQ(target.Crop_Top, 12);
  EXPECT_EQ(target.ColorCurve_CurvePoints, "0,0|255,255");
  EXPECT_EQ(target.FFT_Left(), -1);
  EXPECT_TRUE(target.FFT_GrayScale);
  EXPECT_EQ(target.FFT_Selection, std::vector<uint8_t>{1});
}

TEST(ImageEffect, SettingAnFftBoundEmptiesTheSelection) {
  TIEImageEffect e;
  e.FFT_Selection = {1, 2, 3};
  e.SetFFT_Bottom(4);
  EXPECT_EQ(e.FFT_Bottom(), 4);
  EXPECT_TRUE(e.FFT_Selection.empty());
}

// A default record is 437 bytes: int32 version 11300, int32 tag length 7, the seven tag
// characters, then the fields from offset 15. An offset written as 114 + 24 is a group start plus
// a position in it: 24 / 4 = 6, so HSL_HCol is the seventh int32 of the group at 114.
TEST(ImageEffectStream, FreshRecordIs437BytesAtTheDocumentedOffsets) {
  const std::vector<uint8_t> b = Save(TIEImageEffect());
  ASSERT_EQ(b.size(), 437u);
  EXPECT_EQ(I32At(b, 0), 11300);
  EXPECT_EQ(I32At(b, 4), 7);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 15), "IEPREVS");
  EXPECT_EQ(I32At(b, 15), 1);          // Operation
  EXPECT_EQ(b[19], 1);                 // Enabled
  EXPECT_EQ(F64At(b, 28), 100.0);      // Resize_Width
  EXPECT_EQ(I32At(b, 54), 18);         // Resize_QualityFilter
  EXPECT_EQ(I32At(b, 66), 3);          // Shadow_Position
  EXPECT_EQ(F64At(b, 94), 1.0);        // gamma
  EXPECT_EQ(I32At(b, 114 + 24), 181);  // HSL_HCol
  EXPECT_EQ(I32At(b, 167 + 16), 1);    // user filter centre
  // Colours are stored as three bytes, blue, green, red, so byte 210 is the blue of the white
  // default.
  EXPECT_EQ(b[210], 255);              // Equalization_ThresholdUp blue
  EXPECT_EQ(I32At(b, 260), -1);        // OtherEffect_Method
  EXPECT_EQ(I32At(b, 297), 1);         // Rotate_CropAlgorithm
  EXPECT_EQ(I32At(b, 305), 3);         // Rotate_Antialias
  EXPECT_EQ(I32At(b, 328), -1);        // FFT_Left
  // An empty selection is only its int32 length of zero; its bytes, if any, follow this length.
  EXPECT_EQ(I32At(b, 345), 0);         // selection length
  EXPECT_EQ(I32At(b, 349), 1);         // AutoEnhance_Method
  EXPECT_EQ(F64At(b, 365), 0.35);
  EXPECT_EQ(I32At(b, 393), 0xFFFFFF);  // Crop_BackgroundColor
  // The curve text is length-prefixed in the same way, so the default empty text adds nothing past
  // this zero.
  EXPECT_EQ(I32At(b, 397), 0);         // curve text length
  EXPECT_EQ(b[406], 128);              // Levels_MidTone
  EXPECT_EQ(b[426], 200);              // REPLACECOLOR_COLOR: blue 200, green 0, red 0
  EXPECT_EQ(b[428], 0);
  EXPECT_EQ(I32At(b, 429), 20);        // REPLACECOLOR_FUZZINESS
  // The last int32, 42, is the end marker; FailureMessages changes it to 41 to make the record
  // corrupt.
  EXPECT_EQ(I32At(b, 433), 42);
}

// Gives every stored field a value away from its default, saves, loads into a fresh record, then
// compares the JSON and the saved bytes. The visitor branches on the member's type: bools flip,
// colours get three consecutive bytes, the string and the byte vector get fixed contents, and
// doubles get n + 0.25. Every other type gets n % 100 + 2, which stays within 2..101 and so fits a
// one-byte field.
TEST(ImageEffectStream, EveryStoredFieldRoundTripsAndRewritesIdentically) {
  TIEImageEffect e;
  // A distinct value in every stored field, set through the table's members.
  int n = 1;
  for (const EffectField& f : EffectFields()) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(e.*member)>;
          T& v = e.*member;
          if constexpr (std::is_same_v<T, bool>) {
            v = !v;
          } else if constexpr (std::is_same_v<T, TRGB>) {
            v = CreateRGB(uint8_t(n), uint8_t(n + 1), uint8_t(n + 2));
          } else if constexpr (std::is_same_v<T, std::string>) {
            v = "10,20|30,40";
          } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
            v = {5, 6, 7};
          } else if constexpr (std::is_same_v<T, std::array<int32_t, 10>>) {
            // n also advances per element, so the ten array values differ from one another.
            for (int32_t& x : v) x = n++;
          } else if constexpr (std::is_same_v<T, double>) {
            v = n + 0.25;
          } else {
            v = static_cast<T>(n % 100 + 2);
          }
        },
        f.member);
    ++n;
  }
  // Set after the loop because neither field is in the stored table; the reload must leave them at
  // -1.0 and 0.
  e.Crop_LockAspectRatio = 1.5;
  e.GrayScaleBalance_Red = 9;
  const std::vector<uint8_t> first = Save(e);
  // 437 plus the 3 selection bytes plus the 11 characters of "10,20|30,40"; the length prefixes
  // are already counted in 437.
  EXPECT_EQ(first.size(), 437u + 3 + 11);

  TIEImageEffect back;
  BinaryReader r(first);
  back.LoadFromStream(r);
  // Proves the loader consumed the record exactly, neither stopping short nor reading past it.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(EffectToJson(back), EffectToJson(e));
  EXPECT_EQ(Save(back), first);
  EXPECT_EQ(back.Crop_LockAspectRatio, -1.0);  // never stored
  EXPECT_EQ(back.GrayScaleBalance_Red, 0);
}

// The int32 0x102 comes back as its low byte 2, so an enumeration's high bytes are dropped, not
// rejected.
TEST(ImageEffectStream, EnumerationIsReadBackIntoOneByte) {
  std::vector<uint8_t> b = Save(TIEImageEffect());
  const int32_t v = 0x102;  // Rotate_Antialias at 305
  std::memcpy(b.data() + 305, &v, 4);
  TIEImageEffect e;
  BinaryReader r(b);
  e.LoadFromStream(r);
  EXPECT_EQ(static_cast<int>(e.Rotate_Antialias), 2);
}

// Each case damages a copy of a good record: the tag's first character at 8, the tag length at 4,
// the end marker at 433, the final byte, or the selection length at 345. A damaged tag gives one
// message and damage further on gives another.
TEST(ImageEffectStream, FailureMessages) {
  const std::vector<uint8_t> good = Save(TIEImageEffect());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  auto badTag = good;
  badTag[8] = 'X';
  cases.push_back({"tag", badTag, "Invalid TIEImageEffect stream"});
  auto badTagLength = good;
  badTagLength[4] = 6;
  cases.push_back({"tag length", badTagLength, "Invalid TIEImageEffect stream"});
  auto badEnd = good;
  badEnd[433] = 41;
  cases.push_back({"end marker", badEnd, "File stream is corrupt"});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1),
                   "File stream is corrupt"});
  // A length of 0x7FFFFFFF points far past the remaining bytes and must end in the corrupt-stream
  // error.
  auto hugeSelection = good;
  const int32_t huge = 0x7FFFFFFF;
  std::memcpy(hugeSelection.data() + 345, &huge, 4);
  cases.push_back({"selection length", hugeSelection, "File stream is corrupt"});
  for (const Case& c : cases) {
    TIEImageEffect e;
    BinaryReader r(c.bytes);
    // A new reader per case, so each load starts at offset 0 of its own bytes.
    EXPECT_EQ(MessageOf([&] { e.LoadFromStream(r); }), c.message) << c.what;
  }
}

// Writes a record of an older version by hand, field by field as that version stored it. The
// values are chosen so that each field is recognisable.
std::vector<uint8_t> OldRecord(int32_t version) {
  BinaryWriter w;
  auto i32 = [&](int32_t v) { w.WriteInt32(v); };
  auto b8 = [&](bool v) { w.WriteBool(v); };
  auto rgb = [&](uint8_t b, uint8_t g, uint8_t r) {
    w.WriteUInt8(b);
    w.WriteUInt8(g);
    w.WriteUInt8(r);
  };
  // Only records of 10000 and above begin with their version; an older record starts directly with
  // the first always-present field.
  const bool versioned = version >= 10000;
  if (versioned) i32(version);
  if (version >= 10001) {
    i32(640);  // DialogWidth
    i32(480);  // DialogHeight
    // The current layout holds this width as a double at offset 28, so the loader must widen the
    // old int32, 50 becoming 50.0.
    i32(50);   // Resize_Width, 4 bytes
  }
  if (version >= 10004) {
    i32(60);  // Resize_Height, 4 bytes
    b8(false);
    b8(false);
  }
  // The pair whose first is DialogLeft is written before the 10008 quality byte although 11000 is
  // later: fields keep record order, not the order of the versions that added them.
  if (version >= 11000) {
    i32(11);
    i32(12);
  }
  // Read back as rfLanczos3, where a record without it keeps rfWICCubicHQ.
  if (version >= 10008) w.WriteUInt8(5);  // Resize_QualityFilter, one byte
  if (version >= 10002) {
    i32(7);  // Shadow_Radius
    i32(8);
  }
  if (version >= 10004) {
    i32(1);  // Shadow_Position
    i32(0x00FF00);
  }
  // Present in every version. The first value is below 10000, as it must be in an unversioned
  // record.
  for (int32_t v : {21, 22, 23, 24, 25}) i32(v);  // highlights .. exposure
  w.WriteFloat64(2.2);
  for (int32_t v : {31, 32, 33}) i32(v);
  for (int32_t v : {41, 42, 43, 44, 45, 46, 47, 48, 49}) i32(v);
  b8(true);  // HSL_Col_Enabled
  for (int32_t v : {51, 52, 53, 2}) i32(v);
  for (int32_t v = 61; v <= 70; ++v) i32(v);
  // Bytes 10, 11, 12 come back as Equalization_EqUp CreateRGB(12, 11, 10): the stream is blue
  // first, CreateRGB red first.
  rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(10, 11, 12);
  if (version >= 10000) b8(true);  // Equalization_AutoEqualize
  if (version >= 10004) b8(false), b8(true), b8(true), b8(true);
  for (int32_t v : {71, 72, 73, 74}) i32(v);
  rgb(13, 14, 15);
  i32(75);
  b8(false);
  for (int32_t v : {81, 82, 83}) i32(v);  // gradient map
  for (int32_t v : {91, 92, 93, 94}) i32(v);  // EfValue1..3, EfColor
  i32(95), i32(96);  // morph
  w.WriteFloat64(-3.5);  // Rotate_Angle
  // The flag is the one the test expects back as Rotate_AndCrop from 10300 on.
  if (version >= 10300) b8(true), i32(0);
  if (version >= 10003) b8(true), b8(false);
  i32(101), i32(102);  // sharpen
  if (version >= 10300) i32(103);  // Smooth_Strength
  for (int32_t v : {111, 112, 113, 114}) i32(v);  // FFT bounds
  b8(false);
  // A length-prefixed byte array that loads as FFT_Selection {1, 2} in every version.
  w.WriteByteArray(std::vector<uint8_t>{1, 2});
  if (version >= 10004) i32(121), i32(122);  // AutoEnhance1_Slope, _Range
  if (version >= 10006) i32(123);            // AutoEnhance1_Quality
  if (version >= 10004) {
    w.WriteFloat64(0.5);
    i32(124);
    for (int32_t v : {131, 132, 133, 134, 0x0000FF}) i32(v);  // crop
  }
  if (version >= 10005) {
    w.WriteAnsiString("0,0|255,255");
    i32(2);
  }
  if (version >= 10007) {
    // Five one-byte levels; the third, 200, is Levels_Highlight, which stays 255 before 10007.
    for (uint8_t v : {10, 100, 200, 20, 230}) w.WriteUInt8(v);
    i32(1);
  }
  if (version >= 10300) {
    for (int32_t v : {141, 142, 143}) i32(v);
    rgb(16, 17, 18);
    i32(144);
  }
  return w.TakeData();
}

// The record is first moved off Operation and Enabled to show that an older record resets
// Operation but leaves Enabled as it was; each version's missing fields keep their defaults.
TEST(ImageEffectStream, ReadsOlderVersionsByTheVersionTable) {
  for (int32_t version : {0, 10001, 10004, 10008, 11000}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> bytes = OldRecord(version);
    TIEImageEffect e;
    e.Operation = peLevels;
    e.Enabled = false;
    BinaryReader r(bytes);
    e.LoadFromStream(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(e.Operation, peBrightnessContrastExposure);  // always 1 below 11300
    EXPECT_FALSE(e.Enabled);                                // left as it was
    // Always present.
    EXPECT_EQ(e.BrightnessContrastExposure_Highlights, 21);
    EXPECT_EQ(e.BrightnessContrastExposure_Gamma, 2.2);
    EXPECT_EQ(e.HSL_LCol_, 49);
    EXPECT_EQ(e.UserFilter_Values[9], 70);
    EXPECT_EQ(e.Equalization_EqUp, CreateRGB(12, 11, 10));
    EXPECT_EQ(e.BumpMap_Col, CreateRGB(15, 14, 13));
    EXPECT_EQ(e.EfColor, 94u);
    EXPECT_EQ(e.Rotate_Angle, -3.5);
    EXPECT_EQ(e.Sharpen_Size, 102);
    EXPECT_EQ(e.FFT_Bottom(), 114);
    EXPECT_EQ(e.FFT_Selection, (std::vector<uint8_t>{1, 2}));
    // Fields only the current version stores keep their defaults.
    EXPECT_EQ(e.OtherEffect_Method, -1);
    EXPECT_EQ(e.Rotate_Antialias, ierBicubic);
    EXPECT_EQ(e.Rotate_BackgroundColor, 0xFFFFFFu);
    EXPECT_EQ(e.AutoEnhance_Method, 1);
    EXPECT_EQ(e.Smooth_Method, 3);

    EXPECT_EQ(e.DialogWidth, version >= 10001 ? 640 : -1);
    EXPECT_EQ(e.Resize_Width, version >= 10001 ? 50.0 : 100.0);
    // Below 10004 the height follows the width and both flags are set.
    EXPECT_EQ(e.Resize_Height, version >= 10004 ? 60.0 : e.Resize_Width);
    EXPECT_EQ(e.Resize_MaintainAR, version < 10004);
    EXPECT_EQ(e.DialogLeft, version >= 11000 ? 11 : -1);
    EXPECT_EQ(e.Resize_QualityFilter, version >= 10008 ? rfLanczos3 : rfWICCubicHQ);
    EXPECT_EQ(e.Shadow_Radius, version >= 10002 ? 7 : 3);
    EXPECT_EQ(e.Equalization_AutoEqualize, version >= 10000);
    EXPECT_EQ(e.Equalization_Red, version >= 10004);
    EXPECT_EQ(e.Flip_Horz, version >= 10003);
    EXPECT_EQ(e.Crop_Bottom, version >= 10004 ? 134 : 0);
    EXPECT_EQ(e.AutoEnhance1_Quality, version >= 10006 ? 123 : 5);
    EXPECT_EQ(e.ColorCurve_CurvePoints, version >= 10005 ? "0,0|255,255" : "");
    EXPECT_EQ(e.Levels_Highlight, version >= 10007 ? 200 : 255);
    EXPECT_EQ(e.REPLACECOLOR_FUZZINESS, version >= 10300 ? 144 : 20);
    EXPECT_EQ(e.Smooth_Strength, version >= 10300 ? 103 : 3);
    EXPECT_EQ(e.Rotate_AndCrop, version >= 10300);
  }
}

TEST(ImageEffectStream, AnUnversionedRecordMayStartWithANegativeValue) {
  // Its first int32 is BrightnessContrastExposure_Highlights, which can be below zero; the
  // record must still be read whole (an empty read would let a damaged chain "succeed" without
  // consuming anything, 100,000 times).
  std::vector<uint8_t> bytes = OldRecord(0);
  const int32_t highlights = -7;
  // Only the first four bytes change; -7 is below 10000, so it is still read as the highlights
  // value.
  std::memcpy(bytes.data(), &highlights, 4);
  TIEImageEffect e;
  BinaryReader r(bytes);
  e.LoadFromStream(r);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(e.BrightnessContrastExposure_Highlights, -7);
  EXPECT_EQ(e.FFT_Bottom(), 114);
}

// Each text is the operation number, Enabled as 1 or 0, then that operation's own parameters
// separated by slashes; peAll and the unknown 99 have none, so they give only the first two.
TEST(ImageEffectText, FormsOfTheUsedOperations) {
  struct Case {
    TPreviewEffect op;
    const char* text;
  };
  const Case cases[] = {
      {peLevels, "19/1/0/128/255/0/255/0"},
      {peBrightnessContrastExposure, "1/1/0/0/0/0/0/1"},
      {peTempTintSat, "2/1/0/0/0"},
      {peHSL_, "3/1/0/0/0/0/0/0"},
      {peRGB, "4/1/0/0/0/0"},
      {peRotate, "10/1/0/0/1/clWhite/3/0/0"},
      {peHSLCol, "12/1/181/50/102/0"},
      {peAutoEnhance, "16/1/1/20/25/5/0.35/80"},
      {peCrop, "17/1/0/0/0/0/clWhite"},
      {peColorCurve, "18/1/0/"},
      {peOtherEffects, "22/1/-1/0/0/0/clBlack"},
      {peAll, "0/1"},
      {static_cast<TPreviewEffect>(99), "99/1"},
  };
  for (const Case& c : cases) {
    TIEImageEffect e;
    e.Operation = c.op;
    EXPECT_EQ(e.AsString(), c.text);
  }
  // The rotate form puts the angle first and Flip_Vert last; a colour without a name is written as
  // $ and eight hex digits.
  TIEImageEffect e;
  e.Operation = peRotate;
  e.Enabled = false;
  e.Rotate_Angle = -2.5;
  e.Rotate_BackgroundColor = 0x123456;
  e.Flip_Vert = true;
  EXPECT_EQ(e.AsString(), "10/0/-2.5/0/1/$00123456/3/0/1");
}

// Changing a parameter of the current operation or Enabled changes AsHash, and restoring it
// restores the hash, so the hash follows only the current values.
TEST(ImageEffectText, HashChangesWithAParameterOfTheOperation) {
  TIEImageEffect e;
  e.Operation = peLevels;
  const int32_t before = e.AsHash();
  e.Levels_MidTone = 127;
  EXPECT_NE(e.AsHash(), before);
  e.Levels_MidTone = 128;
  EXPECT_EQ(e.AsHash(), before);
  e.Enabled = false;
  EXPECT_NE(e.AsHash(), before);
}

TEST(ImageEffectText, ElfHashByHand) {
  // An empty string hashes to 0 and one unit to its own code, 65 for 'A'; each further unit shifts
  // the hash left four bits first.
  EXPECT_EQ(ElfHash(u""), 0);
  EXPECT_EQ(ElfHash(u"A"), 65);
  EXPECT_EQ(ElfHash(u"AB"), 65 * 16 + 66);
  // After six units h = 0x04555551. The seventh gives 0x45555551: the top nibble 4 is folded
  // in at bit 4 (0x40) and cleared, 0x05555511. The eighth: 0x55555151, fold 0x50, 0x05555101.
  EXPECT_EQ(ElfHash(u"AAAAAAA"), 0x05555511);
  EXPECT_EQ(ElfHash(u"AAAAAAAA"), 0x05555101);
}

// FloatToText writes up to 15 significant digits without trailing zeros, uses E notation from 1e15
// up and for 1.5e-5 but not 0.0001, and writes -0.0 as 0. ColorToText gives a name where one
// exists and otherwise $ with all eight hex digits, including the top byte.
TEST(ImageEffectText, NumbersAndColours) {
  const std::pair<double, const char*> numbers[] = {
      {1.0, "1"},        {0.35, "0.35"},    {-2.5, "-2.5"},      {0.1, "0.1"},
      {100.0, "100"},    {1e20, "1E20"},    {1.5e-5, "1.5E-5"},  {0.0001, "0.0001"},
      {1.0 / 3, "0.333333333333333"},     {123456.789, "123456.789"}, {-0.0, "0"},
      {1e15, "1E15"},    {999999999999999.0, "999999999999999"},
  };
  for (const auto& [v, text] : numbers) EXPECT_EQ(FloatToText(v), text) << v;
  EXPECT_EQ(ColorToText(0xFFFFFF), "clWhite");
  EXPECT_EQ(ColorToText(0x000000), "clBlack");
  EXPECT_EQ(ColorToText(0x0000FF), "clRed");
  EXPECT_EQ(ColorToText(0x00ABCDEF), "$00ABCDEF");
  EXPECT_EQ(ColorToText(0xFF000005), "$FF000005");
}

// Names come in table order, opening with Operation, Enabled and DialogWidth. Colours are arrays
// in stored byte order, blue first, so CreateRGB(0, 0, 200) is [200, 0, 0]. The selection shows
// only its length, 4, the quote in the curve text is escaped, and unstored fields are absent.
TEST(ImageEffectJson, NamesAndShapes) {
  TIEImageEffect e;
  e.ColorCurve_CurvePoints = "a\"b";
  e.FFT_Selection = {1, 2, 3, 4};
  const std::string json = EffectToJson(e);
  EXPECT_EQ(json.rfind("{\"Operation\": 1, \"Enabled\": true, \"DialogWidth\": -1", 0), 0u);
  EXPECT_NE(json.find("\"BrightnessContrastExposure_Gamma\": 1,"), std::string::npos);
  EXPECT_NE(json.find("\"UserFilter_Values\": [0, 0, 0, 0, 1, 0, 0, 0, 0, 0]"),
            std::string::npos);
  EXPECT_NE(json.find("\"REPLACECOLOR_COLOR\": [200, 0, 0]"), std::string::npos);
  EXPECT_NE(json.find("\"FFT_Selection\": 4,"), std::string::npos);
  EXPECT_NE(json.find("\"ColorCurve_CurvePoints\": \"a\\\"b\""), std::string::npos);
  EXPECT_NE(json.find("\"AutoEnhance3_Gamma\": 0.35"), std::string::npos);
  EXPECT_EQ(json.find("Crop_LockAspectRatio"), std::string::npos);
  // The last 29 characters are exactly the final field and the closing brace, so nothing follows
  // REPLACECOLOR_FUZZINESS.
  EXPECT_EQ(json.substr(json.size() - 29), "\"REPLACECOLOR_FUZZINESS\": 20}");
}

}  // namespace
}  // namespace vantrel
