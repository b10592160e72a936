// The format sniffer and the readers of the formats written here or common in the wild (JPEG,
// PNG, TIFF, GIF, BMP, TGA, PCX, PSD, ICO, PNM). The first byte picks the extension the bytes
// claim to have (or none), so both the by-extension and the by-content paths run; every failure
// must be a vantrel::Error. Frames and pages past the first are asked for too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/io/image_io.h"
#include "core/util/error.h"

namespace {
const char* const kNames[] = {"",      "x.jpg", "x.png", "x.tif", "x.gif", "x.bmp",
                              "x.tga", "x.pcx", "x.psd", "x.ico", "x.ppm", "x.pgm"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const vantrel::ImageCodec* sniffed = vantrel::SniffImageFormat(bytes);
  // Only the formats of this target; the others (JPEG 2000, HD Photo, DICOM, WebP, HEIF) rest on
  // their own libraries' fuzzing.
  if (sniffed) {
    const std::string name = sniffed->name;
    if (name == "JP2" || name == "J2K" || name == "HDP" || name == "DICOM" || name == "WEBP" || name == "HEIF") return 0;
  }
  const char* hint = kNames[choice % (sizeof kNames / sizeof kNames[0])];
  vantrel::TIOParams params;
  params.SetImageIndex((choice >> 4) & 1);
  params.SetEnableAdjustOrientation((choice >> 5) & 1);
  if ((choice >> 6) & 1) {
    params.JPEG_Scale = vantrel::ioJPEG_EIGHTH;
  }
  vantrel::TIEBitmap bitmap;
  try {
    vantrel::ReadImageMemory(bytes, hint, bitmap, params);
  } catch (const vantrel::Error&) {
  }
  return 0;
}
