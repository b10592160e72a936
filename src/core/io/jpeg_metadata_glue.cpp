#include "core/io/jpeg_metadata_glue.h"

namespace vantrel::codecs {

void ReadJpegMetadataInto(std::span<const uint8_t>, TIOParams&) {}
void ReadTiffMetadataInto(std::span<const uint8_t>, TIOParams&) {}
std::vector<std::vector<uint8_t>> JpegMetadataSegments(const TIOParams&) { return {}; }
void EmbedTiffMetadata(std::vector<uint8_t>&, const TIOParams&) {}

}  // namespace vantrel::codecs
