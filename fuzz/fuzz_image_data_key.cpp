// The image-data key of arbitrary bytes (JPEG and PNG state machines, the TIFF directory walk):
// no crash, no read outside the data, and the same key whether the bytes come in one block or
// in blocks of a size the input chooses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/store/image_data_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t block = 1 + data[0] % 64;
  const std::span<const uint8_t> file(data + 1, size - 1);
  const std::string whole = vantrel::ComputeImageDataKey(file);
  const vantrel::ReadAtFunction readAt = [file](uint64_t offset, uint8_t* out, size_t n) -> size_t {
    if (offset >= file.size()) return 0;
    const size_t count = std::min<size_t>(n, file.size() - offset);
    std::memcpy(out, file.data() + offset, count);
    return count;
  };
  vantrel::ImageDataDigest digest(file.first(std::min<size_t>(file.size(), 16)), file.size(), readAt);
  for (size_t i = 0; i < file.size(); i += block)
    digest.Update(file.data() + i, std::min(block, file.size() - i));
  if (digest.Finish() != whole) std::abort();
  if (!whole.empty() && whole.size() != 32) std::abort();
  return 0;
}
