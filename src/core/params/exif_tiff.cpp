// The EXIF record <-> its TIFF form, driven by one table of tags (kExifTags): each row names
// the directory, the tag, how the value is encoded, when it is written, the field(s) it fills
// and their unset value. Reading, writing, the presence set and the JSON dump all walk it.
#include "core/params/exif_tiff.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "core/params/io_params.h"
#include "core/params/exif_table.h"
#include "core/params/tiff_structure.h"
#include "core/util/rounding.h"
#include "core/util/text.h"

namespace vantrel {

using namespace exif;

namespace {

// F and FA expand identically to a one-element initialiser for the row's fields array, so
// fields[1] and fields[2] stay std::monostate; F3 fills all three slots, for rows whose one tag
// spans three record members.
#define F(name) \
  { &ExifRecord::name }
#define FA(name) \
  { &ExifRecord::name }
#define F3(a, b, c) \
  { &ExifRecord::a, &ExifRecord::b, &ExifRecord::c }

// clang-format off
const ExifTagInfo kTags[] = {
  // Directory 0
  {Dir::Ifd0, 270, Enc::Ascii, When::NotEmpty, F(EXIF_ImageDescription), 0, 0, {"EXIF_ImageDescription"}},
  {Dir::Ifd0, 271, Enc::Ascii, When::NotEmpty, F(EXIF_Make), 0, 0, {"EXIF_Make"}},
  {Dir::Ifd0, 272, Enc::Ascii, When::NotEmpty, F(EXIF_Model), 0, 0, {"EXIF_Model"}},
  {Dir::Ifd0, 274, Enc::Short, When::Always, F(EXIF_Orientation), 0, 0, {"EXIF_Orientation"}},
  {Dir::Ifd0, 282, Enc::Rational, When::NotUnsetValue, F(EXIF_XResolution), 0, 300, {"EXIF_XResolution"}},
  {Dir::Ifd0, 283, Enc::Rational, When::NotUnsetValue, F(EXIF_YResolution), 0, 300, {"EXIF_YResolution"}},
  {Dir::Ifd0, 296, Enc::Short, When::Special, F(EXIF_ResolutionUnit), 0, 2, {"EXIF_ResolutionUnit"}},
  {Dir::Ifd0, 305, Enc::Ascii, When::NotEmpty, F(EXIF_Software), 0, 0, {"EXIF_Software"}},
  {Dir::Ifd0, 306, Enc::Ascii, When::NotEmpty, F(EXIF_DateTime), 0, 0, {"EXIF_DateTime"}},
  {Dir::Ifd0, 315, Enc::Ascii, When::NotEmpty, F(EXIF_Artist), 0, 0, {"EXIF_Artist"}},
  {Dir::Ifd0, 318, Enc::Rationals2, When::AnyNotUnset, FA(EXIF_WhitePoint), -1, -1, {"EXIF_WhitePoint"}},
  {Dir::Ifd0, 319, Enc::Rationals6, When::AnyNotUnset, FA(EXIF_PrimaryChromaticities), -1, -1, {"EXIF_PrimaryChromaticities"}},
  {Dir::Ifd0, 529, Enc::Rationals3, When::AnyNotUnset, FA(EXIF_YCbCrCoefficients), -1, -1, {"EXIF_YCbCrCoefficients"}},
  {Dir::Ifd0, 531, Enc::Short, When::NotZeroNorUnset, F(EXIF_YCbCrPositioning), -1, -1, {"EXIF_YCbCrPositioning"}},
  {Dir::Ifd0, 532, Enc::Rationals6, When::AnyNotUnset, FA(EXIF_ReferenceBlackWhite), -1, -1, {"EXIF_ReferenceBlackWhite"}},
  {Dir::Ifd0, 33432, Enc::Ascii, When::NotEmpty, F(EXIF_Copyright), 0, 0, {"EXIF_Copyright"}},
  {Dir::Ifd0, 18246, Enc::Short, When::ZeroOrMore, F(EXIF_XPRating), -1, -1, {"EXIF_XPRating"}},
  {Dir::Ifd0, 40091, Enc::Wide, When::NotEmpty, F(EXIF_XPTitle), 0, 0, {"EXIF_XPTitle"}},
  {Dir::Ifd0, 40092, Enc::Wide, When::NotEmpty, F(EXIF_XPComment), 0, 0, {"EXIF_XPComment"}},
  {Dir::Ifd0, 40093, Enc::Wide, When::NotEmpty, F(EXIF_XPAuthor), 0, 0, {"EXIF_XPAuthor"}},
  {Dir::Ifd0, 40094, Enc::Wide, When::NotEmpty, F(EXIF_XPKeywords), 0, 0, {"EXIF_XPKeywords"}},
  {Dir::Ifd0, 40095, Enc::Wide, When::NotEmpty, F(EXIF_XPSubject), 0, 0, {"EXIF_XPSubject"}},
  // EXIF directory
  {Dir::Exif, 33434, Enc::Rational, When::NotUnset, F(EXIF_ExposureTime), -1, -1, {"EXIF_ExposureTime"}},
  {Dir::Exif, 33437, Enc::Rational, When::NotUnset, F(EXIF_FNumber), -1, -1, {"EXIF_FNumber"}},
  {Dir::Exif, 34850, Enc::Short, When::NotUnset, F(EXIF_ExposureProgram), -1, -1, {"EXIF_ExposureProgram"}},
  {Dir::Exif, 34855, Enc::IsoSpeed, When::Special, F(EXIF_ISOSpeedRatings), 0, 0, {"EXIF_ISOSpeedRatings"}},
  {Dir::Exif, 36864, Enc::Version, When::Always, F(EXIF_ExifVersion), 0, 0, {"EXIF_ExifVersion"}},
  {Dir::Exif, 36867, Enc::Ascii, When::NotEmpty, F(EXIF_DateTimeOriginal), 0, 0, {"EXIF_DateTimeOriginal"}},
  {Dir::Exif, 36868, Enc::Ascii, When::NotEmpty, F(EXIF_DateTimeDigitized), 0, 0, {"EXIF_DateTimeDigitized"}},
  {Dir::Exif, 37122, Enc::Rational, When::NotUnset, F(EXIF_CompressedBitsPerPixel), 0, 0, {"EXIF_CompressedBitsPerPixel"}},
  {Dir::Exif, 37377, Enc::SRational, When::NotUnset, F(EXIF_ShutterSpeedValue), -1, -1, {"EXIF_ShutterSpeedValue"}},
  {Dir::Exif, 37378, Enc::Rational, When::NotUnset, F(EXIF_ApertureValue), -1, -1, {"EXIF_ApertureValue"}},
  {Dir::Exif, 37379, Enc::SRational, When::NotUnset, F(EXIF_BrightnessValue), -1000, -1000, {"EXIF_BrightnessValue"}},
  {Dir::Exif, 37380, Enc::SRational, When::NotUnset, F(EXIF_ExposureBiasValue), -1000, -1000, {"EXIF_ExposureBiasValue"}},
  {Dir::Exif, 37381, Enc::Rational, When::NotUnset, F(EXIF_MaxApertureValue), -1000, -1000, {"EXIF_MaxApertureValue"}},
  {Dir::Exif, 37382, Enc::Rational, When::NotUnset, F(EXIF_SubjectDistance), -1, -1, {"EXIF_SubjectDistance"}},
  {Dir::Exif, 37383, Enc::Short, When::NotUnset, F(EXIF_MeteringMode), -1, -1, {"EXIF_MeteringMode"}},
  {Dir::Exif, 37384, Enc::Short, When::NotUnset, F(EXIF_LightSource), -1, -1, {"EXIF_LightSource"}},
  {Dir::Exif, 37385, Enc::Short, When::NotUnset, F(EXIF_Flash), -1, -1, {"EXIF_Flash"}},
  {Dir::Exif, 37386, Enc::Rational, When::NotUnset, F(EXIF_FocalLength), -1, -1, {"EXIF_FocalLength"}},
  {Dir::Exif, 37396, Enc::SubjectArea, When::Special, F(EXIF_SubjectArea), -1, -1, {"EXIF_SubjectArea"}},
  {Dir::Exif, 37500, Enc::MakerNote, When::Special, F(EXIF_MakerNote), 0, 0, {"EXIF_MakerNote"}},
  {Dir::Exif, 37510, Enc::UserComment, When::Special, F(EXIF_UserComment), 0, 0, {"EXIF_UserComment"}},
  {Dir::Exif, 37520, Enc::Ascii, When::NotEmpty, F(EXIF_SubsecTime), 0, 0, {"EXIF_SubsecTime"}},
  {Dir::Exif, 37521, Enc::Ascii, When::NotEmpty, F(EXIF_SubsecTimeOriginal), 0, 0, {"EXIF_SubsecTimeOriginal"}},
  {Dir::Exif, 37522, Enc::Ascii, When::NotEmpty, F(EXIF_SubsecTimeDigitized), 0, 0, {"EXIF_SubsecTimeDigitized"}},
  {Dir::Exif, 40960, Enc::Version, When::NotEmpty, F(EXIF_FlashPixVersion), 0, 0, {"EXIF_FlashPixVersion"}},
  {Dir::Exif, 40961, Enc::Short, When::NotUnset, F(EXIF_ColorSpace), -1, -1, {"EXIF_ColorSpace"}},
  {Dir::Exif, 40962, Enc::ShortOrLong, When::NotUnset, F(EXIF_ExifImageWidth), 0, 0, {"EXIF_ExifImageWidth"}},
  {Dir::Exif, 40963, Enc::ShortOrLong, When::NotUnset, F(EXIF_ExifImageHeight), 0, 0, {"EXIF_ExifImageHeight"}},
  {Dir::Exif, 40964, Enc::Ascii, When::NotEmpty, F(EXIF_RelatedSoundFile), 0, 0, {"EXIF_RelatedSoundFile"}},
  {Dir::Exif, 41486, Enc::Rational, When::NotUnset, F(EXIF_FocalPlaneXResolution), -1, -1, {"EXIF_FocalPlaneXResolution"}},
  {Dir::Exif, 41487, Enc::Rational, When::NotUnset, F(EXIF_FocalPlaneYResolution), -1, -1, {"EXIF_FocalPlaneYResolution"}},
  {Dir::Exif, 41488, Enc::Short, When::NotUnset, F(EXIF_FocalPlaneResolutionUnit), -1, -1, {"EXIF_FocalPlaneResolutionUnit"}},
  {Dir::Exif, 41492, Enc::SubjectLocation, When::Special, F3(EXIF_SubjectLocationX, EXIF_SubjectLocationY, EXIF_SubjectLocationY), -1, -1, {"EXIF_SubjectLocationX", "EXIF_SubjectLocationY"}},
  {Dir::Exif, 41493, Enc::Rational, When::NotUnset, F(EXIF_ExposureIndex), -1, -1, {"EXIF_ExposureIndex"}},
  {Dir::Exif, 41495, Enc::Short, When::NotUnset, F(EXIF_SensingMethod), -1, -1, {"EXIF_SensingMethod"}},
  {Dir::Exif, 41728, Enc::Byte7, When::NotUnset, F(EXIF_FileSource), -1, -1, {"EXIF_FileSource"}},
  {Dir::Exif, 41729, Enc::Byte7, When::NotUnset, F(EXIF_SceneType), -1, -1, {"EXIF_SceneType"}},
  {Dir::Exif, 41986, Enc::Short, When::NotUnsetValue, F(EXIF_ExposureMode), -1, -1, {"EXIF_ExposureMode"}},
  {Dir::Exif, 41987, Enc::Short, When::NotUnsetValue, F(EXIF_WhiteBalance), -1, -1, {"EXIF_WhiteBalance"}},
  {Dir::Exif, 41988, Enc::Rational, When::NotUnsetValue, F(EXIF_DigitalZoomRatio), -1, -1, {"EXIF_DigitalZoomRatio"}},
  {Dir::Exif, 41989, Enc::Short, When::NotUnsetValue, F(EXIF_FocalLengthIn35mmFilm), -1, -1, {"EXIF_FocalLengthIn35mmFilm"}},
  {Dir::Exif, 41990, Enc::Short, When::NotUnsetValue, F(EXIF_SceneCaptureType), -1, -1, {"EXIF_SceneCaptureType"}},
  {Dir::Exif, 41991, Enc::Short, When::NotUnsetValue, F(EXIF_GainControl), -1, -1, {"EXIF_GainControl"}},
  {Dir::Exif, 41992, Enc::Short, When::NotUnsetValue, F(EXIF_Contrast), -1, -1, {"EXIF_Contrast"}},
  {Dir::Exif, 41993, Enc::Short, When::NotUnsetValue, F(EXIF_Saturation), -1, -1, {"EXIF_Saturation"}},
  {Dir::Exif, 41994, Enc::Short, When::NotUnsetValue, F(EXIF_Sharpness), -1, -1, {"EXIF_Sharpness"}},
  {Dir::Exif, 41996, Enc::Short, When::NotUnsetValue, F(EXIF_SubjectDistanceRange), -1, -1, {"EXIF_SubjectDistanceRange"}},
  {Dir::Exif, 42016, Enc::Ascii, When::NotEmpty, F(EXIF_ImageUniqueID), 0, 0, {"EXIF_ImageUniqueID"}},
  {Dir::Exif, 42032, Enc::Ascii, When::NotEmpty, F(EXIF_CameraOwnerName), 0, 0, {"EXIF_CameraOwnerName"}},
  {Dir::Exif, 42033, Enc::Ascii, When::NotEmpty, F(EXIF_BodySerialNumber), 0, 0, {"EXIF_BodySerialNumber"}},
  {Dir::Exif, 42035, Enc::Ascii, When::NotEmpty, F(EXIF_LensMake), 0, 0, {"EXIF_LensMake"}},
  {Dir::Exif, 42036, Enc::Ascii, When::NotEmpty, F(EXIF_LensModel), 0, 0, {"EXIF_LensModel"}},
  {Dir::Exif, 42037, Enc::Ascii, When::NotEmpty, F(EXIF_LensSerialNumber), 0, 0, {"EXIF_LensSerialNumber"}},
  {Dir::Exif, 42240, Enc::Rational, When::NotUnsetValue, F(EXIF_Gamma), -1, -1, {"EXIF_Gamma"}},
  // Interoperability directory
  {Dir::Interop, 1, Enc::Ascii, When::NotEmpty, F(EXIF_InteropIndex), 0, 0, {"EXIF_InteropIndex"}},
  {Dir::Interop, 2, Enc::Version, When::NotEmpty, F(EXIF_InteropVersion), 0, 0, {"EXIF_InteropVersion"}},
  // GPS directory
  {Dir::Gps, 0, Enc::GpsVersion, When::Always, F(EXIF_GPSVersionID), 0, 0, {"EXIF_GPSVersionID"}},
  {Dir::Gps, 1, Enc::Ascii, When::NotEmpty, F(EXIF_GPSLatitudeRef), 0, 0, {"EXIF_GPSLatitudeRef"}},
  {Dir::Gps, 2, Enc::Rationals3Fields, When::RefNotEmpty, F3(EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds), 0, 0, {"EXIF_GPSLatitudeDegrees", "EXIF_GPSLatitudeMinutes", "EXIF_GPSLatitudeSeconds"}},
  {Dir::Gps, 3, Enc::Ascii, When::NotEmpty, F(EXIF_GPSLongitudeRef), 0, 0, {"EXIF_GPSLongitudeRef"}},
  {Dir::Gps, 4, Enc::Rationals3Fields, When::RefNotEmpty, F3(EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds), 0, 0, {"EXIF_GPSLongitudeDegrees", "EXIF_GPSLongitudeMinutes", "EXIF_GPSLongitudeSeconds"}},
  {Dir::Gps, 5, Enc::ByteFromText, When::NotEmpty, F(EXIF_GPSAltitudeRef), 0, 0, {"EXIF_GPSAltitudeRef"}},
  {Dir::Gps, 6, Enc::Rational, When::RefNotEmpty, F(EXIF_GPSAltitude), 0, 0, {"EXIF_GPSAltitude"}},
  {Dir::Gps, 7, Enc::Rationals3Fields, When::Always, F3(EXIF_GPSTimeStampHour, EXIF_GPSTimeStampMinute, EXIF_GPSTimeStampSecond), 0, 0, {"EXIF_GPSTimeStampHour", "EXIF_GPSTimeStampMinute", "EXIF_GPSTimeStampSecond"}},
  {Dir::Gps, 8, Enc::Ascii, When::NotEmpty, F(EXIF_GPSSatellites), 0, 0, {"EXIF_GPSSatellites"}},
  {Dir::Gps, 9, Enc::Ascii, When::Always, F(EXIF_GPSStatus), 0, 0, {"EXIF_GPSStatus"}},
  {Dir::Gps, 10, Enc::Ascii, When::Always, F(EXIF_GPSMeasureMode), 0, 0, {"EXIF_GPSMeasureMode"}},
  {Dir::Gps, 11, Enc::Rational, When::Always, F(EXIF_GPSDOP), 0, 0, {"EXIF_GPSDOP"}},
  {Dir::Gps, 12, Enc::Ascii, When::NotEmpty, F(EXIF_GPSSpeedRef), 0, 0, {"EXIF_GPSSpeedRef"}},
  {Dir::Gps, 13, Enc::Rational, When::RefNotEmpty, F(EXIF_GPSSpeed), 0, 0, {"EXIF_GPSSpeed"}},
  {Dir::Gps, 14, Enc::Ascii, When::NotEmpty, F(EXIF_GPSTrackRef), 0, 0, {"EXIF_GPSTrackRef"}},
  {Dir::Gps, 15, Enc::Rational, When::RefNotEmpty, F(EXIF_GPSTrack), 0, 0, {"EXIF_GPSTrack"}},
  {Dir::Gps, 16, Enc::Ascii, When::NotEmpty, F(EXIF_GPSImgDirectionRef), 0, 0, {"EXIF_GPSImgDirectionRef"}},
  {Dir::Gps, 17, Enc::Rational, When::RefNotEmpty, F(EXIF_GPSImgDirection), 0, 0, {"EXIF_GPSImgDirection"}},
  {Dir::Gps, 18, Enc::Ascii, When::NotEmpty, F(EXIF_GPSMapDatum), 0, 0, {"EXIF_GPSMapDatum"}},
  {Dir::Gps, 19, Enc::Ascii, When::NotEmpty, F(EXIF_GPSDestLatitudeRef), 0, 0, {"EXIF_GPSDestLatitudeRef"}},
  {Dir::Gps, 20, Enc::Rationals3Fields, When::RefNotEmpty, F3(EXIF_GPSDestLatitudeDegrees, EXIF_GPSDestLatitudeMinutes, EXIF_GPSDestLatitudeSeconds), 0, 0, {"EXIF_GPSDestLatitudeDegrees", "EXIF_GPSDestLatitudeMinutes", "EXIF_GPSDestLatitudeSeconds"}},
  {Dir::Gps, 21, Enc::Ascii, When::NotEmpty, F(EXIF_GPSDestLongitudeRef), 0, 0, {"EXIF_GPSDestLongitudeRef"}},
  {Dir::Gps, 22, Enc::Rationals3Fields, When::RefNotEmpty, F3(EXIF_GPSDestLongitudeDegrees, EXIF_GPSDestLongitudeMinutes, EXIF_GPSDestLongitudeSeconds), 0, 0, {"EXIF_GPSDestLongitudeDegrees", "EXIF_GPSDestLongitudeMinutes", "EXIF_GPSDestLongitudeSeconds"}},
  {Dir::Gps, 23, Enc::Ascii, When::NotEmpty, F(EXIF_GPSDestBearingRef), 0, 0, {"EXIF_GPSDestBearingRef"}},
  {Dir::Gps, 24, Enc::Rational, When::RefNotEmpty, F(EXIF_GPSDestBearing), 0, 0, {"EXIF_GPSDestBearing"}},
  {Dir::Gps, 25, Enc::Ascii, When::NotEmpty, F(EXIF_GPSDestDistanceRef), 0, 0, {"EXIF_GPSDestDistanceRef"}},
  {Dir::Gps, 26, Enc::Rational, When::RefNotEmpty, F(EXIF_GPSDestDistance), 0, 0, {"EXIF_GPSDestDistance"}},
  {Dir::Gps, 29, Enc::Ascii, When::NotEmpty, F(EXIF_GPSDateStamp), 0, 0, {"EXIF_GPSDateStamp"}},
};
// clang-format on
#undef F
#undef F3
#undef FA

// Tag numbers of the pointer entries that link directory 0 to the EXIF and GPS sub-directories,
// and the EXIF directory to the interoperability directory. Reading follows their values as
// offsets. Writing adds them with an IFD index that the serializer resolves.
constexpr uint16_t kExifPointer = 34665;
constexpr uint16_t kGpsPointer = 34853;
constexpr uint16_t kInteropPointer = 40965;

// Rows with these encodings keep an int32_t member and the others a double, and ShouldWrite uses
// this to pick the Field type. Picking the wrong one makes std::get throw bad_variant_access.
bool IsIntEnc(Enc e) {
  return e == Enc::Short || e == Enc::ShortOrLong || e == Enc::Byte7;
}

// ---- reading ---------------------------------------------------------------------------

std::string BytesToText(std::span<const uint8_t> v) {
  // Reading stops at the first NUL, and a value without one is taken whole. The bytes are then
  // read as CP1252 and converted to UTF-8, so "caf\xE9\0junk" gives "café".
  size_t n = 0;
  while (n < v.size() && v[n] != 0) ++n;  // up to the first NUL
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(v.data()), n));
}

// Pairs bytes into code units in the file's byte order. An odd trailing byte is dropped, and every
// trailing zero unit is stripped before conversion to UTF-8.
std::string Utf16BytesToText(std::span<const uint8_t> v, bool bigEndian) {
  std::u16string s;
  for (size_t i = 0; i + 1 < v.size(); i += 2)
    s.push_back(bigEndian ? static_cast<char16_t>((v[i] << 8) | v[i + 1])
                          : static_cast<char16_t>(v[i] | (v[i + 1] << 8)));
  while (!s.empty() && s.back() == 0) s.pop_back();
  return Utf16ToUtf8(s);
}

// Saturates instead of wrapping. For example, a LONG of 4294967295 becomes 2147483647.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The value is an 8-byte character-code header followed by the text. Anything shorter than 9 bytes
// holds no text, so it reads as an empty comment under the Unicode code.
void ReadUserComment(ExifRecord& r, std::span<const uint8_t> v, bool bigEndian) {
  if (v.size() < 9) {
    r.EXIF_UserCommentCode = kUserCommentUnicode;
    r.EXIF_UserComment.clear();
    return;
  }
  // The code is compared as raw bytes, so a header only counts as known when it matches one of the
  // four constants exactly.
  const std::string code(reinterpret_cast<const char*>(v.data()), 8);
  const auto rest = v.subspan(8);
  // Eight-bit text keeps inner NULs and drops only trailing ones. This differs from BytesToText,
  // which stops at the first NUL.
  auto eightBit = [](std::span<const uint8_t> b) {
    size_t n = b.size();
    while (n > 0 && b[n - 1] == 0) --n;
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), n));
  };
  if (code == kUserCommentUnicode) {
    r.EXIF_UserCommentCode = code;
    r.EXIF_UserComment = Utf16BytesToText(rest, bigEndian);
  } else if (code == kUserCommentAscii || code == kUserCommentJis || code == kUserCommentUndefined) {
    r.EXIF_UserCommentCode = code;
    r.EXIF_UserComment = eightBit(rest);
  } else {
    // With an unknown header, the whole value, the eight header bytes included, is decoded as
    // CP1252 text. The code is stored as the undefined one, so nothing is lost on a later write.
    r.EXIF_UserCommentCode = kUserCommentUndefined;
    r.EXIF_UserComment = eightBit(v);
  }
}

// Three numbers written as text. Two forms are known: "52.5,10,3.25" (three decimals with
// points) and "52,00000,50,00000,34,01180" (six fields: three decimals whose separator is a
// comma, as a phone set to a German locale writes 52.00000, 50.00000 and 34.01180). Pairs read
// as numerator and denominator would divide by zero here, so the six-field form is decimals.
std::optional<std::array<double, 3>> ParseNumbersText(std::span<const uint8_t> bytes) {
  // Only bytes up to the first NUL take part.
  std::string text;
  for (uint8_t c : bytes) {
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  std::vector<std::string> fields;
  std::string field;
  // The appended comma flushes the last field. Runs of separators produce no empty fields, so "52,
  // 10, 3.25" still gives three fields.
  for (char c : text + ",") {
    if (c == ',' || c == ';' || c == ' ') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else if ((c >= '0' && c <= '9') || c == '.' || c == '/') {
      field.push_back(c);
    } else {
      // Any other character, such as a letter or a minus sign, rejects the whole text.
      return std::nullopt;
    }
  }
  // from_chars: the decimal point is a point whatever the program's locale.
  auto decimal = [](const std::string& f) -> std::optional<double> {
    double v = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    if (ec != std::errc() || end != f.data() + f.size()) return std::nullopt;
    return v;
  };
  auto number = [&decimal](const std::string& f) -> std::optional<double> {
    // "a/b" is read as a fraction, so "1/2" gives 0.5. A denominator that is zero, negative or
    // unparsable rejects the field.
    const size_t slash = f.find('/');
    if (slash == std::string::npos) return decimal(f);
    const auto n = decimal(f.substr(0, slash));
    const auto d = decimal(f.substr(slash + 1));
    if (!n || !d || !(*d > 0)) return std::nullopt;
    return *n / *d;
  };
  std::array<double, 3> out{};
  // Three fields may each be a decimal or a fraction. For example, "52.5,10,3.25" gives {52.5, 10,
  // 3.25}.
  if (fields.size() == 3) {
    for (size_t i = 0; i < 3; ++i) {
      const auto v = number(fields[i]);
      if (!v) return std::nullopt;
      out[i] = *v;
    }
    return out;
  }
  // Six fields are joined in pairs as whole.part, so "52,00000,50,00000,34,01180" gives {52, 50,
  // 34.0118}. A pair containing a point or a slash is rejected, because that is not the
  // decimal-comma form.
  if (fields.size() == 6) {
    for (size_t i = 0; i < 3; ++i) {
      const std::string& whole = fields[2 * i];
      const std::string& part = fields[2 * i + 1];
      if (whole.find_first_not_of("0123456789") != std::string::npos ||
          part.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      const auto v = whole.empty() || part.empty() ? std::nullopt : decimal(whole + "." + part);
      if (!v) return std::nullopt;
      out[i] = *v;
    }
    return out;
  }
  // Any other field count is rejected, and the caller then treats all three numbers as 0.
  return std::nullopt;
}

// Sets one table row from its entry, or to the unset/absent value when `e` is null.
void ReadTag(const tiff::Reader& rd, ExifRecord& r, const ExifTagInfo& t, const tiff::Entry* e) {
  // Each case writes the row's member even when e is null, so reading a directory with no entries
  // still resets every one of its fields to the row's absent value.
  switch (t.enc) {
    case Enc::Ascii:
      Field<std::string>(r, t) = e ? BytesToText(e->value) : std::string();
      break;
    // Keeps at most the first four bytes and drops non-printable ones. For example, bytes
    // '0','2','3','0' give "0230", and a NUL-padded value gives fewer characters.
    case Enc::Version: {
      std::string s;
      if (e) {
        // Stored as UNDEFINED or ASCII bytes; keep printable characters only.
        for (uint8_t c : e->value.first(std::min<size_t>(e->value.size(), 4)))
          if (c >= 0x20 && c < 0x7F) s.push_back(static_cast<char>(c));
      }
      Field<std::string>(r, t) = s;
      break;
    }
    case Enc::Wide:
      Field<std::string>(r, t) = e ? Utf16BytesToText(e->value, false) : std::string();
      break;
    case Enc::Short:
    case Enc::ShortOrLong:
    case Enc::Byte7: {
      // Integer yields nothing for a missing entry or an unusable value, and both cases fall back
      // to the row's absent value. Orientation becomes 0, and ResolutionUnit becomes 2.
      const auto v = e ? rd.Integer(*e) : std::nullopt;
      Field<int32_t>(r, t) = v ? ClampToInt32(*v) : static_cast<int32_t>(t.absent);
      break;
    }
    case Enc::Rational:
    case Enc::SRational: {
      // SRational rows are read through SignedNumber so that negative EXIF values such as exposure
      // bias keep their sign.
      const auto v = e ? (t.enc == Enc::SRational ? rd.SignedNumber(*e) : rd.Number(*e)) : std::nullopt;
      Field<double>(r, t) = v ? *v : t.absent;
      break;
    }
    case Enc::Rationals2:
    case Enc::Rationals3:
    case Enc::Rationals6: {
      // Element count per encoding: 2, 3 or 6. Each element missing from the entry gets the absent
      // value on its own, so a short array is padded with -1.
      const int n = t.enc == Enc::Rationals2 ? 2 : (t.enc == Enc::Rationals3 ? 3 : 6);
      const std::span<double> a = Doubles(r, t);
      for (int i = 0; i < n; ++i) {
        const auto v = e ? rd.Number(*e, static_cast<uint32_t>(i)) : std::nullopt;
        a[i] = v ? *v : t.absent;
      }
      break;
    }
    case Enc::IsoSpeed: {
      for (uint32_t i = 0; i < 2; ++i) {
        const auto v = e ? rd.Integer(*e, i) : std::nullopt;
        // A missing second ISO value reads as 0, which is also the value the writer treats as "not
        // there".
        r.EXIF_ISOSpeedRatings[i] = v ? ClampToInt32(*v) : 0;
      }
      break;
    }
    case Enc::SubjectArea: {
      for (uint32_t i = 0; i < 4; ++i) {
        const auto v = e ? rd.Integer(*e, i) : std::nullopt;
        // Elements the entry lacks read as -1, the marker WriteTag uses to find how many to write
        // back.
        r.EXIF_SubjectArea[i] = v ? ClampToInt32(*v) : -1;
      }
      break;
    }
    case Enc::SubjectLocation: {
      const auto x = e ? rd.Integer(*e, 0) : std::nullopt;
      const auto y = e ? rd.Integer(*e, 1) : std::nullopt;
      r.EXIF_SubjectLocationX = x ? ClampToInt32(*x) : -1;
      r.EXIF_SubjectLocationY = y ? ClampToInt32(*y) : -1;
      break;
    }
    case Enc::MakerNote:
      // The block is reset first, so a missing or empty entry leaves an empty maker note.
      // Otherwise the raw bytes and their TIFF type are kept as they are.
      r.EXIF_MakerNote = {};
      if (e && !e->value.empty()) {
        r.EXIF_MakerNote.type = e->type;
        r.EXIF_MakerNote.data.assign(e->value.begin(), e->value.end());
      }
      break;
    case Enc::UserComment:
      // A missing entry leaves both the text and the code empty. An entry that is present but too
      // short gets the Unicode code instead (see ReadUserComment).
      if (e) {
        ReadUserComment(r, e->value, rd.BigEndian());
      } else {
        r.EXIF_UserComment.clear();
        r.EXIF_UserCommentCode.clear();
      }
      break;
    case Enc::GpsVersion: {
      std::string s;
      if (e && e->count >= 1) {
        for (uint32_t i = 0; i < std::min<uint32_t>(e->count, 4); ++i) {
          const auto v = rd.Integer(*e, i);
          if (!v) break;
          if (i) s += '.';
          s += std::to_string(*v & 0xFF);
        }
      }
      // Only an absent entry gets the default version. An entry that is present but empty gives an
      // empty string, which later stops the GPS directory from being written.
      Field<std::string>(r, t) = e ? s : std::string("2.2.0.0");
      break;
    }
    case Enc::ByteFromText: {
      const auto v = e ? rd.Integer(*e) : std::nullopt;
      // The byte is kept as decimal text (1 becomes "1"). An absent entry gives "", which the GPS
      // rows following this reference depend on.
      Field<std::string>(r, t) = v ? std::to_string(*v) : std::string();
      break;
    }
    case Enc::Rationals3Fields: {
      // Some phones write the three numbers as text instead of rationals; reading those bytes
      // as numbers would give character codes.
      const auto text = e && e->type == tiff::kAscii ? ParseNumbersText(e->value) : std::nullopt;
      for (int i = 0; i < 3; ++i) {
        // Non-text entries are read as numbers by index. A missing index gives 0.0.
        const auto v = text ? std::optional<double>((*text)[static_cast<size_t>(i)])
                            : (e && e->type != tiff::kAscii ? rd.Number(*e, static_cast<uint32_t>(i)) : std::nullopt);
        Field<double>(r, t, i) = v ? *v : 0.0;
      }
      break;
    }
  }
}

// Folds degrees, minutes and seconds into one signed value and splits it again. For example, "N",
// 52.5, 0, 0 becomes "N", 52, 30, 0. "S" with -10, 0, 0 becomes "N" 10, because the signs cancel.
void NormaliseCoordinate(std::string& ref, double& degrees, double& minutes, double& seconds,
                         bool latitude) {
  // A coordinate the file does not hold stays unset rather than becoming 0 N / 0 E.
  if (ref.empty() && degrees == 0 && minutes == 0 && seconds == 0) return;
  double v = degrees + minutes / 60 + seconds / 3600;
  // Only "S" and "W" negate the value. Any other reference, including an empty one with non-zero
  // numbers, is rewritten as "N" or "E".
  if (ref == "S" || ref == "W") v = -v;
  ref = latitude ? (v < 0 ? "S" : "N") : (v < 0 ? "W" : "E");
  const double a = std::fabs(v);
  degrees = std::trunc(a);
  const double m = 60 * (a - degrees);
  minutes = std::trunc(m);
  // Seconds keep the fraction left over from the truncations. They are not rounded, so they can
  // show tiny floating-point residue.
  seconds = 60 * (m - minutes);
}

// Visits every table row of the directory, present in the file or not, so the order of rows within
// one directory is the order their fields are assigned.
void ReadDirectory(const tiff::Reader& rd, ExifRecord& r, Dir dir,
                   const std::vector<tiff::Entry>& entries) {
  for (const ExifTagInfo& t : kTags)
    if (t.dir == dir) ReadTag(rd, r, t, tiff::Find(entries, t.tag));
}

// A pointer is usable only when its value is a positive offset that fits in 32 bits. Zero,
// negative and oversized values count as no pointer.
std::optional<uint32_t> PointerOf(const tiff::Reader& rd, const std::vector<tiff::Entry>& entries,
                                  uint16_t tag) {
  const tiff::Entry* e = tiff::Find(entries, tag);
  if (!e) return std::nullopt;
  const auto v = rd.Integer(*e);
  if (!v || *v <= 0 || *v > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// ---- writing ---------------------------------------------------------------------------

std::vector<uint8_t> Utf16Bytes(const std::string& text) {
  // Each UTF-16 unit goes through PutU16 with no terminator added, and callers append their own
  // NUL bytes.
  std::vector<uint8_t> b;
  for (char16_t c : Utf8ToUtf16(text)) tiff::PutU16(b, static_cast<uint16_t>(c));
  return b;
}

// Narrows to the numerator and denominator pair AddRationals takes. All rounding and range limits
// come from DoubleToRational.
std::pair<int32_t, int32_t> Rat(double x) {
  const ExifRational q = DoubleToRational(x);
  return {q.numerator, q.denominator};
}

// Decides whether a row produces an entry. Rows marked Special always pass here, and their
// encodings in WriteTag may still write nothing.
bool ShouldWrite(const ExifRecord& r, const ExifTagInfo& t) {
  switch (t.when) {
    case When::Always: return true;
    case When::NotEmpty: return !Field<std::string>(r, t).empty();
    case When::NotUnset:
    case When::NotUnsetValue:
      // The unset value is compared in the member's own type. For example, ExposureProgram with
      // unset -1 is written for any value other than -1.
      if (IsIntEnc(t.enc)) return Field<int32_t>(r, t) != static_cast<int32_t>(t.unset);
      return Field<double>(r, t) != t.unset;
    case When::NotZeroNorUnset: {
      const int32_t v = Field<int32_t>(r, t);
      return v != 0 && v != static_cast<int32_t>(t.unset);
    }
    // XPRating uses -1 as "none", so 0 is still written.
    case When::ZeroOrMore: return Field<int32_t>(r, t) >= 0;
    // An array is written if any element differs from the unset value. For example, a white point
    // of {0.3127, -1} is written whole, the -1 included.
    case When::AnyNotUnset: {
      const int n = t.enc == Enc::Rationals2 ? 2 : (t.enc == Enc::Rationals3 ? 3 : 6);
      const std::span<const double> a = Doubles(r, t);
      for (int i = 0; i < n; ++i)
        if (a[i] != t.unset) return true;
      return false;
    }
    case When::RefNotEmpty: {
      // The reference is the table row just before this one.
      const ExifTagInfo* ref = &t - 1;
      return !Field<std::string>(r, *ref).empty();
    }
    case When::Special: return true;  // decided by the encoder
  }
  return false;
}

void WriteTag(const ExifRecord& r, const ExifTagInfo& t, tiff::OutIfd& ifd) {
  if (!ShouldWrite(r, t)) return;
  switch (t.enc) {
    case Enc::Ascii:
      ifd.AddAscii(t.tag, Utf8ToCp1252(Field<std::string>(r, t)), t.when == When::Always);
      break;
    case Enc::Version: {
      const std::string s = Utf8ToCp1252(Field<std::string>(r, t)).substr(0, 4);
      ifd.Add(t.tag, tiff::kUndefined, static_cast<uint32_t>(s.size()),
              std::vector<uint8_t>(s.begin(), s.end()));
      break;
    }
    case Enc::Wide: {
      auto b = Utf16Bytes(Field<std::string>(r, t));
      b.push_back(0);
      b.push_back(0);
      const auto count = static_cast<uint32_t>(b.size());
      ifd.Add(t.tag, tiff::kByte, count, std::move(b));
      break;
    }
    case Enc::Short: {
      // ResolutionUnit is always written as 2, which matches ReadExifTiff converting centimetre
      // resolutions to per-inch values.
      const int32_t v = t.tag == 296 ? 2 : Field<int32_t>(r, t);
      // Keeps the low 16 bits, so -1 is written as 65535.
      ifd.AddShort(t.tag, static_cast<uint32_t>(v) & 0xFFFF);
      break;
    }
    case Enc::ShortOrLong: {
      const int32_t v = Field<int32_t>(r, t);
      // Values that fit 0..65535 are written as SHORT, and others as LONG. For example, 70000
      // becomes LONG, and -5 becomes LONG 4294967291.
      if (v >= 0 && v <= 0xFFFF)
        ifd.AddShort(t.tag, static_cast<uint32_t>(v));
      else
        ifd.AddLong(t.tag, static_cast<uint32_t>(v));
      break;
    }
    case Enc::Byte7:
      // The cast keeps the low byte only.
      ifd.Add(t.tag, tiff::kUndefined, 1, {static_cast<uint8_t>(Field<int32_t>(r, t))});
      break;
    case Enc::Rational:
    case Enc::SRational:
      ifd.AddRationals(t.tag, {Rat(Field<double>(r, t))}, t.enc == Enc::SRational);
      break;
    case Enc::Rationals2:
    case Enc::Rationals3:
    case Enc::Rationals6: {
      const int n = t.enc == Enc::Rationals2 ? 2 : (t.enc == Enc::Rationals3 ? 3 : 6);
      const std::span<const double> a = Doubles(r, t);
      std::vector<std::pair<int32_t, int32_t>> v;
      for (int i = 0; i < n; ++i) v.push_back(Rat(a[i]));
      ifd.AddRationals(t.tag, v);
      break;
    }
    case Enc::IsoSpeed: {
      const auto& iso = r.EXIF_ISOSpeedRatings;
      // Two values are written when the second is non-zero, one when only the first is, and none
      // when both are 0.
      if (iso[1] != 0)
        ifd.AddShorts(t.tag, {static_cast<uint32_t>(iso[0]) & 0xFFFF, static_cast<uint32_t>(iso[1]) & 0xFFFF});
      else if (iso[0] != 0)
        ifd.AddShort(t.tag, static_cast<uint32_t>(iso[0]) & 0xFFFF);
      break;
    }
    case Enc::SubjectArea: {
      const auto& a = r.EXIF_SubjectArea;
      int k = 0;
      // k is the highest index from 1 to 3 that is not -1, and elements 0..k are written.
      // {100,200,-1,-1} gives two shorts, and {100,200,50,-1} gives three. When only element 0 is
      // set, nothing is written.
      for (int i = 1; i <= 3; ++i)
        if (a[static_cast<size_t>(i)] != -1) k = i;
      if (k == 0) break;
      std::vector<uint32_t> v;
      for (int i = 0; i <= k; ++i) v.push_back(static_cast<uint32_t>(a[static_cast<size_t>(i)]) & 0xFFFF);
      ifd.AddShorts(t.tag, v);
      break;
    }
    case Enc::SubjectLocation:
      // Both coordinates must be set. A single one is dropped rather than written.
      if (r.EXIF_SubjectLocationX != -1 && r.EXIF_SubjectLocationY != -1)
        ifd.AddShorts(t.tag, {static_cast<uint32_t>(r.EXIF_SubjectLocationX) & 0xFFFF,
                              static_cast<uint32_t>(r.EXIF_SubjectLocationY) & 0xFFFF});
      break;
    case Enc::MakerNote: {
      const MakerNoteBlock& m = r.EXIF_MakerNote;
      if (m.Empty()) break;
      // The count is in units of the stored type, for example 12 bytes of a 2-byte type give count
      // 6. A type of size 0 is written as UNDEFINED with a byte count.
      const size_t unit = std::max<size_t>(1, tiff::TypeSize(m.type));
      ifd.Add(t.tag, tiff::TypeSize(m.type) ? m.type : static_cast<uint16_t>(tiff::kUndefined),
              static_cast<uint32_t>(m.data.size() / unit), m.data);
      break;
    }
    case Enc::UserComment: {
      // An empty code counts as the Unicode one; a code of another length is not written.
      const std::string code =
          r.EXIF_UserCommentCode.empty() ? std::string(kUserCommentUnicode) : r.EXIF_UserCommentCode;
      if (r.EXIF_UserComment.empty() || code.size() != 8) break;
      std::vector<uint8_t> b(code.begin(), code.end());
      // Unicode text gets a two-byte NUL and 8-bit text a one-byte NUL. In both cases the eight
      // code bytes come first.
      if (code == kUserCommentUnicode) {
        auto text = Utf16Bytes(r.EXIF_UserComment);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        b.push_back(0);
      } else {
        const std::string text = Utf8ToCp1252(r.EXIF_UserComment);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
      }
      const auto count = static_cast<uint32_t>(b.size());
      ifd.Add(t.tag, tiff::kUndefined, count, std::move(b));
      break;
    }
    case Enc::GpsVersion: {
      std::vector<uint8_t> b;
      std::string s = Field<std::string>(r, t);
      size_t start = 0;
      // Splits the dotted text into at most four bytes and pads with zeros. "2.2" gives 2,2,0,0. A
      // non-numeric part becomes 0 through atoi, and an empty string gives 0,0,0,0.
      while (b.size() < 4 && start <= s.size()) {
        const size_t dot = s.find('.', start);
        const std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        b.push_back(static_cast<uint8_t>(std::atoi(part.c_str())));
        if (dot == std::string::npos) break;
        start = dot + 1;
      }
      b.resize(4, 0);
      ifd.Add(t.tag, tiff::kByte, 4, std::move(b));
      break;
    }
    case Enc::ByteFromText:
      // Decimal text becomes one byte. Text that is not a number gives 0.
      ifd.Add(t.tag, tiff::kByte, 1,
              {static_cast<uint8_t>(std::atoi(Field<std::string>(r, t).c_str()))});
      break;
    case Enc::Rationals3Fields:
      ifd.AddRationals(t.tag, {Rat(Field<double>(r, t, 0)), Rat(Field<double>(r, t, 1)),
                               Rat(Field<double>(r, t, 2))});
      break;
  }
}

}  // namespace

namespace exif {
// Exposes the table to the other metadata users. The span covers every row in table order, which
// RefNotEmpty depends on.
std::span<const ExifTagInfo> ExifTags() { return kTags; }
}  // namespace exif

std::vector<int> ExifRecord::EXIF_Tags() const {
  std::vector<int> tags;
  // Only NotUnset rows form the presence set. NotUnsetValue rows, although tested the same way,
  // are never reported here.
  for (const ExifTagInfo& t : kTags)
    if (t.when == When::NotUnset && ShouldWrite(*this, t)) tags.push_back(t.tag);
  // Sorted so that HasExifTag can binary-search. The set is rebuilt on every call.
  std::sort(tags.begin(), tags.end());
  return tags;
}

bool ExifRecord::HasExifTag(int tag) const {
  const auto tags = EXIF_Tags();
  return std::binary_search(tags.begin(), tags.end(), tag);
}

// Turns a double into a signed 32-bit fraction. Integers that fit are exact: 3.0 gives 3/1, and
// -2.0 gives -2/1. NaN gives 0/1.
ExifRational DoubleToRational(double x) {
  constexpr double kMax = 2147483647.0;
  if (std::isnan(x)) return {0, 1};
  const bool negative = x < 0;
  const double a = std::fabs(x);
  const int32_t sign = negative ? -1 : 1;
  if (a == std::floor(a)) {
    if (a <= kMax) return {static_cast<int32_t>(x), 1};
  }
  // Out-of-range magnitudes are clamped: tiny values become ±1/999999999, and huge ones become
  // ±999999999/1 or ±2147483647/1.
  if (a < 1e-19) return {sign, 999999999};
  if (a > 1e19) return {sign * 999999999, 1};
  if (a > kMax) return {sign * 2147483647, 1};  // no convergent fits the 32-bit range
  // Continued-fraction convergents: q_k = a_k q_(k-1) + q_(k-2), p_k = Round(|x| q_k).
  double qPrev = 0;  // q_(-1)
  double q = 1;      // q_0
  double r = a;
  double term = std::floor(r);
  double p = RoundHalfEven(a * q);
  double bestP = p;
  double bestQ = q;
  // Walks the convergents until one lies within 5e-9 or the expansion ends. For example, 0.75
  // gives 1/1, then 1/1 again, then 3/4, which matches exactly. At most 64 steps are taken.
  for (int k = 0; k < 64; ++k) {
    bestP = p;
    bestQ = q;
    if (std::fabs(a - p / q) < 5e-9) break;
    const double frac = r - term;
    if (frac <= 0) break;  // the expansion ended: exact
    r = 1 / frac;
    term = std::floor(r);
    const double qNext = term * q + qPrev;
    const double pNext = RoundHalfEven(a * qNext);
    // A convergent whose numerator or denominator would exceed the 32-bit range is never taken.
    // The previous one stays the result.
    if (qNext > kMax || pNext > kMax) break;  // keep the last one that fits
    qPrev = q;
    q = qNext;
    p = pNext;
  }
  return {sign * static_cast<int32_t>(bestP), static_cast<int32_t>(bestQ)};
}

void ReadExifTiff(std::span<const uint8_t> data, TIOParams& params) {
  ExifRecord& r = params;
  // The record is reset before the data is checked, so invalid data leaves a reset record and the
  // loader's orientation and DPI fields unchanged.
  r.ResetEXIFRecord();
  const tiff::Reader rd(data);
  if (!rd.Valid()) return;
  uint32_t next = 0;
  const auto ifd0 = rd.ReadIfd(rd.FirstIfd(), &next);
  ReadDirectory(rd, r, Dir::Ifd0, ifd0);
  const auto exifAt = PointerOf(rd, ifd0, kExifPointer);
  // The flag is set whenever the pointer tag is present, even if its value is not a usable offset.
  r.EXIF_HasEXIFData = tiff::Find(ifd0, kExifPointer) != nullptr;
  std::vector<tiff::Entry> exifDir;
  // A pointer back to directory 0 is ignored, so directory 0 is not read again as the EXIF
  // directory. An empty exifDir then gives every EXIF row its absent value.
  if (exifAt && *exifAt != rd.FirstIfd()) exifDir = rd.ReadIfd(*exifAt);
  ReadDirectory(rd, r, Dir::Exif, exifDir);
  // Some phones put Make and Model only into the EXIF directory; directory 0 is where they
  // belong, so they are taken from there when directory 0 lacks them.
  for (const auto& [tag, text] : {std::pair<uint16_t, std::string*>{271, &r.EXIF_Make}, {272, &r.EXIF_Model}}) {
    const tiff::Entry* e = tiff::Find(exifDir, tag);
    if (text->empty() && e && e->type == tiff::kAscii) *text = BytesToText(e->value);
  }
  std::vector<tiff::Entry> interop;
  // The interoperability pointer is looked up in the EXIF directory, not in directory 0.
  if (const auto at = PointerOf(rd, exifDir, kInteropPointer)) interop = rd.ReadIfd(*at);
  ReadDirectory(rd, r, Dir::Interop, interop);
  if (const auto gpsAt = PointerOf(rd, ifd0, kGpsPointer)) {
    const auto gps = rd.ReadIfd(*gpsAt);
    // With no GPS pointer or an empty GPS directory, the GPS fields keep what ResetEXIFRecord
    // left, and no coordinate is normalised.
    if (!gps.empty()) {
      ReadDirectory(rd, r, Dir::Gps, gps);
      NormaliseCoordinate(r.EXIF_GPSLatitudeRef, r.EXIF_GPSLatitudeDegrees, r.EXIF_GPSLatitudeMinutes,
                          r.EXIF_GPSLatitudeSeconds, true);
      NormaliseCoordinate(r.EXIF_GPSLongitudeRef, r.EXIF_GPSLongitudeDegrees,
                          r.EXIF_GPSLongitudeMinutes, r.EXIF_GPSLongitudeSeconds, false);
      NormaliseCoordinate(r.EXIF_GPSDestLatitudeRef, r.EXIF_GPSDestLatitudeDegrees,
                          r.EXIF_GPSDestLatitudeMinutes, r.EXIF_GPSDestLatitudeSeconds, true);
      NormaliseCoordinate(r.EXIF_GPSDestLongitudeRef, r.EXIF_GPSDestLongitudeDegrees,
                          r.EXIF_GPSDestLongitudeMinutes, r.EXIF_GPSDestLongitudeSeconds, false);
    }
  }
  // Directory 1: the JPEG thumbnail.
  if (next != 0 && next != rd.FirstIfd()) {
    // In directory 1, tag 513 holds the thumbnail offset and tag 514 its length.
    const auto ifd1 = rd.ReadIfd(next);
    const auto at = PointerOf(rd, ifd1, 513);
    const tiff::Entry* lenEntry = tiff::Find(ifd1, 514);
    const auto len = lenEntry ? rd.Integer(*lenEntry) : std::nullopt;
    // Both ends must lie inside data. For example, with 1000 bytes, offset 900 allows a length up
    // to 100, and 101 is rejected.
    if (at && len && *len > 0 && *at < data.size() && static_cast<uint64_t>(*len) <= data.size() - *at)
      r.EXIF_ThumbnailData.assign(data.begin() + *at, data.begin() + *at + static_cast<size_t>(*len));
  }
  // Orientation and resolution are shared with the loader's fields.
  params.TIFF_Orientation = r.EXIF_Orientation;
  // A ResolutionUnit of 3 means centimetres, so the values are converted to per-inch values. For
  // example, 118.11 per cm becomes 300.
  if (r.EXIF_ResolutionUnit == 3) {
    r.EXIF_XResolution *= 2.54;
    r.EXIF_YResolution *= 2.54;
  }
  auto dpi = [](double v) {
    // Values outside (0.5, 2^31-1), NaN included, fall back to 300 dpi.
    if (!(v > 0.5 && v < 2147483647.0)) return 300;
    const int d = Round(v);
    return d == 0 ? 300 : d;
  };
  params.DpiX = dpi(r.EXIF_XResolution);
  params.DpiY = dpi(r.EXIF_YResolution);
}

std::vector<uint8_t> WriteExifTiff(const TIOParams& params) {
  const ExifRecord& r = params;
  std::vector<tiff::OutIfd> ifds(1);
  // Without EXIF data, only a minimal directory 0 is written: an optional description, the DPI
  // values as rationals, and unit 2 (inch).
  if (!r.EXIF_HasEXIFData) {
    tiff::OutIfd& ifd0 = ifds[0];
    if (!params.TIFF_ImageDescription.empty())
      ifd0.AddAscii(270, Utf8ToCp1252(params.TIFF_ImageDescription));
    ifd0.AddRationals(282, {Rat(params.DpiX)});
    ifd0.AddRationals(283, {Rat(params.DpiY)});
    ifd0.AddShort(296, 2);
    return tiff::Serialize(std::move(ifds), true, 0, 0, nullptr);
  }
  // Sub-directories start at index 1, right after directory 0, and no tags of directory 0 are
  // skipped.
  exif::AddExifEntries(params, ifds, 1, {});
  return tiff::Serialize(std::move(ifds), true, 0, 0, nullptr);
}

namespace exif {

void AddExifEntries(const TIOParams& params, std::vector<tiff::OutIfd>& ifds, int firstSubIndex,
                    const std::vector<uint16_t>& skipIfd0Tags) {
  const ExifRecord& r = params;
  tiff::OutIfd exifDir, interop, gps;
  tiff::OutIfd& ifd0 = ifds[0];
  // Each row goes to the builder for its directory, in table order. The caller's skip list applies
  // only to directory 0, so it can avoid duplicating tags it writes itself.
  for (const ExifTagInfo& t : kTags) {
    if (t.dir == Dir::Ifd0) {
      if (std::find(skipIfd0Tags.begin(), skipIfd0Tags.end(), t.tag) != skipIfd0Tags.end()) continue;
      WriteTag(r, t, ifd0);
    } else {
      WriteTag(r, t, t.dir == Dir::Exif ? exifDir : t.dir == Dir::Interop ? interop : gps);
    }
  }
  // The interoperability and GPS directories are written only when their index or version text is
  // set. An empty GPSVersionID, as ClearExifGps leaves it, drops every GPS entry.
  const bool writeInterop = !r.EXIF_InteropIndex.empty();
  const bool writeGps = !r.EXIF_GPSVersionID.empty();
  int nextIndex = firstSubIndex;
  // The EXIF directory is always written and takes firstSubIndex.
  ifd0.entries.push_back({kExifPointer, tiff::kLong, 1, {}, nextIndex++});
  // The index must match the push order below: EXIF, then GPS, then interoperability. With
  // firstSubIndex 1 and GPS written, GPS is 2 and interoperability is 3. Without GPS,
  // interoperability is 2.
  if (writeInterop) exifDir.entries.push_back({kInteropPointer, tiff::kLong, 1, {}, nextIndex + (writeGps ? 1 : 0)});
  if (writeGps) ifd0.entries.push_back({kGpsPointer, tiff::kLong, 1, {}, nextIndex++});
  ifds.push_back(std::move(exifDir));
  if (writeGps) ifds.push_back(std::move(gps));
  if (writeInterop) ifds.push_back(std::move(interop));
}

}  // namespace exif

// Resets every GPS field through the table. Text members are cleared, and number members get the
// row's unset value, 0 for all GPS rows.
void ClearExifGps(ExifRecord& record) {
  for (const exif::ExifTagInfo& t : exif::ExifTags()) {
    if (t.dir != exif::Dir::Gps) continue;
    // Walks the row's fields while a name is present, so coordinate and time rows clear all three
    // members.
    for (int i = 0; i < 3 && t.names[i]; ++i) {
      switch (t.enc) {
        case exif::Enc::Ascii:
        case exif::Enc::GpsVersion:
        case exif::Enc::ByteFromText: exif::Field<std::string>(record, t, i).clear(); break;
        default: exif::Field<double>(record, t, i) = t.unset; break;
      }
    }
  }
}

}  // namespace vantrel
