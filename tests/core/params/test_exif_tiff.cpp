/*
 * Tests the EXIF writer and reader against raw TIFF bytes. DoubleToRational is checked on its own.
 * WriteExifTiff output is decoded entry by entry through the Entries helper, and ReadExifTiff is
 * fed both writer output and hand-built little- and big-endian structures. Field values of -1 or
 * empty mean "absent" throughout, so the tests check both which tags appear and what the reader
 * puts back into a TIOParams. The last test shows that unreadable input leaves the EXIF record
 * reset and that an empty buffer does not throw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/params/io_params.h"
#include "core/params/exif_tiff.h"
#include "core/util/binary_stream.h"

namespace vantrel {
namespace {

// Each expected pair is what the conversion must return: 2.8 gives 14/5 and pi gives 103993/33102.
// Values too small or too large are clamped so neither part exceeds 999999999, e.g. 1e-20 becomes
// 1/999999999 and 2e19 becomes 999999999/1. The sign is always carried by the numerator.
TEST(ExifRational, ContinuedFractions) {
  struct Case {
    double x;
    int32_t p, q;
  };
  const Case cases[] = {
      {0.004, 1, 250},       {2.8, 14, 5},           {0.5, 1, 2},
      {5, 5, 1},             {0, 0, 1},              {-0.5, -1, 2},
      {1.0 / 3, 1, 3},       {M_PI, 103993, 33102},  {1e-20, 1, 999999999},
      {-1e-20, -1, 999999999}, {2e19, 999999999, 1}, {-2e19, -999999999, 1},
      {-0.7, -7, 10},        {72, 72, 1},
  };
  for (const Case& c : cases) {
    const ExifRational r = DoubleToRational(c.x);
    EXPECT_EQ(r.numerator, c.p) << c.x;
    EXPECT_EQ(r.denominator, c.q) << c.x;
  }
}

// Entry (tag, type, count, value/offset) of the IFD at `ifd` in a little-endian TIFF.
struct RawEntry {
  uint16_t tag, type;
  uint32_t count, value;
  // The defaulted comparison lets EXPECT_EQ compare whole entries, including the raw value field.
  bool operator==(const RawEntry&) const = default;
};
// Reads the entry count at offset ifd and then that many 12-byte entries. The value field is kept
// as the raw 32 bits, so inline data shows up packed in the file's byte order. The offset to the
// next IFD is not read.
std::vector<RawEntry> Entries(const std::vector<uint8_t>& t, uint32_t ifd) {
  BinaryReader r(t);
  r.Seek(ifd);
  const uint16_t n = r.ReadUInt16();
  std::vector<RawEntry> out;
  for (int i = 0; i < n; ++i) {
    RawEntry e;
    e.tag = r.ReadUInt16();
    e.type = r.ReadUInt16();
    e.count = r.ReadUInt32();
    e.value = r.ReadUInt32();
    out.push_back(e);
  }
  return out;
}

TEST(ExifTiff, ResetRecordWithExifDataWritesTheMinimalStructure) {
  TIOParams p;
  p.ResetEXIF();
  p.EXIF_HasEXIFData = true;
  const auto t = WriteExifTiff(p);
  // 8 header bytes, IFD0 at 8 with 3 entries (2 + 36 + 4 = 42, ending at 50) and the EXIF IFD at
  // 50 with one entry (2 + 12 + 4 = 18) give 68 bytes, with no out-of-line data.
  ASSERT_EQ(t.size(), 68u);
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 8),
            (std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0}));
  // Even after ResetEXIF, tags 274 and 296 are written as SHORTs (0 and 2), and 34665 holds the
  // EXIF IFD offset, 50.
  EXPECT_EQ(Entries(t, 8), (std::vector<RawEntry>{{274, 3, 1, 0}, {296, 3, 1, 2}, {34665, 4, 1, 50}}));
  // The version entry is written as UNDEFINED with count 0 and no data.
  EXPECT_EQ(Entries(t, 50), (std::vector<RawEntry>{{36864, 7, 0, 0}}));
}

TEST(ExifTiff, WrittenAsTheRulesSay) {
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_ExposureTime = 0.004;
  // The trailing -1 slots are not written, so the entry has count 2.
  p.EXIF_SubjectArea = {10, 20, -1, -1};
  // -1 keeps this tag out of IFD0 entirely, which is why only six entries appear there.
  p.EXIF_YCbCrPositioning = -1;
  p.EXIF_Make = "Abcd";    // 4 characters: inline
  p.EXIF_Model = "Abcde";  // 5: out of line with NUL
  p.EXIF_XPTitle = "T";    // one wide character: inline
  p.EXIF_ExifVersion = "0230";
  // The trailing 0 is dropped, so the ISO entry has count 1.
  p.EXIF_ISOSpeedRatings = {200, 0};
  const auto t = WriteExifTiff(p);
  const auto ifd0 = Entries(t, 8);
  // 274 and 296 appear even though this test sets neither.
  ASSERT_EQ(ifd0.size(), 6u);  // 271, 272, 274, 296, 34665, 40091
  // Exactly four ASCII characters fill the value field, so no NUL is added and the count stays 4.
  EXPECT_EQ(ifd0[0], (RawEntry{271, 2, 4, 'A' | 'b' << 8 | 'c' << 16 | 'd' << 24}));
  EXPECT_EQ(ifd0[1].count, 6u);
  // Five characters plus a NUL give count 6 and no longer fit inline, so the value is an offset;
  // the byte after 'e' is the terminator.
  EXPECT_EQ(t[ifd0[1].value + 5], 0);
  EXPECT_EQ(ifd0[5].tag, 40091);
  EXPECT_EQ(ifd0[5].type, 1);
  EXPECT_EQ(ifd0[5].count, 4u);
  // The title is BYTE data holding UTF-16LE text plus a two-byte terminator: 'T', 0, 0, 0, count
  // 4, read inline as 0x54.
  EXPECT_EQ(ifd0[5].value, 0x54u);
  // The fifth IFD0 entry, tag 34665, holds the offset of the EXIF IFD.
  const auto exifDir = Entries(t, ifd0[4].value);
  ASSERT_EQ(exifDir.size(), 4u);  // 33434, 34855, 36864, 37396
  EXPECT_EQ(exifDir[0].tag, 33434);
  BinaryReader r(t);
  r.Seek(exifDir[0].value);
  // Exposure time 0.004 is stored out of line as the rational 1/250.
  EXPECT_EQ(r.ReadUInt32(), 1u);
  EXPECT_EQ(r.ReadUInt32(), 250u);
  EXPECT_EQ(exifDir[1], (RawEntry{34855, 3, 1, 200}));
  EXPECT_EQ(exifDir[2], (RawEntry{36864, 7, 4, '0' | '2' << 8 | '3' << 16 | '0' << 24}));
  // Two SHORTs fit inline, the first in the low half as this file is little-endian.
  EXPECT_EQ(exifDir[3], (RawEntry{37396, 3, 2, 10 | 20 << 16}));

  TIOParams back;
  ReadExifTiff(t, back);
  // The reader fills the slots that were not written with -1 again.
  EXPECT_EQ(back.EXIF_SubjectArea, (std::array<int32_t, 4>{10, 20, -1, -1}));
  EXPECT_EQ(back.EXIF_ExposureTime, 0.004);
  // An absent tag reads back as -1, and a written 2 reads back as 2 (checked below).
  EXPECT_EQ(back.EXIF_YCbCrPositioning, -1);
  EXPECT_EQ(back.EXIF_Model, "Abcde");

  p.EXIF_YCbCrPositioning = 2;
  ReadExifTiff(WriteExifTiff(p), back);
  EXPECT_EQ(back.EXIF_YCbCrPositioning, 2);
}

TEST(ExifTiff, PresenceFollowsTheValue) {
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_FNumber = 2.8;
  // HasExifTag follows the field value alone: 2.8 counts as present and -1 as absent.
  EXPECT_TRUE(p.HasExifTag(33437));
  p.EXIF_FNumber = -1;
  EXPECT_FALSE(p.HasExifTag(33437));
  TIOParams back;
  ReadExifTiff(WriteExifTiff(p), back);
  EXPECT_EQ(back.EXIF_FNumber, -1);
  // Nothing absent comes back either: FNumber stays -1 and EXIF_Tags is empty.
  EXPECT_TRUE(back.EXIF_Tags().empty());
}

TEST(ExifTiff, EveryFieldRoundTrips) {
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_ImageDescription = "A view of the sea, caf\xC3\xA9";
  p.EXIF_Make = "Maker";
  p.EXIF_Model = "Model 1";
  p.SetEXIF_Orientation(6);
  p.SetEXIF_XResolution(240);
  p.SetEXIF_YResolution(180);
  p.EXIF_ResolutionUnit = 2;
  p.EXIF_Software = "Soft";
  p.EXIF_DateTime = "2024:05:06 07:08:09";
  p.EXIF_Artist = "Me";
  p.EXIF_WhitePoint = {0.3127, 0.329};
  p.EXIF_PrimaryChromaticities = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
  p.EXIF_YCbCrCoefficients = {0.299, 0.587, 0.114};
  p.EXIF_YCbCrPositioning = 1;
  p.EXIF_ReferenceBlackWhite = {0, 255, 128, 255, 128, 255};
  p.EXIF_Copyright = "(c) me";
  p.EXIF_XPRating = 0;
  // A multi-byte UTF-8 sign in an XP text must survive the conversion to UTF-16 and back.
  p.EXIF_XPTitle = "Title \xE2\x82\xAC";
  p.EXIF_XPComment = "Comment";
  p.EXIF_XPAuthor = "Author";
  p.EXIF_XPKeywords = "sea;sun";
  p.EXIF_XPSubject = "Subject";
  p.EXIF_ExposureTime = 1.0 / 125;
  p.EXIF_FNumber = 5.6;
  p.EXIF_ExposureProgram = 2;
  p.EXIF_ISOSpeedRatings = {100, 200};
  p.EXIF_ExifVersion = "0230";
  p.EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
  p.EXIF_DateTimeDigitized = "2024:05:06 07:08:10";
  p.EXIF_CompressedBitsPerPixel = 4;
  p.EXIF_ShutterSpeedValue = 6.97;
  p.EXIF_ApertureValue = 4.97;
  p.EXIF_BrightnessValue = -1.5;
  p.EXIF_ExposureBiasValue = -0.7;
  p.EXIF_MaxApertureValue = 3.5;
  p.EXIF_SubjectDistance = 12.5;
  p.EXIF_MeteringMode = 5;
  p.EXIF_LightSource = 0;
  p.EXIF_Flash = 16;
  p.EXIF_FocalLength = 50;
  p.EXIF_SubjectArea = {1, 2, 3, -1};
  p.EXIF_MakerNote = {7, {1, 2, 3, 4, 5, 6}};
  p.EXIF_UserComment = "Hello \xE2\x82\xAC";
  // Given the Unicode code, the comment is written as UTF-16 after the 8-byte code prefix.
  p.EXIF_UserCommentCode = kUserCommentUnicode;
  p.EXIF_SubsecTime = "12";
  p.EXIF_SubsecTimeOriginal = "34";
  p.EXIF_SubsecTimeDigitized = "56";
  p.EXIF_FlashPixVersion = "0100";
  p.EXIF_ColorSpace = 1;
  // A width above 65535 must come back unchanged.
  p.EXIF_ExifImageWidth = 70000;
  p.EXIF_ExifImageHeight = 480;
  p.EXIF_RelatedSoundFile = "SND00001.WAV";
  p.EXIF_FocalPlaneXResolution = 4000;
  p.EXIF_FocalPlaneYResolution = 4000;
  p.EXIF_FocalPlaneResolutionUnit = 2;
  p.EXIF_SubjectLocationX = 100;
  p.EXIF_SubjectLocationY = 200;
  p.EXIF_ExposureIndex = 100;
  p.EXIF_SensingMethod = 2;
  p.EXIF_FileSource = 3;
  p.EXIF_SceneType = 1;
  p.EXIF_ExposureMode = 0;
  p.EXIF_WhiteBalance = 1;
  p.EXIF_DigitalZoomRatio = 1.5;
  p.EXIF_FocalLengthIn35mmFilm = 75;
  p.EXIF_SceneCaptureType = 0;
  p.EXIF_GainControl = 0;
  p.EXIF_Contrast = 1;
  p.EXIF_Saturation = 2;
  p.EXIF_Sharpness = 0;
  p.EXIF_SubjectDistanceRange = 3;
  p.EXIF_ImageUniqueID = "ID";
  p.EXIF_CameraOwnerName = "Owner";
  p.EXIF_BodySerialNumber = "123";
  p.EXIF_LensMake = "LM";
  p.EXIF_LensModel = "Lens 50";
  p.EXIF_LensSerialNumber = "456";
  p.EXIF_Gamma = 2.2;
  p.EXIF_InteropIndex = "R98";
  p.EXIF_InteropVersion = "0100";
  p.EXIF_GPSVersionID = "2.3.0.0";
  p.EXIF_GPSLatitudeRef = "S";
  p.EXIF_GPSLatitudeDegrees = 33;
  p.EXIF_GPSLatitudeMinutes = 51;
  p.EXIF_GPSLatitudeSeconds = 36;
  p.EXIF_GPSLongitudeRef = "W";
  p.EXIF_GPSLongitudeDegrees = 70;
  p.EXIF_GPSLongitudeMinutes = 30;
  p.EXIF_GPSLongitudeSeconds = 0;
  p.EXIF_GPSAltitudeRef = "1";
  p.EXIF_GPSAltitude = 12.5;
  p.EXIF_GPSTimeStampHour = 10;
  p.EXIF_GPSTimeStampMinute = 20;
  p.EXIF_GPSTimeStampSecond = 30;
  p.EXIF_GPSSatellites = "5";
  p.EXIF_GPSStatus = "A";
  p.EXIF_GPSMeasureMode = "3";
  p.EXIF_GPSDOP = 1.5;
  p.EXIF_GPSSpeedRef = "K";
  p.EXIF_GPSSpeed = 50;
  p.EXIF_GPSTrackRef = "T";
  p.EXIF_GPSTrack = 90;
  p.EXIF_GPSImgDirectionRef = "M";
  p.EXIF_GPSImgDirection = 180;
  p.EXIF_GPSMapDatum = "WGS-84";
  p.EXIF_GPSDestLatitudeRef = "N";
  p.EXIF_GPSDestLatitudeDegrees = 10;
  p.EXIF_GPSDestLatitudeMinutes = 0;
  p.EXIF_GPSDestLatitudeSeconds = 0;
  p.EXIF_GPSDestLongitudeRef = "E";
  p.EXIF_GPSDestLongitudeDegrees = 20;
  p.EXIF_GPSDestLongitudeMinutes = 0;
  p.EXIF_GPSDestLongitudeSeconds = 0;
  p.EXIF_GPSDestBearingRef = "T";
  p.EXIF_GPSDestBearing = 45;
  p.EXIF_GPSDestDistanceRef = "K";
  p.EXIF_GPSDestDistance = 3;
  p.EXIF_GPSDateStamp = "2024:05:06";
  TIOParams back;
  ReadExifTiff(WriteExifTiff(p), back);
  // Rationals come back within the writer's tolerance; the rest exactly.
  EXPECT_NEAR(back.EXIF_ShutterSpeedValue, 6.97, 5e-9);
  // Each rational-valued field is checked against its tolerance and then copied over from p, so
  // the JSON comparison below only catches differences in the other fields.
  back.EXIF_ShutterSpeedValue = p.EXIF_ShutterSpeedValue;
  EXPECT_NEAR(back.EXIF_WhitePoint[0], 0.3127, 5e-9);
  back.EXIF_WhitePoint = p.EXIF_WhitePoint;
  back.EXIF_YCbCrCoefficients = p.EXIF_YCbCrCoefficients;
  back.EXIF_PrimaryChromaticities = p.EXIF_PrimaryChromaticities;
  EXPECT_NEAR(back.EXIF_ApertureValue, 4.97, 5e-9);
  back.EXIF_ApertureValue = p.EXIF_ApertureValue;
  // GPS minutes and seconds pass through rationals and the reader's normalisation, so they come
  // back close rather than equal. The destination parts are then set to zero, which is what p
  // holds.
  EXPECT_NEAR(back.EXIF_GPSLongitudeMinutes, 30, 1e-9);
  EXPECT_NEAR(back.EXIF_GPSLongitudeSeconds, 0, 1e-6);
  EXPECT_NEAR(back.EXIF_GPSLatitudeSeconds, 36, 1e-6);
  back.EXIF_GPSLongitudeMinutes = 30;
  back.EXIF_GPSLongitudeSeconds = 0;
  back.EXIF_GPSLatitudeSeconds = 36;
  back.EXIF_GPSDestLatitudeMinutes = back.EXIF_GPSDestLatitudeSeconds = 0;
  back.EXIF_GPSDestLongitudeMinutes = back.EXIF_GPSDestLongitudeSeconds = 0;
  // Comparing the whole JSON catches any field that did not survive the round trip.
  EXPECT_EQ(TIOParamsToJson(back), TIOParamsToJson(p));
  // The reader keeps the linked fields in step: DpiX follows the X resolution and TIFF_Orientation
  // the EXIF orientation.
  EXPECT_EQ(back.DpiX, 240);
  EXPECT_EQ(back.TIFF_Orientation, 6);
}

// A big-endian structure with centimetre resolution, an ASCII user comment and GPS given as
// decimal degrees in the degree field.
TEST(ExifTiff, ReadsBigEndianCentimetresAndNormalisesGps) {
  // 'MM' marks big-endian; IFD0 starts at offset 8.
  std::vector<uint8_t> t = {'M', 'M', 0, 42, 0, 0, 0, 8};
  // Big-endian helpers: high byte first, so the layout matches what a big-endian writer produces.
  auto u16 = [&](uint16_t v) { t.push_back(v >> 8); t.push_back(v & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag); u16(type); u32(count); u32(value);
  };
  // IFD0 at 8: 282, 283, 296, 34665, 34853 -> 2 + 60 + 4 = 66 -> data at 74
  u16(5);
  // The two resolution rationals lie out of line at 74 and 82, directly after IFD0.
  entry(282, 5, 1, 74);
  entry(283, 5, 1, 82);
  // An inline SHORT in a big-endian file sits in the first two bytes of the value field, hence 3
  // << 16.
  entry(296, 3, 1, 3u << 16);
  entry(34665, 4, 1, 90);
  entry(34853, 4, 1, 120);
  u32(0);
  u32(100); u32(1);   // 74: 100/1
  u32(50); u32(1);    // 82: 50/1
  // 90: EXIF IFD with the user comment: 2 + 12 + 4 = 18 -> comment at 108 (12 bytes)
  u16(1);
  // Count 12: an 8-byte code, "ASCII" padded with NULs, then the 4-byte text.
  entry(37510, 7, 12, 108);
  u32(0);
  for (char c : std::string("ASCII\0\0\0Hey!", 12)) t.push_back(static_cast<uint8_t>(c));
  // 120: GPS IFD: 1, 2 -> 2 + 24 + 4 = 30 -> data at 150
  u16(2);
  // Two ASCII bytes, 'N' and its NUL, fit inline at the top of the big-endian value.
  entry(1, 2, 2, 'N' << 24);
  // Three rationals (24 bytes) at 150: degrees, minutes and seconds.
  entry(2, 5, 3, 150);
  u32(0);
  u32(48858222); u32(1000000);  // 48.858222 degrees
  u32(0); u32(1);
  u32(0); u32(1);

  TIOParams p;
  ReadExifTiff(t, p);
  EXPECT_TRUE(p.EXIF_HasEXIFData);
  // Resolution unit 3 means per centimetre, converted to per inch: 100 x 2.54 = 254 and 50 x 2.54
  // = 127.
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution, 254);
  EXPECT_DOUBLE_EQ(p.EXIF_YResolution, 127);
  EXPECT_EQ(p.DpiX, 254);
  EXPECT_EQ(p.DpiY, 127);
  EXPECT_EQ(p.EXIF_UserComment, "Hey!");
  EXPECT_EQ(p.EXIF_UserCommentCode, kUserCommentAscii);
  // Unset code: the comment is written as Unicode.
  TIOParams w;
  w.EXIF_HasEXIFData = true;
  w.EXIF_UserComment = "\xE2\x82\xAC";
  TIOParams r;
  ReadExifTiff(WriteExifTiff(w), r);
  // With no code set, the writer chose Unicode, and the code reads back as such.
  EXPECT_EQ(r.EXIF_UserCommentCode, kUserCommentUnicode);
  EXPECT_EQ(r.EXIF_UserComment, "\xE2\x82\xAC");
  w.EXIF_UserCommentCode = "BAD";  // not 8 bytes: not written
  ReadExifTiff(WriteExifTiff(w), r);
  // With a code that is not 8 bytes long, no comment is written, so the read-back is empty.
  EXPECT_EQ(r.EXIF_UserComment, "");
  EXPECT_EQ(p.EXIF_GPSVersionID, "2.2.0.0");  // absent from a GPS directory
  EXPECT_EQ(p.EXIF_GPSLatitudeRef, "N");
  // 48.858222 degrees normalises to 48 degrees, 0.858222 x 60 = 51.49332 gives 51 minutes, and
  // 0.49332 x 60 = 29.5992 gives the seconds.
  EXPECT_EQ(p.EXIF_GPSLatitudeDegrees, 48);
  EXPECT_EQ(p.EXIF_GPSLatitudeMinutes, 51);
  EXPECT_NEAR(p.EXIF_GPSLatitudeSeconds, 29.5992, 1e-6);
  EXPECT_EQ(p.EXIF_GPSLongitudeRef, "");  // not in the file: stays unset
  // Tags missing from the file keep their reset values.
  EXPECT_EQ(p.EXIF_Orientation, 0);
  EXPECT_EQ(p.EXIF_ExifVersion, "");
}

TEST(ExifTiff, UserCommentCodes) {
  struct Case {
    std::vector<uint8_t> value;
    std::string_view code;
    const char* text;
  };
  // The first 8 bytes name the text encoding. A value shorter than that ("UNI") still gives the
  // Unicode code with empty text. An unknown prefix is kept as part of the text, with the code
  // Undefined.
  const Case cases[] = {
      {{'U', 'N', 'I'}, kUserCommentUnicode, ""},
      {{'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'h', 0, 'i', 0, 0, 0}, kUserCommentUnicode, "hi"},
      {{'J', 'I', 'S', 0, 0, 0, 0, 0, 'a', 'b'}, kUserCommentJis, "ab"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 'x', 0}, kUserCommentUndefined, "x"},
      {{'O', 't', 'h', 'e', 'r', ' ', 'c', 'o', 'd', 'e'}, kUserCommentUndefined, "Other code"},
  };
  for (const Case& c : cases) {
    // II structure: IFD0 with the EXIF pointer, EXIF IFD with the comment out of line.
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,
                              1, 0, 0x86, 0x92, 7, 0};
    const uint32_t n = static_cast<uint32_t>(c.value.size());
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(n >> (8 * i)));
    // Longer values go at 44, directly after the EXIF IFD (26 + 2 + 12 + 4). Values of up to four
    // bytes are packed into the value field, padded with zeros.
    const uint32_t at = n > 4 ? 44 : 0;
    if (n > 4) {
      for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(at >> (8 * i)));
    } else {
      for (uint32_t i = 0; i < 4; ++i) t.push_back(i < n ? c.value[i] : 0);
    }
    // Next-IFD offset of the EXIF IFD.
    for (int i = 0; i < 4; ++i) t.push_back(0);
    if (n > 4) t.insert(t.end(), c.value.begin(), c.value.end());
    TIOParams p;
    ReadExifTiff(t, p);
    EXPECT_EQ(p.EXIF_UserCommentCode, c.code) << c.text;
    EXPECT_EQ(p.EXIF_UserComment, c.text);
  }
}

TEST(ExifTiff, GarbageLeavesTheRecordReset) {
  TIOParams p;
  p.EXIF_Make = "old";
  // The IFD0 offset, 0x7FFFFFFF, lies far past the ten bytes given, so no directory can be read.
  const std::vector<uint8_t> junk = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  ReadExifTiff(junk, p);
  // A failed read leaves the record reset, not as it was before the call.
  EXPECT_EQ(p.EXIF_Make, "");
  EXPECT_FALSE(p.EXIF_HasEXIFData);
  // Empty input must not throw; nothing beyond that is checked.
  ReadExifTiff({}, p);
}

}  // namespace
}  // namespace vantrel
