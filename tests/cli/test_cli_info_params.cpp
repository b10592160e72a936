/*
 * Runs the CLI's `params dump` and `info` commands as processes and searches their output for
 * expected fragments. A stored TIOParams set is dumped as JSON-style lines, and a file that is not
 * such a set fails with the loader's message. The info tests write small images, let exiftool add
 * EXIF, GPS, IPTC and XP tags, and look for the formatted rows in the `--json` output. The RAW
 * test also reads the DNG with ReadImageFile to check the parameter set directly. Tests that need
 * exiftool skip when it is not installed.
 */
#include <gtest/gtest.h>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Plain substring test; the checks below match fragments of the output, not whole lines or a
// parsed document.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CliParams, DumpsAStoredSet) {
  test::TempDir dir;
  TIOParams p;
  p.JPEG_Quality = 91;
  p.PNG_Background = TRGB{1, 2, 3};
  p.IPTC_Info.AddStringItem(2, 25, "sea");
  p.EXIF_Make = "Maker";
  p.Dict.Insert("a", DictValue::Int(1));
  const std::string file = dir / "formatparams.dt";
  p.SaveToFile(file);
  const auto r = test::RunCli({"params", "dump", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "\"JPEG_Quality\": 91,"));
  EXPECT_TRUE(Contains(r.out, "\"PNG_Background\": [1, 2, 3],"));
  EXPECT_TRUE(Contains(r.out, "{\"record\": 2, \"dataset\": 25, \"text\": \"sea\"}"));
  // The Dict is dumped as one JSON string, so its own quotes come out escaped.
  EXPECT_TRUE(Contains(r.out, "\"Dict\": \"{\\\"a\\\":1}\","));
  // Fields left at their defaults are dumped too, such as the uncompressed TIFF setting and the
  // false EXIF flag.
  EXPECT_TRUE(Contains(r.out, "\"TIFF_Compression\": \"ioTIFF_UNCOMPRESSED\","));
  EXPECT_TRUE(Contains(r.out, "\"EXIF_HasEXIFData\": false,"));

  const std::string jpeg = dir / "photo.jpg";
  // Four bytes under a .jpg name are not a stored set, so the load fails with exit code 1 and the
  // loader's message.
  test::WriteBytes(jpeg, {0xFF, 0xD8, 0xFF, 0xD9});
  const auto bad = test::RunCli({"params", "dump", jpeg});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(Contains(bad.err, "Invalid TIOParams stream. Do not use TIOParams.LoadFromStream or "
                                "LoadFromFile to load parameters from image files"));
  // An unknown params subcommand gives exit code 2, distinct from the 1 of a failed load.
  EXPECT_EQ(test::RunCli({"params", "show", file}).exitCode, 2);
}

// Metadata written by exiftool shows in the information data.
TEST(CliInfo, ShowsWhatExiftoolWrote) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  TIEBitmap bitmap(3, 2, PixelFormat::BGR24);
  bitmap.Fill(TRGB{10, 20, 30});
  bitmap.SetPixel(0, 0, TRGB{200, 100, 0});
  TIOParams options;
  options.JPEG_Quality = 90;
  const std::string jpeg = dir / "shot.JPG";
  WriteImageFile(jpeg, bitmap, options);
  // The '#' in -ExposureProgram#=2 makes exiftool write the number as given, and the info output
  // shows it as the plain number 2.
  const auto w = test::RunProcess(
      "exiftool", {"-overwrite_original", "-Make=Exif Maker", "-Model=Camera 7", "-ExposureTime=1/250",
                   "-FNumber=2.8", "-ISO=400", "-ExposureProgram#=2", "-DateTimeOriginal=2024:05:06 07:08:09",
                   "-LensModel=Zoom 24-70", "-GPSLatitude=33.8566667", "-GPSLatitudeRef=S",
                   "-GPSLongitude=70.51", "-GPSLongitudeRef=W", "-GPSAltitude=120.5",
                   "-XPTitle=Titre \xC3\xA9t\xC3\xA9", "-XPAuthor=Ann", "-UserComment=Hello there",
                   "-Keywords=sea", "-Keywords=sun", "-ObjectName=Beach", "-Caption-Abstract=At the sea",
                   "-City=Valpara\xC3\xADso", jpeg});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const auto r = test::RunCli({"info", "--json", jpeg});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // GPS values come out as degrees, minutes and seconds: 33.8566667 leaves 0.8566667 * 60 = 51.4
  // minutes, so 51' and 0.4 * 60 = 24''; 70.51 leaves 30.6 minutes, so 30' 36''.
  for (const char* part : {
           "\"File Name:\": \"shot.JPG\"", "\"Original Size:\": \"3 x 2 pixels\"",
           "\"Color Depth:\": \"24 bit color\"", "\"Estimated Quality:\": \"90%\"",
           "\"exif_enabled\": true", "\"Make\": \"Exif Maker\"", "\"Model\": \"Camera 7\"",
           "\"Exposure Time\": \"1/250 sec\"", "\"F-Number\": \"2.8\"", "\"Exposure Program\": \"2\"",
           "\"Date/Time Original\": \"2024:05:06 07:08:09\"", "\"Lens Model\": \"Zoom 24-70\"",
           "\"GPS Latitude\": \"33.00\xC2\xB0 51.00' 24.00'' S\"",
           "\"GPS Longitude\": \"70.00\xC2\xB0 30.00' 36.00'' W\"", "\"GPS Altitude\": \"120.5\"",
           "\"XP Title\": \"Titre \xC3\xA9t\xC3\xA9\"", "\"XP Author\": \"Ann\"",
           "\"User Comment\": \"Hello there\"", "\"Title\": \"Beach\"", "\"Keywords\": \"sea, sun\"",
           "\"Caption\": \"At the sea\"", "[\"(2, 25)\", \"sea\"]", "[\"(2, 25)\", \"sun\"]",
           // Beyond the window's 61 rows: the ISO speed; tags the file lacks are empty strings.
           "\"ISO Speed Ratings\": \"400\"", "\"Flash\": \"\"", "\"Brightness Value\": \"\"",
           "\"Subject Area\": \"\"", "\"Exif Image Width\": \"\""}) {
    // On failure the missing fragment is printed with the first 3000 characters of the output.
    EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out.substr(0, 3000);
  }
  // Text form: the same rows, aligned.
  const auto text = test::RunCli({"info", jpeg});
  EXPECT_EQ(text.exitCode, 0);
  // Only one label is checked, with its two leading spaces, as a sign of the indented text layout.
  EXPECT_TRUE(Contains(text.out, "  Exposure Time ")) << text.out;
}

TEST(CliInfo, TiffWithExiftoolMetadata) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  TIEBitmap bitmap(4, 4, PixelFormat::BGR24);
  bitmap.Fill(TRGB{10, 20, 30});
  const std::string tif = dir / "scan.tif";
  WriteImageFile(tif, bitmap, TIOParams());
  const auto w = test::RunProcess(
      "exiftool", {"-overwrite_original", "-Make=Scanner Co", "-ExposureTime=0.5", "-XResolution=100",
                   "-YResolution=100", "-ResolutionUnit=cm", "-GPSLatitude=10.5", "-GPSLatitudeRef=N",
                   "-GPSLongitude=20.25", "-GPSLongitudeRef=W", "-Keywords=alpha", "-Keywords=beta",
                   "-XPComment=Note", tif});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const auto r = test::RunCli({"info", "--json", tif});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The resolution was written as 100 per centimetre and is shown as 100 * 2.54 = 254 DPI; 0.5 s
  // is shown as the fraction 1/2 sec, and 20.25 degrees as 20 degrees 15 minutes.
  for (const char* part : {"\"Make\": \"Scanner Co\"", "\"Exposure Time\": \"1/2 sec\"",
                           "\"X Resolution\": \"254\"", "\"Resolution:\": \"254 x 254 DPI\"",
                           "\"GPS Longitude\": \"20.00\xC2\xB0 15.00' 0.00'' W\"",
                           "\"XP Comment\": \"Note\"", "\"Keywords\": \"alpha, beta\"",
                           "\"Current Size:\": \"4 x 4 pixels\"", "\"Number of Unique Colors:\": \"1\""}) {
    EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out.substr(0, 4000);
  }
}

// A camera RAW file shows its own EXIF data (the loader reads it while developing), and what
// only LibRaw knows fills the gaps.
TEST(CliInfo, RawShowsItsExif) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  const std::string dng = dir / "shot.dng";
  test::WriteSyntheticDng(dng, 64, 48, true);
  const auto w = test::RunProcess(
      "exiftool", {"-overwrite_original", "-Make=Vantrel Optics", "-Model=VX-1", "-ExposureTime=1/250", "-FNumber=5.6",
                   "-ISO=400", "-DateTimeOriginal=2025:03:04 05:06:07", "-FocalLength=35", "-LensModel=Prime 35",
                   "-Keywords=mountain", dng});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const auto r = test::RunCli({"info", "--json", dng});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The EXIF rows come from the DNG's own tags written by exiftool; the original size is the 64 x
  // 48 the synthetic DNG was made with.
  for (const char* part : {"\"exif_enabled\": true", "\"Make\": \"Vantrel Optics\"", "\"Model\": \"VX-1\"",
                           "\"Exposure Time\": \"1/250 sec\"", "\"F-Number\": \"5.6\"", "\"Focal Length\": \"35\"",
                           "\"Date/Time Original\": \"2025:03:04 05:06:07\"", "\"Lens Model\": \"Prime 35\"",
                           "\"Original Size:\": \"64 x 48 pixels\""}) {
    EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out.substr(0, 4000);
  }
  // The window shows IPTC for JPEG and TIFF names only; the set has it.
  // The developed pixels are in LibRaw's output space, so no profile of the file comes along.
  TIEBitmap developed;
  TIOParams p;
  // Filled with 200 bytes beforehand so that the empty check below shows the reader cleared the
  // field, not that it was never set.
  p.InputICCProfile.assign(200, 1);
  ReadImageFile(dng, developed, p);
  EXPECT_EQ(p.EXIF_ISOSpeedRatings[0], 400);
  EXPECT_EQ(p.EXIF_Make, "Vantrel Optics");
  // The keyword written with -Keywords lands in IPTC record 2, dataset 25, the same pair the dump
  // test uses for its keyword.
  EXPECT_EQ(ReadIPTCField(p.IPTC_Info, 2, 25), "mountain");
  EXPECT_TRUE(p.InputICCProfile.empty());
}

// A PNG written by the library: one fill colour, no quality estimate, EXIF disabled, and the EXIF
// rows present with empty values.
TEST(CliInfo, PngHasNoIptcAndMissingFileFails) {
  test::TempDir dir;
  TIEBitmap bitmap(2, 2, PixelFormat::BGR24);
  bitmap.Fill(TRGB{1, 2, 3});
  const std::string png = dir / "a.png";
  WriteImageFile(png, bitmap, TIOParams());
  const auto r = test::RunCli({"info", "--json", png});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "\"Number of Unique Colors:\": \"1\""));
  EXPECT_FALSE(Contains(r.out, "Estimated Quality"));
  EXPECT_TRUE(Contains(r.out, "\"exif_enabled\": false"));
  EXPECT_TRUE(Contains(r.out, "\"Make\": \"\""));
  // Both IPTC forms are present but empty: an empty object and an empty list.
  EXPECT_TRUE(Contains(r.out, "\"iptc\": {}"));
  EXPECT_TRUE(Contains(r.out, "\"iptc_raw\": []"));
  // Only a non-zero exit is required for a missing file, not a particular code.
  EXPECT_NE(test::RunCli({"info", dir / "none.jpg"}).exitCode, 0);
}

}  // namespace
}  // namespace vantrel
