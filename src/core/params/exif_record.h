#pragma once
// The EXIF record every format-parameter set carries: a fixed set of EXIF_* fields, each with
// an "unset" value (the member initialiser below). Texts are UTF-8 in memory; the TIFF form
// stores them in Windows-1252 (ASCII tags) or UTF-16LE (the XP tags).
//
// Presence. Fields written "when present" are written when their tag is in the presence set.
// Every change of such a field would add its tag when the new value differs from the unset
// value and remove it otherwise, so the set is exactly the tags of those fields whose value
// differs from the unset one: EXIF_Tags() computes it instead of keeping a second copy that
// could drift from the fields (plain assignment to a field is then always correct).
//
// The tag table that drives reading, writing and display lives in exif_tiff.cpp.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/bitmap.h"

namespace vantrel {

// The four 8-byte user-comment codes. EXIF_UserCommentCode holds one of them, or is empty
// (unset), which writes as the Unicode code.
inline constexpr std::string_view kUserCommentUnicode("UNICODE\0", 8);
inline constexpr std::string_view kUserCommentAscii("ASCII\0\0\0", 8);
inline constexpr std::string_view kUserCommentJis("JIS\0\0\0\0\0", 8);
inline constexpr std::string_view kUserCommentUndefined("\0\0\0\0\0\0\0\0", 8);

// The maker note, carried opaquely: the value bytes of tag 37500 exactly as read, written
// back unchanged.
struct MakerNoteBlock {
  uint16_t type = 7;  // TIFF type of the entry as read
  std::vector<uint8_t> data;
  bool Empty() const { return data.empty(); }
  friend bool operator==(const MakerNoteBlock&, const MakerNoteBlock&) = default;
};

struct ExifRecord {
  bool EXIF_HasEXIFData = false;

  // Directory 0
  std::string EXIF_ImageDescription;
  std::string EXIF_Make;
  std::string EXIF_Model;
  int32_t EXIF_Orientation = 0;
  double EXIF_XResolution = 0;  // absent from a file: 300
  double EXIF_YResolution = 0;
  int32_t EXIF_ResolutionUnit = 0;  // absent from a file: 2
  std::string EXIF_Software;
  std::string EXIF_DateTime;
  std::string EXIF_Artist;
  std::array<double, 2> EXIF_WhitePoint = {-1, -1};
  std::array<double, 6> EXIF_PrimaryChromaticities = {-1, -1, -1, -1, -1, -1};
  std::array<double, 3> EXIF_YCbCrCoefficients = {-1, -1, -1};
  int32_t EXIF_YCbCrPositioning = -1;
  std::array<double, 6> EXIF_ReferenceBlackWhite = {-1, -1, -1, -1, -1, -1};
  std::string EXIF_Copyright;
  int32_t EXIF_XPRating = -1;
  std::string EXIF_XPTitle;  // wide texts (UTF-16 in the file)
  std::string EXIF_XPComment;
  std::string EXIF_XPAuthor;
  std::string EXIF_XPKeywords;
  std::string EXIF_XPSubject;

  // EXIF directory
  double EXIF_ExposureTime = -1;
  double EXIF_FNumber = -1;
  int32_t EXIF_ExposureProgram = -1;
  std::array<int32_t, 2> EXIF_ISOSpeedRatings = {0, 0};
  std::string EXIF_ExifVersion;  // 4 characters, such as "0230"
  std::string EXIF_DateTimeOriginal;
  std::string EXIF_DateTimeDigitized;
  double EXIF_CompressedBitsPerPixel = 0;
  double EXIF_ShutterSpeedValue = -1;
  double EXIF_ApertureValue = -1;
  double EXIF_BrightnessValue = -1000;
  double EXIF_ExposureBiasValue = -1000;
  double EXIF_MaxApertureValue = -1000;
  double EXIF_SubjectDistance = -1;
  int32_t EXIF_MeteringMode = -1;
  int32_t EXIF_LightSource = -1;
  int32_t EXIF_Flash = -1;
  double EXIF_FocalLength = -1;
  std::array<int32_t, 4> EXIF_SubjectArea = {-1, -1, -1, -1};
  MakerNoteBlock EXIF_MakerNote;
  std::string EXIF_UserComment;  // wide text
  std::string EXIF_UserCommentCode;  // 8 bytes, or empty
  std::string EXIF_SubsecTime;
  std::string EXIF_SubsecTimeOriginal;
  std::string EXIF_SubsecTimeDigitized;
  std::string EXIF_FlashPixVersion;
  int32_t EXIF_ColorSpace = -1;
  int32_t EXIF_ExifImageWidth = 0;
  int32_t EXIF_ExifImageHeight = 0;
  std::string EXIF_RelatedSoundFile;
  double EXIF_FocalPlaneXResolution = -1;
  double EXIF_FocalPlaneYResolution = -1;
  int32_t EXIF_FocalPlaneResolutionUnit = -1;
  int32_t EXIF_SubjectLocationX = -1;
  int32_t EXIF_SubjectLocationY = -1;
  double EXIF_ExposureIndex = -1;
  int32_t EXIF_SensingMethod = -1;
  int32_t EXIF_FileSource = -1;
  int32_t EXIF_SceneType = -1;
  int32_t EXIF_ExposureMode = -1;
  int32_t EXIF_WhiteBalance = -1;
  double EXIF_DigitalZoomRatio = -1;
  int32_t EXIF_FocalLengthIn35mmFilm = -1;
  int32_t EXIF_SceneCaptureType = -1;
  int32_t EXIF_GainControl = -1;
  int32_t EXIF_Contrast = -1;
  int32_t EXIF_Saturation = -1;
  int32_t EXIF_Sharpness = -1;
  int32_t EXIF_SubjectDistanceRange = -1;
  std::string EXIF_ImageUniqueID;
  std::string EXIF_CameraOwnerName;
  std::string EXIF_BodySerialNumber;
  std::string EXIF_LensMake;
  std::string EXIF_LensModel;
  std::string EXIF_LensSerialNumber;
  double EXIF_Gamma = -1;

  // Interoperability directory
  std::string EXIF_InteropIndex;
  std::string EXIF_InteropVersion;

  // GPS directory (unset: empty or 0)
  std::string EXIF_GPSVersionID;  // dotted bytes, "2.2.0.0"
  std::string EXIF_GPSLatitudeRef;
  double EXIF_GPSLatitudeDegrees = 0;
  double EXIF_GPSLatitudeMinutes = 0;
  double EXIF_GPSLatitudeSeconds = 0;
  std::string EXIF_GPSLongitudeRef;
  double EXIF_GPSLongitudeDegrees = 0;
  double EXIF_GPSLongitudeMinutes = 0;
  double EXIF_GPSLongitudeSeconds = 0;
  std::string EXIF_GPSAltitudeRef;  // a decimal number as text ("0" above, "1" below sea level)
  double EXIF_GPSAltitude = 0;
  double EXIF_GPSTimeStampHour = 0;
  double EXIF_GPSTimeStampMinute = 0;
  double EXIF_GPSTimeStampSecond = 0;
  std::string EXIF_GPSSatellites;
  std::string EXIF_GPSStatus;
  std::string EXIF_GPSMeasureMode;
  double EXIF_GPSDOP = 0;
  std::string EXIF_GPSSpeedRef;
  double EXIF_GPSSpeed = 0;
  std::string EXIF_GPSTrackRef;
  double EXIF_GPSTrack = 0;
  std::string EXIF_GPSImgDirectionRef;
  double EXIF_GPSImgDirection = 0;
  std::string EXIF_GPSMapDatum;
  std::string EXIF_GPSDestLatitudeRef;
  double EXIF_GPSDestLatitudeDegrees = 0;
  double EXIF_GPSDestLatitudeMinutes = 0;
  double EXIF_GPSDestLatitudeSeconds = 0;
  std::string EXIF_GPSDestLongitudeRef;
  double EXIF_GPSDestLongitudeDegrees = 0;
  double EXIF_GPSDestLongitudeMinutes = 0;
  double EXIF_GPSDestLongitudeSeconds = 0;
  std::string EXIF_GPSDestBearingRef;
  double EXIF_GPSDestBearing = 0;
  std::string EXIF_GPSDestDistanceRef;
  double EXIF_GPSDestDistance = 0;
  std::string EXIF_GPSDateStamp;

  // The EXIF thumbnail: the JPEG bytes of directory 1 as read (kept so a codec can decode
  // them on request) and the decoded image when a loader decoded it. Never stored.
  std::vector<uint8_t> EXIF_ThumbnailData;
  TIEBitmap EXIF_Bitmap;

  // Tag-presence set (sorted tag numbers of the "when present" fields that differ from
  // their unset value).
  std::vector<int> EXIF_Tags() const;
  bool HasExifTag(int tag) const;

  // Every field back to its unset value, no EXIF data, no maker note, no thumbnail.
  void ResetEXIFRecord() { *this = ExifRecord{}; }
};

}  // namespace vantrel
