// The embedded-JPEG walk of camera RAW containers (TIFF chains and SubIFDs, CR3 boxes, RAF) on
// arbitrary bytes: it never reads outside the data, and what it returns lies inside it and starts
// with a picture JPEG's frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/io/raw_embedded_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto found = vantrel::FindLargestEmbeddedJpeg(bytes);
  if (found) {
    if (found->offset > size || found->length > size - found->offset) std::abort();
    if (!vantrel::PictureJpegSize(bytes.subspan(found->offset, found->length))) std::abort();
    if (found->orientation < 1 || found->orientation > 8) std::abort();
  }
  return 0;
}
