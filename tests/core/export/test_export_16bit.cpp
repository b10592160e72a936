// 16-bit export: 48-bit RGB and 16-bit grey PNG and TIFF files (and a RAW development) written
// to PNG and TIFF keep their 16-bit samples when the chain holds nothing but crops, mirrors and
// quarter turns; any other edit, a JPEG target, JPEG in TIFF or a palette give 8 bits as before.
// The sources are written and the results read back with libpng and libtiff directly, not
// through our codecs.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/effects/effects_list.h"
#include "core/export/export_photo.h"
#include "core/io/image_io.h"
#include "core/store/md5.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// What a file holds: its depth, samples per pixel and every sample, row by row, as stored.
struct Samples {
  int depth = 0;
  int channels = 0;
  int width = 0, height = 0;
  int colourType = -1;   // PNG only
  int photometric = -1;  // TIFF only
  // Samples in file order, row by row and channel by channel, each widened to unsigned whatever
  // the depth.
  std::vector<unsigned> values;
};

void WritePng(const std::string& path, int width, int height, int channels, int depth,
              const std::vector<unsigned>& values, const std::vector<uint8_t>& icc = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // One channel gives grey, three RGB and any other count RGBA.
  const int type = channels == 1   ? PNG_COLOR_TYPE_GRAY
                   : channels == 3 ? PNG_COLOR_TYPE_RGB
                                   : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, width, height, depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!icc.empty())
    png_set_iCCP(png, info, "test", 0, icc.data(), static_cast<png_uint_32>(icc.size()));
  png_write_info(png, info);
  const int bytes = depth / 8;
  std::vector<uint8_t> row(static_cast<size_t>(width * channels * bytes));
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * channels; ++i) {
      const unsigned v = values[static_cast<size_t>(y * width * channels + i)];
      if (bytes == 2) {
        row[2 * i] = static_cast<uint8_t>(v >> 8);  // big-endian in the file
        row[2 * i + 1] = static_cast<uint8_t>(v);
      } else {
        row[i] = static_cast<uint8_t>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Reads without libpng transforms, so 16-bit samples arrive as two big-endian bytes and are joined
// here. If the file does not open, it records a failure and returns the empty Samples.
Samples ReadPng(const std::string& path) {
  Samples s;
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return s;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  s.width = static_cast<int>(png_get_image_width(png, info));
  s.height = static_cast<int>(png_get_image_height(png, info));
  s.depth = png_get_bit_depth(png, info);
  s.channels = png_get_channels(png, info);
  s.colourType = png_get_color_type(png, info);
  // The stored row size: two bytes per sample at depth 16, one at depth 8.
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  for (int y = 0; y < s.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int i = 0; i < s.width * s.channels; ++i)
      s.values.push_back(s.depth == 16 ? (row[2 * i] << 8 | row[2 * i + 1]) : row[i]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return s;
}

// bigEndian: "MM" byte order, which libtiff swaps on reading on this machine.
void WriteTiff(const std::string& path, int width, int height, int channels,
               const std::vector<unsigned>& values, bool bigEndian = false) {
  TIFF* tif = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // A single strip holds the whole image.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  std::vector<uint16_t> row(static_cast<size_t>(width * channels));
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * channels; ++i)
      row[i] = static_cast<uint16_t>(values[static_cast<size_t>(y * width * channels + i)]);
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

// Reads the tags and, unless the file is JPEG-compressed, every scanline; if the file does not
// open, it records a failure and returns the empty Samples.
Samples ReadTiff(const std::string& path) {
  Samples s;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (!tif) return s;
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, spp = 0, photometric = 0, compression = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  s.width = static_cast<int>(w);
  s.height = static_cast<int>(h);
  s.depth = bits;
  s.channels = spp;
  s.photometric = photometric;
  if (compression != COMPRESSION_JPEG) {  // the depth is what matters there
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
      TIFFReadScanline(tif, row.data(), y, 0);
      // A 16-bit row is indexed as uint16 in host order, an 8-bit row as bytes.
      for (int i = 0; i < s.width * s.channels; ++i)
        s.values.push_back(bits == 16 ? reinterpret_cast<const uint16_t*>(row.data())[i]
                                      : row[static_cast<size_t>(i)]);
    }
  }
  TIFFClose(tif);
  return s;
}

// Any name not ending in .png is read as TIFF.
Samples ReadResult(const std::string& path) {
  return path.ends_with(".png") ? ReadPng(path) : ReadTiff(path);
}

// 3 x 2 pixels of red, green, blue samples.
const std::vector<unsigned> kRgb = {0x1234, 0xFFFF, 0x0001, 0x0000, 0x8000, 0xABCD,
                                    0xFFFF, 0x0000, 0x7FFF, 0x0001, 0x0002, 0x0003,
                                    0xFEDC, 0xBA98, 0x7654, 0x00FF, 0xFF00, 0x0100};

// The file name is the MD5 of the photo's contents plus .ndeg, so each call for the same photo
// writes to the same file.
void StoreChain(const std::string& store, const std::string& photo,
                const TIEImageEffectsList& chain) {
  chain.SaveToFile(store + "/" + ComputeFileMD5(photo) + ".ndeg");
}

// Default settings apart from the edit store folder.
PhotoExportSettings SettingsFor(const std::string& store) {
  PhotoExportSettings settings;
  settings.store = EditStore(store);
  return settings;
}

// With nothing stored for the photo, every 16-bit RGB source, PNG or TIFF in either byte order,
// goes to both PNG and TIFF with all 18 samples unchanged.
TEST(Export16Bit, FortyEightBitSourcesKeepTheirSamplesInPngAndTiff) {
  test::TempDir dir;
  WritePng(dir / "rgb.png", 3, 2, 3, 16, kRgb);
  WriteTiff(dir / "rgb.tif", 3, 2, 3, kRgb);
  WriteTiff(dir / "rgb-mm.tif", 3, 2, 3, kRgb, true);
  ::mkdir((dir / "store").c_str(), 0700);
  const PhotoExportSettings settings = SettingsFor(dir / "store");
  for (const char* source : {"rgb.png", "rgb.tif", "rgb-mm.tif"})
    for (const char* target : {"out.png", "out.tif"}) {
      SCOPED_TRACE(std::string(source) + " -> " + target);
      ExportPhotoFile(dir / source, dir / target, settings);
      const Samples s = ReadResult(dir / target);
      EXPECT_EQ(s.depth, 16);
      EXPECT_EQ(s.channels, 3);
      EXPECT_EQ(s.width, 3);
      EXPECT_EQ(s.height, 2);
      EXPECT_EQ(s.values, kRgb);
    }
}

TEST(Export16Bit, WhatGivesSixteenAndWhatEightBits) {
  test::TempDir dir;
  const std::string photo = dir / "rgb.png";
  WritePng(photo, 3, 2, 3, 16, kRgb);
  ::mkdir((dir / "store").c_str(), 0700);
  // Row 0 of pixels 1 and 2: what a crop of one column at the left and one row at the bottom keeps.
  const std::vector<unsigned> cropped = {0x0000, 0x8000, 0xABCD, 0xFFFF, 0x0000, 0x7FFF};
  // A quarter turn counter-clockwise puts source (x, y) at (y, 2 - x): rows of 2 pixels, the
  // right column on top; mirrored left-right first, the photo comes out transposed.
  const std::vector<unsigned> turned = {0xFFFF, 0x0000, 0x7FFF, 0x00FF, 0xFF00, 0x0100,
                                        0x0000, 0x8000, 0xABCD, 0xFEDC, 0xBA98, 0x7654,
                                        0x1234, 0xFFFF, 0x0001, 0x0001, 0x0002, 0x0003};
  const std::vector<unsigned> transposed = {0x1234, 0xFFFF, 0x0001, 0x0001, 0x0002, 0x0003,
                                            0x0000, 0x8000, 0xABCD, 0xFEDC, 0xBA98, 0x7654,
                                            0xFFFF, 0x0000, 0x7FFF, 0x00FF, 0xFF00, 0x0100};
  // The 8-bit path's values: libpng scales to the nearest of v / 257.
  const std::vector<unsigned> eight = {18, 255, 0, 0,   128, 171, 255, 0,   127,
                                       0,  0,   0, 254, 186, 118, 1,   254, 1};
  // The one record each case stores; None stores an empty chain.
  enum class Edit { None, Crop, Turn, FlipTurn, Straighten, Exposure, DisabledExposure, Brighter };
  struct Case {
    const char* what;
    const char* target;
    Edit edit;
    TIOTIFFCompression compression;
    int samplesPerPixel;  // of the format set: 1 asks PNG for a palette
    int depth;
    const std::vector<unsigned>* values;  // nullptr: not compared
  };
  // Values are compared only where the output is 16-bit; width 3 is expected for kRgb and width 2
  // for the cropped, turned and transposed results.
  const Case cases[] = {
      {"crop only", "a.png", Edit::Crop, ioTIFF_UNCOMPRESSED, 3, 16, &cropped},
      {"crop only, TIFF", "a.tif", Edit::Crop, ioTIFF_UNCOMPRESSED, 3, 16, &cropped},
      {"a quarter turn", "a.png", Edit::Turn, ioTIFF_UNCOMPRESSED, 3, 16, &turned},
      {"mirrored and turned", "a.tif", Edit::FlipTurn, ioTIFF_UNCOMPRESSED, 3, 16, &transposed},
      {"straightened by 3.5 degrees", "a.png", Edit::Straighten, ioTIFF_UNCOMPRESSED, 3, 8,
       nullptr},
      {"a disabled record does not count", "a.png", Edit::DisabledExposure, ioTIFF_UNCOMPRESSED, 3,
       16, &kRgb},
      {"an exposure edit", "a.png", Edit::Exposure, ioTIFF_UNCOMPRESSED, 3, 8, nullptr},
      {"an exposure edit, TIFF", "a.tif", Edit::Exposure, ioTIFF_UNCOMPRESSED, 3, 8, nullptr},
      {"palette PNG", "a.png", Edit::None, ioTIFF_UNCOMPRESSED, 1, 8, nullptr},
      {"TIFF LZW", "a.tif", Edit::None, ioTIFF_LZW, 3, 16, &kRgb},
      {"TIFF Deflate", "a.tif", Edit::None, ioTIFF_DEFLATE, 3, 16, &kRgb},
      {"TIFF Adobe Deflate", "a.tif", Edit::None, ioTIFF_ZIP, 3, 16, &kRgb},
      {"TIFF PackBits", "a.tif", Edit::None, ioTIFF_PACKBITS, 3, 16, &kRgb},
      {"JPEG in TIFF", "a.tif", Edit::None, ioTIFF_JPEG, 3, 8, nullptr},
      {"a brighter exposure", "a.png", Edit::Brighter, ioTIFF_UNCOMPRESSED, 3, 8, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEImageEffectsList chain;
    if (c.edit == Edit::Crop) {
      // Add returns the record's index, and GetItem gives the record to fill in place.
      TIEImageEffect& crop = chain.GetItem(chain.Add(peCrop));
      crop.Crop_Left = 1;
      crop.Crop_Bottom = 1;
    } else if (c.edit == Edit::Turn || c.edit == Edit::FlipTurn || c.edit == Edit::Straighten) {
      TIEImageEffect& rotate = chain.GetItem(chain.Add(peRotate));
      // 90 is a quarter turn; 3.5 is a free angle.
      rotate.Rotate_Angle = c.edit == Edit::Straighten ? 3.5 : 90;
      rotate.Flip_Horz = c.edit == Edit::FlipTurn;
    } else if (c.edit != Edit::None) {
      // Exposure 0 changes nothing, yet its record works on 8 bits: the file is today's 8-bit one.
      TIEImageEffect& e = chain.GetItem(chain.Add(peBrightnessContrastExposure));
      e.BrightnessContrastExposure_Exposure = c.edit == Edit::Brighter ? 30 : 0;
      e.Enabled = c.edit != Edit::DisabledExposure;
    }
    // Stored before each export, under the photo's MD5, so it replaces the previous case's chain.
    StoreChain(dir / "store", photo, chain);
    PhotoExportSettings settings = SettingsFor(dir / "store");
    settings.outputParams.TIFF_Compression = c.compression;
    settings.outputParams.SamplesPerPixel = c.samplesPerPixel;
    const std::string target = dir / c.target;
    ExportPhotoFile(photo, target, settings);
    const Samples s = ReadResult(target);
    EXPECT_EQ(s.depth, c.depth);
    if (c.values) {
      EXPECT_EQ(s.values, *c.values);
      // Width 3 for kRgb results; crops and turns leave 2 columns.
      EXPECT_EQ(s.width, c.values == &kRgb ? 3 : 2);
    }
    // Only the zero-exposure output is compared with eight: those samples are the 8-bit conversion
    // alone, while the brighter case moves them.
    if (c.edit == Edit::Exposure) {
      EXPECT_EQ(s.values, eight);
    }
  }
  // An 8-bit file stays 8-bit.
  const std::vector<unsigned> small = {1, 2, 3, 250, 251, 252};
  // Its MD5 differs from rgb.png's, so the chain last stored for that photo does not apply here.
  WritePng(dir / "eight.png", 2, 1, 3, 8, small);
  ExportPhotoFile(dir / "eight.png", dir / "eight-out.png", SettingsFor(dir / "store"));
  const Samples s = ReadPng(dir / "eight-out.png");
  EXPECT_EQ(s.depth, 8);
  EXPECT_EQ(s.values, small);
}

TEST(Export16Bit, MirrorsAndTurnsMoveThePixelsAsTheEightBitAlgorithmsDo) {
  // A 4 x 3 photo whose every pixel is its own: sample k x 257 at 16 bits is k at 8 bits.
  test::TempDir dir;
  const int w = 4, h = 3;
  std::vector<unsigned> wide;
  // TRGB is filled blue first, so red is k, green k + 1 and blue k + 2, matching the 16-bit
  // samples.
  TIEBitmap eight(w, h, PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // k steps by 10 over 12 pixels, so the largest sample is 110 + 2 = 112, which fits a byte
      // and leaves every value distinct.
      const int k = 10 * (y * w + x);
      wide.insert(wide.end(), {static_cast<unsigned>(k * 257), static_cast<unsigned>((k + 1) * 257),
                               static_cast<unsigned>((k + 2) * 257)});
      eight.RGBRow(y)[x] =
          TRGB{static_cast<uint8_t>(k + 2), static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k)};
    }
  const std::string photo = dir / "photo.png";
  WritePng(photo, w, h, 3, 16, wide);
  ::mkdir((dir / "store").c_str(), 0700);
  struct Case {
    bool flipH, flipV;
    double angle;
  };
  // Each flip alone, a quarter turn each way, a half turn, 270 as the same turn as -90, and both
  // flips with a turn.
  for (const Case& c :
       {Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 90}, Case{false, false, 180},
        Case{false, false, -90}, Case{false, false, 270}, Case{true, true, 90}}) {
    SCOPED_TRACE(std::to_string(c.flipH) + std::to_string(c.flipV) + " " + std::to_string(c.angle));
    TIEImageEffectsList chain;
    TIEImageEffect& e = chain.GetItem(chain.Add(peRotate));
    e.Flip_Horz = c.flipH;
    e.Flip_Vert = c.flipV;
    e.Rotate_Angle = c.angle;
    StoreChain(dir / "store", photo, chain);
    ExportPhotoFile(photo, dir / "out.png", SettingsFor(dir / "store"));
    const Samples s = ReadPng(dir / "out.png");
    ASSERT_EQ(s.depth, 16);
    TIEBitmap expected = eight;
    // Running the 8-bit effects on the copy gives the reference placement; every exported sample
    // must equal that 8-bit value times 257, so any pixel that lands elsewhere shows.
    ApplyEffects(expected, chain);
    ASSERT_EQ(s.width, expected.Width());
    ASSERT_EQ(s.height, expected.Height());
    for (int y = 0; y < expected.Height(); ++y)
      for (int x = 0; x < expected.Width(); ++x) {
        const TRGB p = expected.RGBRow(y)[x];
        const size_t i = static_cast<size_t>(y * s.width + x) * 3;
        EXPECT_EQ(s.values[i], p.r * 257u) << x << "," << y;
        EXPECT_EQ(s.values[i + 1], p.g * 257u) << x << "," << y;
        EXPECT_EQ(s.values[i + 2], p.b * 257u) << x << "," << y;
      }
  }
}

// SixteenBitExport answers by the target's extension, ignoring case (.TIF counts); an empty target
// gives false, and draft turns it off.
TEST(Export16Bit, JpegTargetAndDraftAreEightBit) {
  test::TempDir dir;
  const std::string photo = dir / "rgb.png";
  WritePng(photo, 3, 2, 3, 16, kRgb);
  ::mkdir((dir / "store").c_str(), 0700);
  PhotoExportSettings settings = SettingsFor(dir / "store");
  // An empty set of stored edits, so only the target and the settings decide.
  const StoredEdits none;
  EXPECT_FALSE(SixteenBitExport(dir / "a.jpg", settings, none));
  EXPECT_TRUE(SixteenBitExport(dir / "a.png", settings, none));
  EXPECT_TRUE(SixteenBitExport(dir / "a.TIF", settings, none));
  EXPECT_FALSE(SixteenBitExport(dir / "a.bmp", settings, none));
  EXPECT_FALSE(SixteenBitExport({}, settings, none));
  ExportPhotoFile(photo, dir / "a.jpg", settings);
  TIEBitmap back;
  TIOParams params;
  ReadImageFile(dir / "a.jpg", back, params);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(back.Width(), 3);
  settings.draft = true;
  EXPECT_FALSE(SixteenBitExport(dir / "a.png", settings, none));
}

// Both sources must give one-channel output, grey colour type in PNG and min-is-black in TIFF,
// with the four samples unchanged.
TEST(Export16Bit, GreyStaysSixteenBitGrey) {
  test::TempDir dir;
  const std::vector<unsigned> grey = {0x1234, 0xFFFF, 0x0001, 0x8000};
  WritePng(dir / "grey.png", 2, 2, 1, 16, grey);
  WriteTiff(dir / "grey.tif", 2, 2, 1, grey);
  ::mkdir((dir / "store").c_str(), 0700);
  const PhotoExportSettings settings = SettingsFor(dir / "store");
  for (const char* source : {"grey.png", "grey.tif"}) {
    SCOPED_TRACE(source);
    ExportPhotoFile(dir / source, dir / "out.png", settings);
    const Samples png = ReadPng(dir / "out.png");
    EXPECT_EQ(png.depth, 16);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(png.values, grey);
    ExportPhotoFile(dir / source, dir / "out.tif", settings);
    const Samples tif = ReadTiff(dir / "out.tif");
    EXPECT_EQ(tif.depth, 16);
    EXPECT_EQ(tif.channels, 1);
    EXPECT_EQ(tif.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(tif.values, grey);
  }
}

TEST(Export16Bit, AlphaTravelsAtEightBits) {
  // The alpha plane is 8-bit: 0x8000 is 128 (32768 / 257 = 127.5), written as 128 x 257.
  test::TempDir dir;
  // The alphas 0x8000, 0xFFFF and 0x1234 become 128, 255 and 18 at 8 bits and 32896, 65535 and
  // 4626 once multiplied by 257; the colour samples, even 1 to 6, are kept exactly.
  const std::vector<unsigned> rgba = {0x1234, 0x5678, 0x9ABC, 0x8000, 1, 2,
                                      3,      0xFFFF, 4,      5,      6, 0x1234};
  WritePng(dir / "rgba.png", 3, 1, 4, 16, rgba);
  ::mkdir((dir / "store").c_str(), 0700);
  ExportPhotoFile(dir / "rgba.png", dir / "out.png", SettingsFor(dir / "store"));
  const Samples s = ReadPng(dir / "out.png");
  EXPECT_EQ(s.depth, 16);
  EXPECT_EQ(s.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
  // 0x1234 = 4660 is 18.13 x 257: 18 x 257 = 4626.
  const std::vector<unsigned> expected = {0x1234, 0x5678, 0x9ABC, 128 * 257, 1, 2,
                                          3,      0xFFFF, 4,      5,         6, 18 * 257};
  EXPECT_EQ(s.values, expected);
}

// A flat photo resized down to 3 x 2 and up to 13 x 9 must keep the exact colour in every sample
// at 16 bits.
TEST(Export16Bit, AUniformPhotoResizedKeepsItsValue) {
  test::TempDir dir;
  std::vector<unsigned> uniform;
  for (int i = 0; i < 8 * 6; ++i) uniform.insert(uniform.end(), {0x1234, 0x5678, 0x9ABC});
  WritePng(dir / "uniform.png", 8, 6, 3, 16, uniform);
  ::mkdir((dir / "store").c_str(), 0700);
  for (const auto& [w, h] : {std::pair{3, 2}, std::pair{13, 9}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    PhotoExportSettings settings = SettingsFor(dir / "store");
    settings.size = {ExportSizeMode::Pixels, w, h};
    ExportPhotoFile(dir / "uniform.png", dir / "out.tif", settings);
    const Samples s = ReadTiff(dir / "out.tif");
    EXPECT_EQ(s.depth, 16);
    ASSERT_EQ(s.width, w);
    ASSERT_EQ(s.height, h);
    // i % 3 picks the channel, since every pixel carries the same three samples.
    for (size_t i = 0; i < s.values.size(); ++i) ASSERT_EQ(s.values[i], uniform[i % 3]) << i;
  }
}

TEST(Export16Bit, AProfiledPhotoIsConvertedToSrgbAtSixteenBits) {
  // sRGB primaries with a linear tone curve: the conversion is the sRGB curve alone,
  // 65535 x (1.055 x L^(1 / 2.4) - 0.055): 0x4000 -> 35199.0, 0x4010 -> 35214.8 (the two would
  // be one value at 8 bits), 0xFFFF stays 0xFFFF, 0 stays 0; lcms2's 16-bit arithmetic may be a
  // unit off.
  cmsCIExyY d65;
  cmsWhitePointFromTemp(&d65, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
  // The first call, with a null buffer, only reports the size; the second fills the vector.
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> icc(size);
  cmsSaveProfileToMem(profile, icc.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);

  test::TempDir dir;
  // Four grey pixels: 0x4000, 0x4010, white and black, all in the linear profile embedded by
  // WritePng.
  const std::vector<unsigned> linearValues = {0x4000, 0x4000, 0x4000, 0x4010, 0x4010, 0x4010,
                                              0xFFFF, 0xFFFF, 0xFFFF, 0,      0,      0};
  WritePng(dir / "linear.png", 4, 1, 3, 16, linearValues, icc);
  ::mkdir((dir / "store").c_str(), 0700);
  ExportPhotoFile(dir / "linear.png", dir / "out.png", SettingsFor(dir / "store"));
  const Samples s = ReadPng(dir / "out.png");
  ASSERT_EQ(s.depth, 16);
  ASSERT_EQ(s.values.size(), 12u);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(s.values[static_cast<size_t>(c)], 35199.0, 1);
    EXPECT_NEAR(s.values[static_cast<size_t>(3 + c)], 35214.8, 1);
    EXPECT_GT(s.values[static_cast<size_t>(3 + c)], s.values[static_cast<size_t>(c)]);
    EXPECT_NEAR(s.values[static_cast<size_t>(6 + c)], 65535, 1);
    EXPECT_NEAR(s.values[static_cast<size_t>(9 + c)], 0, 1);
  }
}

// A synthetic 64 x 48 DNG is exported to a 16-bit TIFF and also loaded by the 8-bit RAW loader
// with the same load parameters.
TEST(Export16Bit, RawDevelopmentGoesOutAtSixteenBits) {
  test::TempDir dir;
  const std::string dng = dir / "shot.dng";
  test::WriteSyntheticDng(dng, 64, 48, false);
  ::mkdir((dir / "store").c_str(), 0700);
  const PhotoExportSettings settings = SettingsFor(dir / "store");
  ExportPhotoFile(dng, dir / "out16.tif", settings);
  const Samples wide = ReadTiff(dir / "out16.tif");
  EXPECT_EQ(wide.depth, 16);
  ASSERT_EQ(wide.channels, 3);
  // The 8-bit development of the same file is the 16-bit one to the nearest 1/255.
  TIEBitmap eight;
  TIOParams params;
  params.Assign(settings.loadParams);
  // Orientation adjustment is on for this load too, and the sizes are then required to match the
  // exported TIFF's.
  params.SetEnableAdjustOrientation(true);
  LoadFromFileRAW(dng, eight, params);
  ASSERT_EQ(eight.Width(), wide.width);
  ASSERT_EQ(eight.Height(), wide.height);
  // Counts samples that differ from the 16-bit value / 257, rounded, by more than 1, so one count
  // covers every disagreement.
  int far = 0;
  for (int y = 0; y < eight.Height(); ++y)
    for (int x = 0; x < eight.Width(); ++x) {
      const TRGB p = eight.RGBRow(y)[x];
      const size_t i = static_cast<size_t>(y * wide.width + x) * 3;
      const int v8[3] = {p.r, p.g, p.b};
      for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>(std::lround(wide.values[i + c] / 257.0)) - v8[c]) > 1) ++far;
    }
  EXPECT_EQ(far, 0);
}

}  // namespace
}  // namespace vantrel
