// What phones write in unusual places: Make and Model in the EXIF directory only, GPS
// coordinates as text.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/params/io_params.h"
#include "core/params/exif_tiff.h"
#include "core/info/image_info.h"
#include "core/metadata/metadata_io.h"
#include "core/params/tiff_structure.h"

namespace vantrel {
namespace {

const InfoRow& Row(const std::vector<InfoRow>& rows, const std::string& label) {
  for (const InfoRow& r : rows)
    if (r.label == label) return r;
  static const InfoRow none{"?", "?"};
  ADD_FAILURE() << "no row " << label;
  return none;
}

// Directory 0 (optionally with Make), an EXIF directory with Make and Model, a GPS directory
// whose coordinates are the given texts.
std::vector<uint8_t> PhoneExif(bool makeInIfd0, const std::string& latitude, const std::string& longitude) {
  std::vector<tiff::OutIfd> ifds(3);
  if (makeInIfd0) ifds[0].AddAscii(271, "Maker Zero");
  ifds[0].entries.push_back({34665, tiff::kLong, 1, {}, 1});
  ifds[0].entries.push_back({34853, tiff::kLong, 1, {}, 2});
  ifds[1].AddAscii(271, "Phone Co");
  ifds[1].AddAscii(272, "Phone 8");
  ifds[2].AddAscii(1, "N");
  ifds[2].AddAscii(2, latitude);
  ifds[2].AddAscii(3, "E");
  ifds[2].AddAscii(4, longitude);
  return tiff::Serialize(std::move(ifds), true, 0, 0, nullptr);
}

TEST(ExifReadingMends, MakeAndModelFromTheExifDirectory) {
  TIOParams p;
  ReadExifTiff(PhoneExif(false, "1,0,0", "2,0,0"), p);
  EXPECT_EQ(p.EXIF_Make, "Phone Co");
  EXPECT_EQ(p.EXIF_Model, "Phone 8");
  // Directory 0's own value wins.
  ReadExifTiff(PhoneExif(true, "1,0,0", "2,0,0"), p);
  EXPECT_EQ(p.EXIF_Make, "Maker Zero");
  EXPECT_EQ(p.EXIF_Model, "Phone 8");
}

TEST(ExifReadingMends, GpsCoordinatesAsText) {
  struct Case {
    std::string text;
    double degrees, minutes, seconds;  // after normalisation
  };
  const Case cases[] = {
      // Six fields: three decimals with a comma separator (52.00000, 50.00000, 34.01180).
      {"52,00000,50,00000,34,01180", 52, 50, 34.0118},
      // Three decimals with points, and fractions.
      {"48.5,0,0", 48, 30, 0},
      {"10/1,30/1,1500/100", 10, 30, 15},
  };
  for (const Case& c : cases) {
    TIOParams p;
    ReadExifTiff(PhoneExif(false, c.text, "11,00000,10,00000,58,28360"), p);
    EXPECT_EQ(p.EXIF_GPSLatitudeRef, "N") << c.text;
    EXPECT_EQ(p.EXIF_GPSLatitudeDegrees, c.degrees) << c.text;
    EXPECT_EQ(p.EXIF_GPSLatitudeMinutes, c.minutes) << c.text;
    EXPECT_NEAR(p.EXIF_GPSLatitudeSeconds, c.seconds, 1e-6) << c.text;
    EXPECT_EQ(p.EXIF_GPSLongitudeDegrees, 11);
    EXPECT_EQ(p.EXIF_GPSLongitudeMinutes, 10);
    EXPECT_NEAR(p.EXIF_GPSLongitudeSeconds, 58.2836, 1e-6);
  }
  // Text that is not three numbers leaves the coordinate at 0 instead of character codes.
  TIOParams p;
  ReadExifTiff(PhoneExif(false, "north", "1,2"), p);
  EXPECT_EQ(p.EXIF_GPSLatitudeDegrees, 0);
  EXPECT_EQ(p.EXIF_GPSLatitudeMinutes, 0);
  EXPECT_EQ(p.EXIF_GPSLongitudeDegrees, 0);
}

// The goexif sample written by an HTC phone: Make and Model only in the EXIF directory and the
// coordinates as "52,00000,50,00000,34,01180". Read as decimals with a comma separator they
// are 52° 50' 34.0118" N, 11° 10' 58.2836" E (exiftool takes the first three comma-separated
// fields and shows 52° 0' 50").
TEST(ExifReadingMends, PhoneSample) {
  const std::string file =
      "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/geodegrees_as_string.jpg";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "golang-github-rwcarlsen-goexif-dev not installed";
  TIOParams p;
  ASSERT_TRUE(ReadFileMetadata(file, p));
  const auto rows = ExifInfoRows(file, p);
  EXPECT_EQ(Row(rows, "Make").value, "HTC");
  EXPECT_EQ(Row(rows, "Model").value, "HTC One_M8");
  EXPECT_EQ(Row(rows, "GPS Latitude").value, "52.00\xC2\xB0 50.00' 34.01'' N");
  EXPECT_EQ(Row(rows, "GPS Longitude").value, "11.00\xC2\xB0 10.00' 58.28'' E");
}

}  // namespace
}  // namespace vantrel
