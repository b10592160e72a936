#include <gtest/gtest.h>

#include "core/params/io_params.h"
#include "core/info/image_info.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

TEST(ImageInfo, FileSizeText) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 KB"},          {500, "0.49 KB"},          {1024, "1 KB"},
      {1536, "1.5 KB"},     {1048576, "1024 KB"},      {1048577, "1 MB"},
      {1572864, "1.5 MB"},  {5000000, "4.77 MB"},      {1073741825, "1 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}

TEST(ImageInfo, ColourDepthText) {
  EXPECT_EQ(ColourDepthText(0), "");
  EXPECT_EQ(ColourDepthText(1), "Monochrome");
  EXPECT_EQ(ColourDepthText(4), "16 colors");
  EXPECT_EQ(ColourDepthText(8), "256 colors");
  EXPECT_EQ(ColourDepthText(12), "4,096 colors");
  EXPECT_EQ(ColourDepthText(15), "65,536 colors");
  EXPECT_EQ(ColourDepthText(16), "65,536 colors");
  EXPECT_EQ(ColourDepthText(24), "24 bit color");
  EXPECT_EQ(ColourDepthText(48), "48 bit color");
}

TEST(ImageInfo, ExposureTimeAndNumbers) {
  EXPECT_EQ(ExposureTimeFraction(0.004), "1/250");
  EXPECT_EQ(ExposureTimeFraction(0.5), "1/2");
  EXPECT_EQ(ExposureTimeFraction(2), "2/1");
  EXPECT_EQ(ExposureTimeFraction(1.0 / 3), "333333/1000000");
  EXPECT_EQ(ExposureTimeFraction(1.0 / 125), "1/125");
  EXPECT_EQ(InfoDouble(2.8), "2.8");
  EXPECT_EQ(InfoDouble(-1000), "-1000");
  EXPECT_EQ(GpsCoordinateText(48, 51, 29.6, "N"), "48.00\xC2\xB0 51.00' 29.60'' N");
}

TEST(ImageInfo, DistinctColours) {
  TIEBitmap bw(10, 3, PixelFormat::BW1);
  bw.Fill(TRGB{0, 0, 0});
  EXPECT_EQ(CountDistinctColours(bw), 1);
  bw.SetPixel(9, 2, TRGB{255, 255, 255});
  EXPECT_EQ(CountDistinctColours(bw), 2);
  EXPECT_EQ(CountDistinctColours(bw, 0, 0, 5, 2), 1);

  TIEBitmap rgb(4, 2, PixelFormat::BGR24);
  rgb.Fill(TRGB{1, 2, 3});
  rgb.SetPixel(0, 0, TRGB{3, 2, 1});
  rgb.SetPixel(3, 1, TRGB{255, 255, 255});
  rgb.SetPixel(2, 1, TRGB{255, 255, 255});
  EXPECT_EQ(CountDistinctColours(rgb), 3);
  EXPECT_EQ(CountDistinctColours(rgb, 1, 0, 2, 1), 1);
  // In grey both dark pixels become 2: two distinct values remain.
  EXPECT_EQ(CountDistinctColours(rgb.ConvertedTo(PixelFormat::Gray8)), 2);
}

// A DQT segment with tables given in zigzag order.
std::vector<uint8_t> Dqt(const std::vector<std::pair<int, std::vector<int>>>& tables, bool wide = false) {
  std::vector<uint8_t> body;
  for (const auto& [id, entries] : tables) {
    body.push_back(static_cast<uint8_t>((wide ? 0x10 : 0) | id));
    for (int v : entries) {
      if (wide) body.push_back(static_cast<uint8_t>(v >> 8));
      body.push_back(static_cast<uint8_t>(v));
    }
  }
  std::vector<uint8_t> s = {0xFF, 0xDB, static_cast<uint8_t>((body.size() + 2) >> 8),
                            static_cast<uint8_t>(body.size() + 2)};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

// The Annex K luminance table, zigzag order.
std::vector<int> Luminance(double scale) {
  const int zz[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                      26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                      56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                      95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
  std::vector<int> v;
  for (int x : zz) v.push_back(static_cast<int>(x * scale));
  return v;
}

TEST(ImageInfo, JpegQualityEstimate) {
  std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0xFF, 0xFF};  // APP0 of 2 bytes
  auto t = Dqt({{0, Luminance(1)}, {1, std::vector<int>(64, 1)}});
  file.insert(file.end(), t.begin(), t.end());
  file.insert(file.end(), {0xFF, 0xD9});
  // Table 0 is the standard one (m = 100 -> 50), table 1 all ones (100): (50 + 100) / 2.
  EXPECT_EQ(EstimateJpegQuality(file), 75);
  // Doubled entries: m = 200 -> 5000 / 200 = 25, in 16-bit precision.
  std::vector<uint8_t> file2 = {0xFF, 0xD8};
  t = Dqt({{0, Luminance(2)}}, true);
  file2.insert(file2.end(), t.begin(), t.end());
  EXPECT_EQ(EstimateJpegQuality(file2), 25);
  // Tables 2 and 3 only, or no table at all: no estimate.
  std::vector<uint8_t> file3 = {0xFF, 0xD8};
  t = Dqt({{2, Luminance(1)}});
  file3.insert(file3.end(), t.begin(), t.end());
  EXPECT_EQ(EstimateJpegQuality(file3), std::nullopt);
  EXPECT_EQ(EstimateJpegQuality({}), std::nullopt);
  // A table cut short is not counted.
  file3.resize(file3.size() - 10);
  EXPECT_EQ(EstimateJpegQuality(file3), std::nullopt);
}

// A frame header naming tables 0 (luminance) and 1 (both chroma components), and a scan header.
std::vector<uint8_t> FrameAndScan() {
  return {0xFF, 0xC0, 0,    17,   8, 0,  16, 0, 16,   3, 1,    0x22, 0,    2, 0x11, 1, 3,
          0x11, 1,    0xFF, 0xDA, 0, 12, 3,  1, 0x00, 2, 0x11, 3,    0x11, 0, 63,   0};
}

// The estimate reads the file's head, not what follows it: a file of a few gigabytes (held
// only virtually here, zeros after the bytes given) is read a window or two deep, whether the
// gigabytes follow the end of the image or are the scan's own data. A table the frame names
// but that only comes between the scans is read on to; a table redefined after the first scan
// once the frame has all of its own cannot change how the photo was decoded, and is not read.
TEST(ImageInfo, JpegQualityReadsOnlyTheHead) {
  const auto tables = Dqt({{0, Luminance(1)}, {1, std::vector<int>(64, 1)}});
  const auto luminanceOnly = Dqt({{0, Luminance(1)}});
  const auto chromaOnly = Dqt({{1, std::vector<int>(64, 1)}});
  const std::vector<uint8_t> soi = {0xFF, 0xD8}, eoi = {0xFF, 0xD9};
  // 100 KB of entropy-coded data (0xFF stuffed as 0xFF 0x00, a restart marker now and then).
  std::vector<uint8_t> entropy;
  for (int i = 0; entropy.size() < 100000; ++i) {
    entropy.push_back(static_cast<uint8_t>(i * 37));
    if (entropy.back() == 0xFF) entropy.push_back(0);
    if (i % 5000 == 4999)
      entropy.insert(entropy.end(), {0xFF, static_cast<uint8_t>(0xD0 + i / 5000 % 8)});
  }
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const uint64_t kGigabytes = uint64_t{3} << 30;
  struct Case {
    const char* name;
    std::vector<uint8_t> head;
    int quality;
    uint64_t mostBytesRead;
  };
  const Case cases[] = {
      {"gigabytes after the end of the image", join({soi, tables, FrameAndScan(), entropy, eoi}),
       75, 256 << 10},
      {"gigabytes of scan data, no end of image", join({soi, tables, FrameAndScan(), entropy}), 75,
       256 << 10},
      {"the chroma table between the scans",
       join({soi, luminanceOnly, FrameAndScan(), entropy, chromaOnly, FrameAndScan()}), 75,
       384 << 10},
      // (Scanning on would average in the all-ones table 0 as well: 83.)
      {"a table redefined after the first scan",
       join({soi, tables, FrameAndScan(), entropy, Dqt({{0, std::vector<int>(64, 1)}}), eoi}), 75,
       256 << 10},
  };
  for (const Case& c : cases) {
    uint64_t read = 0;
    const ReadBytesAt readAt = [&](uint64_t offset, uint8_t* out, size_t n) -> size_t {
      if (read > c.mostBytesRead) return 0;  // a scan reading on past its budget fails fast
      const size_t take =
          static_cast<size_t>(std::min<uint64_t>(n, kGigabytes - std::min(offset, kGigabytes)));
      for (size_t k = 0; k < take; ++k)
        out[k] = offset + k < c.head.size() ? c.head[offset + k] : 0;
      read += take;
      return take;
    };
    EXPECT_EQ(EstimateJpegQuality(readAt, kGigabytes), c.quality) << c.name;
    EXPECT_LE(read, c.mostBytesRead) << c.name;
    // The same bytes in memory give the same estimate.
    EXPECT_EQ(EstimateJpegQuality(c.head), c.quality) << c.name;
  }
}

TEST(ImageInfo, ExifRows) {
  TIOParams p;
  auto rows = ExifInfoRows("/x/a.png", p);
  ASSERT_EQ(rows.size(), 62u);
  for (const auto& r : rows) EXPECT_EQ(r.value, "") << r.label;
  EXPECT_EQ(rows[9].label, "Exposure Time");
  EXPECT_EQ(rows[60].label, "GPS Longitude");
  EXPECT_TRUE(ExifInfoRows("/x/a.mp4", p).empty());
  p.EXIF_HasEXIFData = true;
  p.EXIF_ExposureTime = 0.004;
  p.EXIF_SubjectArea = {10, 20, -1, -1};
  p.EXIF_XPTitle = std::string("Ti\0tle", 6);
  p.EXIF_GPSLatitudeDegrees = 33;
  p.EXIF_GPSLatitudeMinutes = 51;
  p.EXIF_GPSLatitudeSeconds = 24.48;
  p.EXIF_GPSLatitudeRef = "S";
  rows = ExifInfoRows("/x/a.NEF", p);
  EXPECT_EQ(rows[9].value, "1/250 sec");
  EXPECT_EQ(rows[48].value, "10, 20");
  EXPECT_EQ(rows[51].value, "Ti");
  EXPECT_EQ(rows[59].value, "33.00\xC2\xB0 51.00' 24.48'' S");
  EXPECT_EQ(rows[61].label, "ISO Speed Ratings");
  // Fields the file did not have (their unset values) show empty, not as -1, -1000 or 0/1 sec.
  for (int k : {3, 4, 10, 11, 15, 16, 18, 19, 20, 21, 24, 30, 31, 36, 39, 47, 49, 50, 58, 60, 61})
    EXPECT_EQ(rows[static_cast<size_t>(k)].value, "") << rows[static_cast<size_t>(k)].label;
  // Present values show as they are, including the ones that equal another field's placeholder.
  p.EXIF_FNumber = 2.8;
  p.EXIF_ExposureBiasValue = -1;
  p.EXIF_Flash = 0;
  p.EXIF_Orientation = 1;
  p.EXIF_ISOSpeedRatings = {400, 0};
  p.EXIF_GPSAltitudeRef = "0";
  p.EXIF_SubjectArea = {5, 6, 7, 8};
  rows = ExifInfoRows("/x/a.jpg", p);
  EXPECT_EQ(rows[10].value, "2.8");
  EXPECT_EQ(rows[19].value, "-1");
  EXPECT_EQ(rows[24].value, "0");
  EXPECT_EQ(rows[3].value, "1");
  EXPECT_EQ(rows[61].value, "400");
  EXPECT_EQ(rows[58].value, "0");  // sea level, with its reference
  EXPECT_EQ(rows[48].value, "5, 6, 7, 8");
  p.EXIF_ISOSpeedRatings = {100, 200};
  EXPECT_EQ(ExifInfoRows("/x/a.jpg", p)[61].value, "100, 200");
}

TEST(ImageInfo, IptcRows) {
  TIOParams p;
  p.IPTC_Info.AddStringItem(2, 25, "sea");
  p.IPTC_Info.AddStringItem(2, 120, "a\rb");
  p.IPTC_Info.AddStringItem(2, 25, "sun");
  p.IPTC_Info.AddStringItem(2, 25, "sky");
  EXPECT_TRUE(IptcInfoRows("/x/a.png", p, true).empty());
  const auto ps = IptcInfoRows("/x/a.JPG", p, true);
  ASSERT_EQ(ps.size(), 31u);
  EXPECT_EQ(ps[1].value, "a b");
  EXPECT_EQ(ps[2].label, "Keywords");
  EXPECT_EQ(ps[2].value, "sea, sun, sky");
  const auto raw = IptcInfoRows("/x/a.tif", p, false);
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(raw[1].label, "(2, 120)");
  EXPECT_EQ(raw[1].value, "a b");
}

TEST(ImageInfo, GeneralRows) {
  test::TempDir dir;
  TIOParams p;
  p.DpiX = 72;
  p.DpiY = 96;
  p.OriginalWidth = 640;
  p.OriginalHeight = 480;
  p.Width = 320;
  p.Height = 240;
  const std::string png = dir / "a.png";
  test::WriteBytes(png, std::vector<uint8_t>(500, 0));
  auto rows = GeneralInfoRows(png, p, 12);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0].value, "a.png");
  EXPECT_EQ(rows[1].value, dir.Path());
  EXPECT_EQ(rows[2].value, png);
  EXPECT_EQ(rows[3].value, "0.49 KB");
  EXPECT_EQ(rows[6].value, "72 x 96 DPI");
  EXPECT_EQ(rows[7].value, "640 x 480 pixels");
  EXPECT_EQ(rows[8].value, "320 x 240 pixels");
  EXPECT_EQ(rows[9].value, "24 bit color");
  EXPECT_EQ(rows[10].value, "12");
  const std::string jpg = dir / "b.JPG";
  test::WriteBytes(jpg, {0xFF, 0xD8, 0xFF, 0xD9});
  rows = GeneralInfoRows(jpg, p, -1);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[10].value, "");
  EXPECT_EQ(rows[11].label, "Estimated Quality:");
  EXPECT_EQ(rows[11].value, "");
  EXPECT_THROW(GeneralInfoRows(dir / "missing.jpg", p, -1), FileError);
  EXPECT_THROW(GeneralInfoRows("", p, -1), FileError);
}

}  // namespace
}  // namespace vantrel
