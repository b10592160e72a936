#include "core/io/jpeg_metadata_glue.h"

#include "core/metadata/icc_profile.h"
#include "core/metadata/metadata_io.h"
#include "core/util/error.h"

namespace vantrel::codecs {

void ReadJpegMetadataInto(std::span<const uint8_t> file, TIOParams& params) {
  if (params.GetMetaData) ReadJpegMetadata(file, params);
}

void ReadTiffMetadataInto(std::span<const uint8_t> file, TIOParams& params) {
  if (params.GetMetaData) ReadTiffMetadata(file, params);
}

std::vector<std::vector<uint8_t>> JpegMetadataSegments(const TIOParams& params, int colorComponents) {
  std::vector<std::vector<uint8_t>> segments;
  auto add = [&](uint8_t marker, const std::vector<uint8_t>& payload) {
    if (payload.empty() || payload.size() > 65533) return;
    std::vector<uint8_t> s{marker};
    s.insert(s.end(), payload.begin(), payload.end());
    segments.push_back(std::move(s));
  };
  add(0xE1, BuildExifApp1(params));
  for (const auto& chunk : BuildIccApp2Payloads(IccProfileToEmbed(params, colorComponents))) add(0xE2, chunk);
  add(0xED, BuildIptcApp13(params));
  // Other application segments kept from the file the set was read from (XMP, comments ...).
  for (const auto& m : params.JPEG_MarkerList)
    if (m.type >= 0xE0 && m.type != 0xE0 && m.type != 0xEE) add(m.type, m.data);
    else if (m.type == 0xFE) add(m.type, m.data);
  return segments;
}

void EmbedTiffMetadata(std::vector<uint8_t>& tiff, const TIOParams& params) { EmbedMetadataInTiff(tiff, params); }

}  // namespace vantrel::codecs
