// The JPEG quality scanner and the JPEG metadata walk on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/params/io_params.h"
#include "core/info/image_info.h"
#include "core/metadata/metadata_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)vantrel::EstimateJpegQuality({data, size});
  vantrel::TIOParams params;
  vantrel::ReadJpegMetadata({data, size}, params);
  return 0;
}
