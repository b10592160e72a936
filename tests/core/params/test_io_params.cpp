/*
 * Tests TIOParams as a plain record: its starting defaults, Assign copying and SetDefaultParams
 * clearing the metadata containers, and the setters that keep linked fields in step. It also
 * covers ResetEXIF's effect on the JPEG marker list and the summary text ImageInfoStr builds from
 * size, samples and bits. The last test switches the global pack language and sets English again
 * before its checks, so a failing check cannot leave another language set for later tests.
 */
#include <gtest/gtest.h>

#include "core/params/io_params.h"
#include "core/i18n/pack_messages.h"

namespace vantrel {
namespace {

TEST(IOParams, DefaultsOfTheTable) {
  TIOParams p;
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.SamplesPerPixel, 3);
  EXPECT_EQ(p.DpiX, 300);
  EXPECT_TRUE(p.GetMetaData);
  EXPECT_EQ(p.TIFF_PhotometInterpret, ioTIFF_RGB);
  EXPECT_EQ(p.TIFF_SubIndex, -1);
  EXPECT_EQ(p.TIFF_PageNumber, -1);
  EXPECT_EQ(p.TIFF_Orientation, 1);
  EXPECT_EQ(p.GIF_Version, "GIF89a");
  EXPECT_EQ(p.GIF_Action, ioGIF_DrawBackground);
  EXPECT_EQ(p.JPEG_CromaSubsampling, ioJPEG_HIGH);
  EXPECT_DOUBLE_EQ(p.J2000_Rate, 0.95);
  EXPECT_EQ(p.ICO_Background, (TRGB{255, 255, 255}));
  EXPECT_EQ(p.ICO_BitCount[0], 8);
  EXPECT_EQ(p.ICO_BitCount[1], 0);
  EXPECT_EQ(p.PS_Title, "No Title");
  EXPECT_EQ(p.PDF_Compression, ioPDF_G4FAX);
  EXPECT_DOUBLE_EQ(p.RAW_Gamma, 2.222);
  EXPECT_TRUE(p.RAW_AutoBright);
  EXPECT_TRUE(p.RAW_QuickInterpolate);
  EXPECT_EQ(p.RAW_EmbeddedJpegMinWidth, 800);
  EXPECT_TRUE(p.RAW_FallbackToEmbeddedJpeg);
  EXPECT_EQ(p.IEN_Compression, -1);
  EXPECT_EQ(p.SVG_ImageCompression, 8);
  EXPECT_GT(p.TGA_Date, 40000.0);  // today, well after 2009
  // TGA_Date carries no fractional part: truncating it through long changes nothing.
  EXPECT_EQ(p.TGA_Date, static_cast<double>(static_cast<long>(p.TGA_Date)));
  // EXIF record unset values
  EXPECT_FALSE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_Orientation, 0);
  EXPECT_EQ(p.EXIF_BrightnessValue, -1000);
  EXPECT_TRUE(p.IPTC_Info.Empty());
}

TEST(IOParams, SetDefaultParamsAndAssignCopyMetadata) {
  TIOParams a;
  a.JPEG_Quality = 55;
  a.EXIF_Make = "Maker";
  a.EXIF_HasEXIFData = true;
  a.IPTC_Info.AddStringItem(2, 25, "sea");
  a.Dict.Insert("k", DictValue::Int(3));
  a.InputICCProfile = {1, 2, 3};
  TIOParams b;
  // Assign copies the containers too: IPTC items, the dictionary and the ICC profile.
  b.Assign(a);
  EXPECT_EQ(b.JPEG_Quality, 55);
  EXPECT_EQ(b.EXIF_Make, "Maker");
  EXPECT_EQ(b.IPTC_Info.Count(), 1);
  EXPECT_EQ(b.Dict.ToJson(), "{\"k\":3}");
  EXPECT_EQ(b.InputICCProfile.size(), 3u);
  // SetDefaultParams restores the table defaults, e.g. JPEG quality 80, and empties every
  // container filled above.
  b.SetDefaultParams();
  EXPECT_EQ(b.JPEG_Quality, 80);
  EXPECT_TRUE(b.EXIF_Make.empty());
  EXPECT_TRUE(b.IPTC_Info.Empty());
  EXPECT_TRUE(b.Dict.Empty());
  EXPECT_TRUE(b.InputICCProfile.empty());
}

TEST(IOParams, LinkedSetters) {
  TIOParams p;
  // One index setter fans out to the generic index and each per-format index; the frame-count
  // setter does the same for counts.
  p.SetGIF_ImageIndex(3);
  EXPECT_EQ(p.ImageIndex, 3);
  EXPECT_EQ(p.TIFF_ImageIndex, 3);
  EXPECT_EQ(p.ICO_ImageIndex, 3);
  EXPECT_EQ(p.CUR_ImageIndex, 3);
  p.SetMEDIAFILE_FrameCount(7);
  EXPECT_EQ(p.ImageCount, 7);
  EXPECT_EQ(p.TIFF_ImageCount, 7);
  EXPECT_EQ(p.GIF_ImageCount, 7);
  EXPECT_EQ(p.AVI_FrameCount, 7);
  p.SetEnableAdjustOrientation(true);
  EXPECT_TRUE(p.TIFF_EnableAdjustOrientation);
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation);
  p.SetGetThumbnail(true);
  EXPECT_TRUE(p.JPEG_GetExifThumbnail && p.RAW_GetExifThumbnail && p.IEN_GetThumbnail);
  // Turning every thumbnail flag off and then one format's flag on raises GetThumbnail again but
  // leaves the other formats' flags off.
  p.SetGetThumbnail(false);
  p.SetJPEG_GetExifThumbnail(true);
  EXPECT_TRUE(p.GetThumbnail);
  EXPECT_FALSE(p.RAW_GetExifThumbnail);
  // SetDpi sets both axes and the EXIF resolution, the latter as a double.
  p.SetDpi(72);
  EXPECT_EQ(p.DpiY, 72);
  EXPECT_EQ(p.EXIF_XResolution, 72.0);
  // The EXIF resolution keeps 299.9 while DpiY is truncated to 299, not rounded.
  p.SetEXIF_YResolution(299.9);
  EXPECT_EQ(p.DpiY, 299);
  EXPECT_EQ(p.EXIF_YResolution, 299.9);
  // Orientation is linked both ways between the TIFF and EXIF fields.
  p.SetTIFF_Orientation(6);
  EXPECT_EQ(p.EXIF_Orientation, 6);
  p.SetEXIF_Orientation(3);
  EXPECT_EQ(p.TIFF_Orientation, 3);
}

TEST(IOParams, ResetEXIFDropsTheExifMarkerOnly) {
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_FNumber = 2.8;
  p.JPEG_MarkerList.push_back({0xE1, {'h', 't', 't', 'p'}});
  p.JPEG_MarkerList.push_back({0xE1, {'E', 'x', 'i', 'f', 0, 0, 1}});
  p.JPEG_MarkerList.push_back({0xE1, {'E', 'x', 'i', 'f', 0, 0, 2}});
  // Only the first APP1 marker whose data starts with "Exif" and two NULs is removed. The
  // unrelated APP1 and the second EXIF marker stay, as the last byte 2 shows.
  p.ResetEXIF();
  EXPECT_FALSE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_FNumber, -1);
  ASSERT_EQ(p.JPEG_MarkerList.size(), 2u);
  EXPECT_EQ(p.JPEG_MarkerList[1].data.back(), 2);
}

TEST(IOParams, ImageInfoStr) {
  struct Case {
    int w, h, spp, bps;
    const char* text;
  };
  // The bracketed depth is samples times bits; a zero width drops the size part; three samples of
  // 32 bits read as HDR.
  const Case cases[] = {
      {640, 480, 3, 8, "640 x 480 pixels, 16M Colors (24 bit)"},
      {0, 480, 3, 8, "16M Colors (24 bit)"},
      {10, 20, 4, 8, "10 x 20 pixels, 16M Colors (32 bit)"},
      {10, 20, 3, 16, "10 x 20 pixels, 48 bit Colors (48 bit)"},
      {10, 20, 3, 32, "10 x 20 pixels, RGB HDR (96 bit)"},
      {10, 20, 1, 1, "10 x 20 pixels, 2 Colors (1 bit)"},
      {10, 20, 1, 8, "10 x 20 pixels, 256 Colors (8 bit)"},
      {10, 20, 1, 16, "10 x 20 pixels, 65,536 Colors (16 bit)"},
      {10, 20, 2, 16, "10 x 20 pixels, 1 Colors (32 bit)"},
  };
  for (const Case& c : cases) {
    TIOParams p;
    p.OriginalWidth = c.w;
    p.OriginalHeight = c.h;
    p.SamplesPerPixel = c.spp;
    p.BitsPerSample = c.bps;
    EXPECT_EQ(p.ImageInfoStr(), c.text);
  }
}

// The words follow the pack's message language; "16M" is English only, other languages write
// the count out.
TEST(IOParams, ImageInfoStrInThePackLanguage) {
  TIOParams p;
  p.OriginalWidth = 640;
  p.OriginalHeight = 480;
  p.SamplesPerPixel = 3;
  p.BitsPerSample = 8;
  // Both strings are taken before English is restored, so the language is reset even if an
  // expectation below fails.
  SetPackLanguage(PackLanguage::German);
  const std::string german = p.ImageInfoStr();
  p.SamplesPerPixel = 1;
  const std::string germanGrey = p.ImageInfoStr();
  SetPackLanguage(PackLanguage::English);
  EXPECT_EQ(german, "640 x 480 Pixel, 16,777,216 Farben (24 Bit)");
  EXPECT_EQ(germanGrey, "640 x 480 Pixel, 256 Farben (8 Bit)");
  EXPECT_EQ(p.ImageInfoStr(), "640 x 480 pixels, 256 Colors (8 bit)");
}

}  // namespace
}  // namespace vantrel
