/*
 * These tests make metadata round trips: a full EXIF, GPS and IPTC record and a hand-built
 * two-pixel TIFF go through the JPEG segment builders, TIFF embedding and the WebP and PNG paths,
 * then are read back with the project's own readers. Where exiftool is installed, its reading of
 * what was written is checked field by field, and files it edited are read back. Damaged sample
 * JPEGs must load without a crash. Parts that need exiftool or the sample package skip at that
 * point, after the checks before them have run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/params/exif_tiff.h"
#include "core/info/image_info.h"
#include "core/metadata/metadata_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// A 2 x 1 grey TIFF without metadata, either byte order.
std::vector<uint8_t> TinyTiff(bool bigEndian) {
  // Layout: an 8-byte header, the IFD at offset 8 with 10 entries (2 + 10 * 12 + 4 = 126 bytes),
  // then two pixel bytes at 134.
  std::vector<uint8_t> t;
  auto u16 = [&](uint16_t v) {
    if (bigEndian) { t.push_back(v >> 8); t.push_back(v & 0xFF); }
    else { t.push_back(v & 0xFF); t.push_back(v >> 8); }
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) { u16(v >> 16); u16(v & 0xFFFF); }
    else { u16(v & 0xFFFF); u16(v >> 16); }
  };
  // The count is always 1. A SHORT is left-justified in the four-byte value field and followed by
  // two zero bytes; a LONG fills it.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    u16(tag); u16(type); u32(1);
    if (type == 3) { u16(static_cast<uint16_t>(value)); u16(0); } else { u32(value); }
  };
  // Replaces t with the header. The lambdas hold t by reference, so everything after appends
  // behind it.
  t = bigEndian ? std::vector<uint8_t>{'M', 'M', 0, 42} : std::vector<uint8_t>{'I', 'I', 42, 0};
  u32(8);
  u16(10);
  // Width 2, height 1, 8 bits, no compression, photometric 1, strip at 134, orientation 1, one
  // sample, one row per strip, two strip bytes.
  entry(256, 3, 2);
  entry(257, 3, 1);
  entry(258, 3, 8);
  entry(259, 3, 1);
  entry(262, 3, 1);
  entry(273, 4, 8 + 2 + 120 + 4);
  entry(274, 3, 1);
  entry(277, 3, 1);
  entry(278, 3, 1);
  entry(279, 4, 2);
  // A zero next-IFD offset ends the chain before the pixels.
  u32(0);
  t.push_back(10);
  t.push_back(200);
  return t;
}

// Values chosen to exercise the writers: negative rationals for bias and brightness, -1 for unused
// SubjectArea entries and for an absent YCbCrPositioning, non-ASCII UTF-8 in XPTitle, and dataset
// 25 given twice so repeats are read back joined as "sea, sun".
void FillRecord(TIOParams& p) {
  p.EXIF_HasEXIFData = true;
  p.EXIF_Make = "Vantrel Test";
  p.EXIF_Model = "Model T";
  p.EXIF_Artist = "Ann Author";
  p.EXIF_Copyright = "(c) 2024";
  p.EXIF_ExposureTime = 0.004;
  p.EXIF_FNumber = 2.8;
  p.EXIF_ISOSpeedRatings = {400, 0};
  p.EXIF_ExifVersion = "0230";
  p.EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
  p.EXIF_ExposureBiasValue = -0.7;
  p.EXIF_BrightnessValue = -1.5;
  p.EXIF_SubjectArea = {10, 20, -1, -1};
  p.EXIF_YCbCrPositioning = -1;
  p.EXIF_FocalLength = 50;
  p.EXIF_ExifImageWidth = 2;
  p.EXIF_ExifImageHeight = 1;
  p.EXIF_LensModel = "Lens 50mm";
  p.EXIF_UserComment = "Hello world";
  p.EXIF_UserCommentCode = kUserCommentAscii;
  p.EXIF_XPTitle = "Titre \xC3\xA9t\xC3\xA9";
  p.EXIF_XPKeywords = "sea;sun";
  p.EXIF_InteropIndex = "R98";
  p.EXIF_GPSVersionID = "2.2.0.0";
  p.EXIF_GPSLatitudeRef = "S";
  p.EXIF_GPSLatitudeDegrees = 33;
  p.EXIF_GPSLatitudeMinutes = 51;
  p.EXIF_GPSLatitudeSeconds = 24;
  p.EXIF_GPSLongitudeRef = "W";
  p.EXIF_GPSLongitudeDegrees = 70;
  p.EXIF_GPSLongitudeMinutes = 30;
  p.EXIF_GPSLongitudeSeconds = 36;
  p.EXIF_GPSAltitudeRef = "0";
  p.EXIF_GPSAltitude = 120.5;
  p.SetEXIF_Orientation(1);
  p.IPTC_Info.AddStringItem(2, 25, "sea");
  p.IPTC_Info.AddStringItem(2, 25, "sun");
  p.IPTC_Info.AddStringItem(2, 120, "A caption");
}

TEST(MetadataIO, JpegSegmentsRoundTrip) {
  TIOParams p;
  FillRecord(p);
  const auto app1 = BuildExifApp1(p);
  const auto app13 = BuildIptcApp13(p);
  // Hand-built file: SOI, APP1 with EXIF, APP13 with IPTC, a comment, and EOI.
  std::vector<uint8_t> file = {0xFF, 0xD8};
  for (const auto* seg : {&app1, &app13}) {
    const uint8_t marker = seg == &app1 ? 0xE1 : 0xED;
    // Segment lengths count their own two bytes.
    const size_t n = seg->size() + 2;
    file.insert(file.end(), {0xFF, marker, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    file.insert(file.end(), seg->begin(), seg->end());
  }
  // A comment segment of length 5: two length bytes plus "hey".
  file.insert(file.end(), {0xFF, 0xFE, 0, 5, 'h', 'e', 'y', 0xFF, 0xD9});
  TIOParams back;
  ReadJpegMetadata(file, back);
  EXPECT_TRUE(back.EXIF_HasEXIFData);
  EXPECT_EQ(back.EXIF_Make, "Vantrel Test");
  EXPECT_EQ(back.EXIF_GPSLatitudeRef, "S");
  EXPECT_EQ(back.EXIF_XPTitle, p.EXIF_XPTitle);
  EXPECT_EQ(ReadIPTCField(back.IPTC_Info, 2, 25), "sea, sun");
  ASSERT_EQ(back.JPEG_MarkerList.size(), 1u);  // the comment; EXIF and IPTC are regenerated
  EXPECT_EQ(back.JPEG_MarkerList[0].type, 0xFE);
}

TEST(MetadataIO, TiffEmbeddingBothByteOrders) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> file = TinyTiff(big);
    TIOParams p;
    FillRecord(p);
    p.SetEXIF_Orientation(6);  // the file's own 274 (1) wins: it describes the pixels written
    EmbedMetadataInTiff(file, p);
    TIOParams back;
    ReadTiffMetadata(file, back);
    EXPECT_TRUE(back.EXIF_HasEXIFData) << big;
    EXPECT_EQ(back.EXIF_Orientation, 1);
    EXPECT_EQ(back.EXIF_Model, "Model T");
    EXPECT_EQ(back.EXIF_ExposureTime, 0.004);
    // -0.7 is checked only to double precision after the trip through the file.
    EXPECT_DOUBLE_EQ(back.EXIF_ExposureBiasValue, -0.7);
    EXPECT_EQ(back.EXIF_SubjectArea, (std::array<int32_t, 4>{10, 20, -1, -1}));
    EXPECT_EQ(back.EXIF_GPSLongitudeRef, "W");
    EXPECT_EQ(back.EXIF_InteropIndex, "R98");
    EXPECT_EQ(ReadIPTCField(back.IPTC_Info, 2, 25), "sea, sun");
    // The image data is still there.
    TIOParams info;
    test::TempDir dir;
    const std::string path = dir / "t.tif";
    test::WriteBytes(path, file);
    ASSERT_TRUE(ReadFileMetadata(path, info));
    EXPECT_EQ(info.Width, 2);
    EXPECT_EQ(info.Height, 1);
    EXPECT_EQ(info.BitsPerSample, 8);
    EXPECT_EQ(info.SamplesPerPixel, 1);
  }
  std::vector<uint8_t> notTiff = {1, 2, 3};
  TIOParams p;
  FillRecord(p);
  // Three bytes are no TIFF, so embedding throws instead of writing.
  EXPECT_THROW(EmbedMetadataInTiff(notTiff, p), Error);
}

// Containers other than JPEG and TIFF go through exiv2 and then through the same TIFF-form
// reader: a TIFF-structured RAW name, and a PNG with EXIF written by exiftool.
TEST(MetadataIO, OtherContainersThroughExiv2) {
  test::TempDir dir;
  std::vector<uint8_t> file = TinyTiff(false);
  TIOParams p;
  FillRecord(p);
  EmbedMetadataInTiff(file, p);
  // The .dng name sends the file down the exiv2 path, although it holds the same tiny TIFF.
  const std::string raw = dir / "shot.dng";
  test::WriteBytes(raw, file);
  TIOParams back;
  ASSERT_TRUE(ReadFileMetadata(raw, back));
  EXPECT_TRUE(back.EXIF_HasEXIFData);
  EXPECT_EQ(back.EXIF_Model, "Model T");
  EXPECT_EQ(back.EXIF_ExposureTime, 0.004);
  EXPECT_EQ(back.EXIF_GPSLatitudeRef, "S");
  EXPECT_EQ(back.EXIF_XPTitle, p.EXIF_XPTitle);
  EXPECT_EQ(back.Width, 2);
  // Merging adds the file's EXIF but keeps fields the file does not supply: DpiX stays 123.
  TIOParams merged;
  merged.DpiX = 123;
  EXPECT_TRUE(MergeFileMetadata(raw, merged));
  EXPECT_EQ(merged.EXIF_Make, "Vantrel Test");
  EXPECT_EQ(merged.DpiX, 123);

  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  TIEBitmap bitmap(2, 2, PixelFormat::BGR24);
  bitmap.Fill(TRGB{1, 2, 3});
  const std::string png = dir / "a.png";
  WriteImageFile(png, bitmap, TIOParams());
  const auto w = test::RunProcess("exiftool", {"-overwrite_original", "-Make=Png Maker", "-FNumber=4", png});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  TIOParams fromPng;
  ASSERT_TRUE(ReadFileMetadata(png, fromPng));
  EXPECT_EQ(fromPng.EXIF_Make, "Png Maker");
  EXPECT_EQ(fromPng.EXIF_FNumber, 4);
  EXPECT_EQ(fromPng.Width, 2);
  // A missing file returns false, not an exception.
  EXPECT_FALSE(ReadFileMetadata(dir / "missing.png", fromPng));
}

// WebP keeps EXIF, XMP and the ICC profile in chunks of their own, found by their lengths (the
// rest of the file is never read): what our writer puts there comes back, through the reader
// and through the metadata of a file, with a prefix "Exif\0\0" as some writers add, and from a
// file exiftool wrote.
TEST(MetadataIO, WebpChunksComeBack) {
  test::TempDir dir;
  TIEBitmap bitmap(40, 30, PixelFormat::BGR24);
  bitmap.Fill(TRGB{10, 20, 30});
  TIOParams p;
  FillRecord(p);
  p.XMP_Info = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  const std::string icc = "/usr/share/color/icc/ghostscript/srgb.icc";
  // Without the system profile, InputICCProfile stays empty and the comparison below still holds.
  if (std::filesystem::exists(icc)) p.InputICCProfile = test::ReadBytes(icc);
  const std::string path = dir / "a.webp";
  WriteImageFile(path, bitmap, p);

  TIEBitmap back;
  TIOParams read;
  ReadImageFile(path, back, read);
  EXPECT_EQ(read.EXIF_Model, "Model T");
  EXPECT_EQ(read.EXIF_ExposureTime, 0.004);
  EXPECT_EQ(read.XMP_Info, p.XMP_Info);
  EXPECT_EQ(read.InputICCProfile, p.InputICCProfile);
  TIOParams meta;
  ASSERT_TRUE(ReadFileMetadata(path, meta, true));
  EXPECT_EQ(meta.EXIF_LensModel, "Lens 50mm");
  EXPECT_EQ(meta.Width, 40);
  EXPECT_EQ(meta.Height, 30);

  // The same EXIF chunk with the JPEG segment's identifier in front.
  std::vector<uint8_t> file = test::ReadBytes(path);
  // Finds the EXIF chunk's FourCC. Its little-endian size follows at +4, and its payload starts at
  // +8.
  const uint8_t exif[] = {'E', 'X', 'I', 'F'};
  const auto at = static_cast<size_t>(
      std::search(file.begin(), file.end(), std::begin(exif), std::end(exif)) - file.begin());
  // at equals the size when the FourCC is absent.
  ASSERT_LT(at, file.size());
  auto le32 = [&](size_t i) {
    return uint32_t{file[i]} | uint32_t{file[i + 1]} << 8 | uint32_t{file[i + 2]} << 16 |
           uint32_t{file[i + 3]} << 24;
  };
  auto put32 = [&](size_t i, uint32_t v) {
    for (int k = 0; k < 4; ++k)
      file[i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  };
  // Inserts six bytes in front of the payload. Both the chunk size and the RIFF size at offset 4
  // grow by 6, and an even growth keeps any odd-size padding correct.
  file.insert(file.begin() + static_cast<long>(at + 8), {'E', 'x', 'i', 'f', 0, 0});
  put32(at + 4, le32(at + 4) + 6);
  put32(4, le32(4) + 6);
  test::WriteBytes(dir / "prefixed.webp", file);
  TIOParams prefixed;
  ASSERT_TRUE(ReadFileMetadata(dir / "prefixed.webp", prefixed, false));
  EXPECT_EQ(prefixed.EXIF_Make, "Vantrel Test");

  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  // Written without metadata, so Make and FNumber can only come from exiftool's edit.
  WriteImageFile(dir / "plain.webp", bitmap, TIOParams());
  const auto w = test::RunProcess(
      "exiftool", {"-overwrite_original", "-Make=WebP Maker", "-FNumber=5.6", dir / "plain.webp"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  TIOParams fromExiftool;
  ReadImageFile(dir / "plain.webp", back, fromExiftool);
  EXPECT_EQ(fromExiftool.EXIF_Make, "WebP Maker");
  EXPECT_EQ(fromExiftool.EXIF_FNumber, 5.6);
}

// Damaged EXIF samples from Debian's goexif package: they load without a crash.
TEST(MetadataIO, DamagedSamplesLoad) {
  const std::string root = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "golang-github-rwcarlsen-goexif-dev not installed";
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    // Every .jpg in the tree must load with metadata.
    if (!e.is_regular_file() || e.path().extension() != ".jpg") continue;
    TIOParams p;
    EXPECT_TRUE(ReadFileMetadata(e.path().string(), p)) << e.path();
    const auto bytes = ReadWholeFile(e.path().string());
    (void)EstimateJpegQuality(bytes);
    (void)ExifInfoRows(e.path().string(), p);
    // What was read can be written again and read back the same.
    TIOParams again;
    ReadExifTiff(WriteExifTiff(p), again);
    EXPECT_EQ(again.EXIF_Make, p.EXIF_Make) << e.path();
    ++files;
  }
  // More than 40 files, so an emptied sample tree cannot pass unnoticed.
  EXPECT_GT(files, 40);
}

// Splits each "Tag: value" line of exiftool's -S output at the first ": ". Lines without it are
// dropped, and a repeated tag keeps its last value.
std::map<std::string, std::string> ExifTool(const std::vector<std::string>& args) {
  const auto r = test::RunProcess("exiftool", args);
  std::map<std::string, std::string> tags;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(": ");
    if (colon != std::string::npos) tags[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return tags;
}

// What our writers put into JPEG and TIFF files, exiftool reads back field by field.
TEST(MetadataIO, ExiftoolReadsWhatWeWrite) {
  if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TempDir dir;
  TIEBitmap bitmap(2, 1, PixelFormat::BGR24);
  bitmap.Fill(TRGB{10, 20, 30});
  TIOParams p;
  FillRecord(p);
  std::vector<std::string> files;
  const std::string jpeg = dir / "w.jpg";
  WriteImageFile(jpeg, bitmap, p);
  files.push_back(jpeg);
  std::vector<uint8_t> tiff = TinyTiff(false);
  EmbedMetadataInTiff(tiff, p);
  const std::string tif = dir / "w.tif";
  test::WriteBytes(tif, tiff);
  files.push_back(tif);
  for (const std::string& file : files) {
    // -n asks for numeric values, which the signed GPS and orientation checks rely on.
    auto t = ExifTool({"-S", "-n", "-a", "-Make", "-Model", "-Artist", "-Copyright", "-ExposureTime",
                       "-FNumber", "-ISO", "-ExifVersion", "-DateTimeOriginal", "-ExposureCompensation",
                       "-BrightnessValue", "-SubjectArea", "-YCbCrPositioning", "-FocalLength",
                       "-LensModel", "-UserComment", "-XPTitle", "-XPKeywords", "-InteropIndex",
                       "-GPSVersionID", "-GPSLatitude", "-GPSLongitude", "-GPSAltitude",
                       "-Keywords", "-Caption-Abstract", "-Orientation", "-ResolutionUnit",
                       "-Warning", file});
    EXPECT_EQ(t["Make"], "Vantrel Test") << file;
    EXPECT_EQ(t["Model"], "Model T");
    EXPECT_EQ(t["Artist"], "Ann Author");
    EXPECT_EQ(t["Copyright"], "(c) 2024");
    EXPECT_EQ(t["ExposureTime"], "0.004");
    EXPECT_EQ(t["FNumber"], "2.8");
    EXPECT_EQ(t["ISO"], "400");
    EXPECT_EQ(t["ExifVersion"], "0230");
    EXPECT_EQ(t["DateTimeOriginal"], "2024:05:06 07:08:09");
    EXPECT_EQ(t["ExposureCompensation"], "-0.7");
    EXPECT_EQ(t["BrightnessValue"], "-1.5");
    // Only the two set entries; the -1 entries are not written.
    EXPECT_EQ(t["SubjectArea"], "10 20");
    // YCbCrPositioning -1 leaves the tag out of both files.
    EXPECT_EQ(t.count("YCbCrPositioning"), 0u);
    EXPECT_EQ(t["FocalLength"], "50");
    EXPECT_EQ(t["LensModel"], "Lens 50mm");
    EXPECT_EQ(t["UserComment"], "Hello world");
    EXPECT_EQ(t["XPTitle"], "Titre \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(t["XPKeywords"], "sea;sun");
    EXPECT_EQ(t["InteropIndex"], "R98");
    EXPECT_EQ(t["GPSVersionID"], "2 2 0 0");
    // South gives a negative value: 33 + 51/60 + 24/3600 = 33.856667.
    EXPECT_EQ(t["GPSLatitude"], "-33.8566666666667");
    // 70 + 30/60 + 36/3600 = 70.51, negative for west.
    EXPECT_EQ(t["GPSLongitude"], "-70.51");
    EXPECT_EQ(t["GPSAltitude"], "120.5");
    EXPECT_EQ(t["Keywords"], "sea, sun");
    EXPECT_EQ(t["Caption-Abstract"], "A caption");
    EXPECT_EQ(t["Orientation"], "1");
    EXPECT_EQ(t["ResolutionUnit"], "2");
    EXPECT_EQ(t.count("Warning"), 0u) << t["Warning"];
  }
  // The exposure time is the rational 1/250 in the file.
  auto raw = ExifTool({"-S", "-ExposureTime", jpeg});
  EXPECT_EQ(raw["ExposureTime"], "1/250");
}

}  // namespace
}  // namespace vantrel
