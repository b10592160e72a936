#include "core/io/jpeg_metadata_glue.h"

#include <algorithm>

#include "core/metadata/metadata_io.h"

namespace vantrel::codecs {

void ReadJpegMetadataInto(std::span<const uint8_t> file, TIOParams& params) {
  if (params.GetMetaData) ReadJpegMetadata(file, params);
}

void ReadTiffMetadataInto(std::span<const uint8_t> file, TIOParams& params) {
  if (params.GetMetaData) ReadTiffMetadata(file, params);
}

std::vector<std::vector<uint8_t>> JpegMetadataSegments(const TIOParams& params) {
  std::vector<std::vector<uint8_t>> segments;
  auto add = [&](uint8_t marker, const std::vector<uint8_t>& payload) {
    if (payload.empty() || payload.size() > 65533) return;
    std::vector<uint8_t> segment;
    segment.reserve(payload.size() + 1);
    segment.push_back(marker);
    segment.insert(segment.end(), payload.begin(), payload.end());
    segments.push_back(std::move(segment));
  };
  add(0xE1, BuildExifApp1(params));
  add(0xED, BuildIptcApp13(params));
  // Markers kept from the source, except EXIF and Photoshop segments, which the set's own
  // record and list replace.
  for (const TIEMarker& m : params.JPEG_MarkerList) {
    const bool exif = m.type == 0xE1 && m.data.size() >= 6 && std::equal(m.data.begin(), m.data.begin() + 6, "Exif\0\0");
    const bool photoshop = m.type == 0xED;
    if (!exif && !photoshop) add(m.type, m.data);
  }
  return segments;
}

void EmbedTiffMetadata(std::vector<uint8_t>& tiff, const TIOParams& params) {
  EmbedMetadataInTiff(tiff, params);
}

}  // namespace vantrel::codecs
