// When a photo was taken: the EXIF date parser, and the lean reader over JPEG, TIFF and PNG
// files written here and by exiftool.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/shell/date_taken.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Gives the expected result in milliseconds since the epoch for a local wall-clock time, the unit
// ParseExifDateTime and ReadDateTaken are compared in. tm_isdst = -1 lets mktime choose daylight
// saving for that date, so a summer date such as 2021-07-04 10:20:30 matches wherever the test
// runs.
int64_t Local(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

TEST(DateTaken, ParsesTheExifFormOnly) {
  EXPECT_EQ(ParseExifDateTime("2021:07:04 10:20:30"), Local(2021, 7, 4, 10, 20, 30));
  // The 20-byte string keeps the trailing NUL of a 19-character EXIF ASCII value; it must give the
  // same time as the bare form.
  EXPECT_EQ(ParseExifDateTime(std::string("2021:07:04 10:20:30\0", 20)), Local(2021, 7, 4, 10, 20, 30));
  // A single trailing space is accepted as well.
  EXPECT_EQ(ParseExifDateTime("1999:12:31 23:59:59 "), Local(1999, 12, 31, 23, 59, 59));
  // Rejected: empty and all-zero or blank placeholder values, wrong separators, month 13, day 0,
  // hour 24, missing seconds, a 'T' separator and trailing junk.
  for (const char* bad : {"", "0000:00:00 00:00:00", "    :  :     :  :  ", "2021-07-04 10:20:30",
                          "2021:13:04 10:20:30", "2021:07:00 10:20:30", "2021:07:04 24:00:00",
                          "2021:07:04 10:20", "2021:07:04T10:20:30", "2021:07:04 10:20:30x"})
    EXPECT_FALSE(ParseExifDateTime(bad)) << '"' << bad << '"';
}

// Writes an 8x6 BGR image to name inside dir with EXIF switched on and the two date fields set as
// given, and returns its path; the callers vary only the extension and the dates.
std::string WriteWithDates(const test::TempDir& dir, const std::string& name, const std::string& original,
                           const std::string& dateTime) {
  const std::string path = dir / name;
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_DateTimeOriginal = original;
  p.EXIF_DateTime = dateTime;
  WriteImageFile(path, TIEBitmap(8, 6, PixelFormat::BGR24), p);
  return path;
}

// DateTimeOriginal wins when both fields hold a date, DateTime is used when it is the only one,
// and with neither there is no date. Each case is run for JPEG and TIFF.
TEST(DateTaken, OriginalFirstThenDateTimeThenNothing) {
  test::TempDir dir;
  for (const char* ext : {".jpg", ".tif"}) {
    const std::string both = WriteWithDates(dir, std::string("both") + ext, "2020:01:02 03:04:05", "2022:02:02 02:02:02");
    const std::string onlyDateTime = WriteWithDates(dir, std::string("dt") + ext, "", "2022:02:02 02:02:02");
    const std::string none = WriteWithDates(dir, std::string("none") + ext, "", "");
    EXPECT_EQ(ReadDateTaken(both), Local(2020, 1, 2, 3, 4, 5)) << ext;
    EXPECT_EQ(ReadDateTaken(onlyDateTime), Local(2022, 2, 2, 2, 2, 2)) << ext;
    EXPECT_FALSE(ReadDateTaken(none)) << ext;
    // The same over bytes in memory.
    EXPECT_EQ(ReadDateTakenFromBytes(test::ReadBytes(both)), Local(2020, 1, 2, 3, 4, 5)) << ext;
  }
  // A missing file and a directory both give no date rather than an exception.
  EXPECT_FALSE(ReadDateTaken(dir / "absent.jpg"));
  EXPECT_FALSE(ReadDateTaken(dir.Path()));
}

// The image is written with no EXIF, and exiftool then adds DateTimeOriginal in place, so the
// reader meets another writer's layout, PNG included.
TEST(DateTaken, DatesWrittenByExiftool) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  for (const char* ext : {".jpg", ".tif", ".png"}) {
    const std::string path = dir / (std::string("photo") + ext);
    WriteImageFile(path, TIEBitmap(8, 6, PixelFormat::BGR24), TIOParams());
    const auto r = test::RunProcess("exiftool", {"-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2019:05:06 07:08:09", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadDateTaken(path), Local(2019, 5, 6, 7, 8, 9)) << ext;
  }
}

TEST(DateTaken, DamagedFilesHaveNoDate) {
  test::TempDir dir;
  const std::vector<uint8_t> jpeg = test::ReadBytes(WriteWithDates(dir, "a.jpg", "2020:01:02 03:04:05", ""));
  // The undamaged file must carry a date, or the loops below would show nothing.
  ASSERT_TRUE(ReadDateTakenFromBytes(jpeg));
  // Every cut of the file's head, and every single-byte change in it: no crash, a date or none.
  for (size_t cut = 0; cut < std::min<size_t>(jpeg.size(), 400); ++cut)
    (void)ReadDateTakenFromBytes(std::span<const uint8_t>(jpeg.data(), cut));
  // XOR with 0xA5 changes each byte for certain. Both loops cover the first 400 bytes, or the
  // whole file if it is shorter, and ignore the result: only a crash would fail.
  for (size_t i = 0; i < std::min<size_t>(jpeg.size(), 400); ++i) {
    std::vector<uint8_t> broken = jpeg;
    broken[i] ^= 0xA5;
    (void)ReadDateTakenFromBytes(broken);
  }
}

}  // namespace
}  // namespace vantrel
