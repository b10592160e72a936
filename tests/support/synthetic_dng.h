#pragma once
// A small but complete DNG written with libtiff: an RGGB Bayer mosaic (16-bit, 12 bits used)
// of a scene whose left half is red and right half blue, with a vertical brightness ramp, the
// DNG tags LibRaw needs (version, camera model, colour matrix, neutral, black and white level)
// and optionally an uncompressed RGB preview in the first directory with the mosaic in a
// sub-directory, as cameras lay them out. Shared by the tests and the RAW benchmark.
#include <tiffio.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::test {

inline void WriteSyntheticDng(const std::string& path, int width, int height, bool withPreview) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot create " + path);
  const uint8_t dngVersion[4] = {1, 4, 0, 0};
  // XYZ (D65) -> linear sRGB, so that the "camera" sees sRGB primaries.
  const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
  const float neutral[3] = {1.0f, 1.0f, 1.0f};
  auto commonTags = [&] {
    TIFFSetField(tif, TIFFTAG_MAKE, "Vantrel");
    TIFFSetField(tif, TIFFTAG_MODEL, "Synthetic");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, dngVersion);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Vantrel Synthetic");
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  };
  auto writeMosaic = [&] {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    const uint16_t dims[2] = {2, 2};
    const uint8_t pattern[4] = {0, 1, 1, 2};  // R G / G B
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    const float black[1] = {256.0f};
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, black);
    const uint32_t white[1] = {4095};
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, white);
    std::vector<uint16_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
      const double level = 0.15 + 0.7 * y / (height > 1 ? height - 1 : 1);
      for (int x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        const double r = left ? level : 0.05 * level, g = 0.05 * level, b = left ? 0.05 * level : level;
        const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
        const double v = channel == 0 ? r : channel == 1 ? g : b;
        row[static_cast<size_t>(x)] = static_cast<uint16_t>(256 + v * (4095 - 256));
      }
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
  };
  if (withPreview) {
    const int pw = std::max(1, width / 2), ph = std::max(1, height / 2);
    uint64_t subifd[1] = {0};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, pw);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, ph);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, ph);
    TIFFSetField(tif, TIFFTAG_SUBIFD, 1, subifd);
    commonTags();
    std::vector<uint8_t> row(static_cast<size_t>(pw) * 3);
    for (int y = 0; y < ph; ++y) {
      for (int x = 0; x < pw; ++x) {
        const bool left = x < pw / 2;
        row[3 * static_cast<size_t>(x)] = left ? 200 : 20;
        row[3 * static_cast<size_t>(x) + 1] = 20;
        row[3 * static_cast<size_t>(x) + 2] = left ? 20 : 200;
      }
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tif);  // the next directory becomes the sub-directory
    writeMosaic();
    TIFFWriteDirectory(tif);
  } else {
    commonTags();
    writeMosaic();
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

}  // namespace vantrel::test
