// The readers that hand the pixels to a library of their own: JPEG 2000 (OpenJPEG), DICOM
// (DCMTK), WebP (libwebp) and HEIF/AVIF (libheif). What is ours is fuzzed here: the checks made
// before the library decodes (the frame a file's bytes can hold, the size a container declares,
// the DICOM pixel data found and cut off before DCMTK parses the rest). Every failure must be a
// vantrel::Error; inputs of the other formats are left to fuzz_image_readers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/io/image_io.h"
#include "core/util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const vantrel::ImageCodec* sniffed = vantrel::SniffImageFormat(bytes);
  if (!sniffed) return 0;
  const std::string name = sniffed->name;
  if (name != "JP2" && name != "J2K" && name != "DICOM" && name != "WEBP" && name != "HEIF")
    return 0;
  vantrel::TIOParams params;
  vantrel::TIEBitmap bitmap;
  try {
    vantrel::ReadImageMemory(bytes, "", bitmap, params);
  } catch (const vantrel::Error&) {
  }
  return 0;
}
