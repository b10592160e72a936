/*
 * Holds the parameter set's out-of-line members. The linked setters assign one value to a group of
 * related fields, ResetEXIF empties the EXIF record and its APP1 marker, ImageInfoStr builds the
 * status-line text, and TodayAsDateTime gives the TGA date default. The setters only assign and
 * keep no other state, so the last setter called decides every field it links.
 */
#include "core/params/io_params.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "core/i18n/pack_messages.h"

namespace vantrel {

// Out of line: a tag holds lists of tags, which are incomplete where the tag is declared.
bool operator==(const DicomTag& a, const DicomTag& b) {
  return a.group == b.group && a.element == b.element && a.vr == b.vr && a.data == b.data &&
         a.children == b.children;
}

// Counts years from March so the leap day falls last, which gives each 400-year era 146097 days.
// Traced for 1970-01-01: y=1969, m=1, doy=306, era=4, yoe=369, doe=135080. Then
// 4*146097+135080-719468 = 0, and the result is 25569.
double TodayAsDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Days from 1899-12-30 to the local calendar date (civil-from-days arithmetic).
  const int y = local.tm_year + 1900 - (local.tm_mon < 2 ? 1 : 0);
  const int m = local.tm_mon + 1;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long daysSinceUnixEpoch = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(daysSinceUnixEpoch + 25569);
}

void TIOParams::SetImageIndex(int32_t v) {
  ImageIndex = TIFF_ImageIndex = GIF_ImageIndex = ICO_ImageIndex = CUR_ImageIndex = v;
}

void TIOParams::SetImageCount(int32_t v) {
  ImageCount = TIFF_ImageCount = GIF_ImageCount = AVI_FrameCount = MEDIAFILE_FrameCount = v;
}

void TIOParams::SetEnableAdjustOrientation(bool v) {
  EnableAdjustOrientation = TIFF_EnableAdjustOrientation = JPEG_EnableAdjustOrientation = v;
}

void TIOParams::SetGetThumbnail(bool v) {
  GetThumbnail = JPEG_GetExifThumbnail = RAW_GetExifThumbnail = IEN_GetThumbnail = v;
}

void TIOParams::SetJPEG_GetExifThumbnail(bool v) { JPEG_GetExifThumbnail = GetThumbnail = v; }

void TIOParams::SetDpiX(int32_t v) {
  DpiX = v;
  EXIF_XResolution = v;
}

void TIOParams::SetDpiY(int32_t v) {
  DpiY = v;
  EXIF_YResolution = v;
}

namespace {
// NaN gives 0 and out-of-range values clamp to the int32 limits, so the cast never sees a double
// it cannot hold. Within range it truncates toward zero, so 299.9 becomes 299.
int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return static_cast<int32_t>(-2147483647 - 1);
  return static_cast<int32_t>(v);
}
}  // namespace

void TIOParams::SetEXIF_XResolution(double v) {
  EXIF_XResolution = v;
  DpiX = TruncToInt32(v);
}

void TIOParams::SetEXIF_YResolution(double v) {
  EXIF_YResolution = v;
  DpiY = TruncToInt32(v);
}

void TIOParams::SetTIFF_Orientation(int32_t v) { TIFF_Orientation = EXIF_Orientation = v; }

// Erases only the first APP1 segment whose data starts with the six EXIF identifier bytes; any
// later one stays.
void TIOParams::ResetEXIF() {
  ResetEXIFRecord();
  static const uint8_t kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
  const auto it =
      std::find_if(JPEG_MarkerList.begin(), JPEG_MarkerList.end(), [](const JpegMarkerSegment& m) {
        return m.type == 0xE1 && m.data.size() >= 6 &&
               std::equal(kExifId, kExifId + 6, m.data.begin());
      });
  if (it != JPEG_MarkerList.end()) JPEG_MarkerList.erase(it);
}

namespace {
// Puts a comma before each group of three digits counted from the right: 16777216 gives
// "16,777,216".
std::string WithThousands(unsigned long long n) {
  std::string digits = std::to_string(n);
  std::string out;
  const size_t len = digits.size();
  for (size_t i = 0; i < len; ++i) {
    if (i > 0 && (len - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}
}  // namespace

// bits is samples times bits per sample. Four 8-bit samples report 16777216 colours, and 3x16 and
// 3x32 get fixed wording. Every other case reports 2^(bits mod 32); for example, 1x8 gives "256
// Colors (8 bit)".
std::string TIOParams::ImageInfoStr() const {
  // The words come from the image pack's message table, in the pack's current language.
  std::string size;
  if (OriginalWidth > 0 && OriginalHeight > 0)
    size = std::to_string(OriginalWidth) + " x " + std::to_string(OriginalHeight) + " " + PackMessage("pixels");
  const long long bits = static_cast<long long>(SamplesPerPixel) * BitsPerSample;
  const std::string colorsWord = PackMessage("Colors");
  std::string colours;
  auto count = [&](unsigned long long n) {
    const bool short16M = n == 16777216ULL && CurrentPackLanguage() == PackLanguage::English;
    return (short16M ? PackMessage("16M") : WithThousands(n)) + " " + colorsWord;
  };
  if (SamplesPerPixel == 4 && BitsPerSample == 8) {
    colours = count(16777216ULL);
  } else if (SamplesPerPixel == 3 && BitsPerSample == 16) {
    colours = "48 " + PackMessage("bit") + " " + colorsWord;
  } else if (SamplesPerPixel == 3 && BitsPerSample == 32) {
    colours = "RGB HDR";
  } else {
    // The double modulo keeps the exponent in 0..31 even when the product is negative, so the
    // shift stays defined.
    const long long exponent = ((bits % 32) + 32) % 32;
    colours = count(1ULL << exponent);
  }
  colours += " (" + std::to_string(bits) + " " + PackMessage("bit") + ")";
  if (size.empty()) return colours;
  return size + ", " + colours;
}

}  // namespace vantrel
