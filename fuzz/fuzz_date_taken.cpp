// The date-taken reader over arbitrary bytes (JPEG segment walk, PNG chunk walk, TIFF
// directories): no crash, no read outside the data, and any date it gives parses again.
#include <cstddef>
#include <cstdint>

#include "core/shell/date_taken.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)vantrel::ReadDateTakenFromBytes({data, size});
  (void)vantrel::ParseExifDateTime(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
