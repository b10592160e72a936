#pragma once
// Where the codecs meet the metadata module: reading the EXIF record / IPTC list of a file into
// a parameter set, and the segments and tags a JPEG or TIFF writer embeds.
#include <cstdint>
#include <span>
#include <vector>

#include "core/params/io_params.h"

namespace vantrel::codecs {

// Whole JPEG file -> EXIF record, IPTC list, markers of the set (when GetMetaData is set).
void ReadJpegMetadataInto(std::span<const uint8_t> file, TIOParams& params);
// Whole TIFF file -> EXIF record and IPTC list (when GetMetaData is set).
void ReadTiffMetadataInto(std::span<const uint8_t> file, TIOParams& params);
// Segments for a JPEG writer: each is the marker byte (0xE1, 0xE2, 0xED, ...) followed by its
// payload. `colorComponents` (1 grey, 3 colour, 4 CMYK) is what the file stores: the ICC profile
// goes in only when it describes that colour space.
std::vector<std::vector<uint8_t>> JpegMetadataSegments(const TIOParams& params, int colorComponents);
// Adds the set's EXIF record and IPTC list to a TIFF file produced by libtiff.
void EmbedTiffMetadata(std::vector<uint8_t>& tiff, const TIOParams& params);

}  // namespace vantrel::codecs
