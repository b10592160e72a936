// The EXIF TIFF-form reader (JPEG APP1 payloads, TIFF files, the stored EXIF block) on
// arbitrary bytes: it never throws and never reads outside the data; what it read writes back.
#include <cstddef>
#include <cstdint>

#include "core/params/io_params.h"
#include "core/params/exif_tiff.h"
#include "core/metadata/metadata_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::TIOParams params;
  vantrel::ReadExifTiff({data, size}, params);
  const auto written = vantrel::WriteExifTiff(params);
  vantrel::TIOParams again;
  vantrel::ReadExifTiff(written, again);
  vantrel::TIOParams tiff;
  vantrel::ReadTiffMetadata({data, size}, tiff);
  return 0;
}
