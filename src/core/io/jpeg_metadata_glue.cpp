/*
 * Connects the codecs to the metadata module. The two read functions fill a parameter set only
 * when its GetMetaData flag is set. JpegMetadataSegments builds marker-prefixed payloads for a
 * JPEG writer in a fixed order: EXIF, ICC chunks, IPTC, kept XMP, then the stored marker segments.
 * EmbedTiffMetadata hands a finished TIFF buffer to the metadata module.
 */
#include "core/io/jpeg_metadata_glue.h"

#include <cstring>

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
    // A JPEG segment length is 16 bits and counts its own two bytes, so 65533 is the largest
    // payload; larger or empty payloads are dropped, not split.
    if (payload.empty() || payload.size() > 65533) return;
    std::vector<uint8_t> s{marker};
    s.insert(s.end(), payload.begin(), payload.end());
    segments.push_back(std::move(s));
  };
  add(0xE1, BuildExifApp1(params));
  for (const auto& chunk : BuildIccApp2Payloads(IccProfileToEmbed(params, colorComponents))) add(0xE2, chunk);
  add(0xED, BuildIptcApp13(params));
  add(0xE1, BuildKeptXmpApp1(params));
  // Other application segments kept from the file the set was read from (XMP, comments ...);
  // kept metadata brings its own XMP.
  static constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/";
  // sizeof kXmpId includes the terminating zero, so a match needs the namespace text followed by a
  // zero byte.
  const auto isXmp = [](const JpegMarkerSegment& m) {
    return m.type == 0xE1 && m.data.size() >= sizeof kXmpId &&
           std::memcmp(m.data.data(), kXmpId, sizeof kXmpId) == 0;
  };
  for (const auto& m : params.JPEG_MarkerList) {
    if (params.KeptMetadata.present && isXmp(m)) continue;
    if (m.type >= 0xE0 && m.type != 0xE0 && m.type != 0xEE) add(m.type, m.data);
    else if (m.type == 0xFE) add(m.type, m.data);
  }
  return segments;
}

void EmbedTiffMetadata(std::vector<uint8_t>& tiff, const TIOParams& params) { EmbedMetadataInTiff(tiff, params); }

}  // namespace vantrel::codecs
