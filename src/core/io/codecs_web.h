#pragma once
// The WebP and AVIF writers (codec_webp_heif.cpp); only the registry and tests use them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/params/io_params.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {

// WebP (quality and lossless from the set's dictionary options) and AVIF (AV1; only the .avif
// extension of the HEIF family is written). Both carry the EXIF record, XMP and a matching
// ICC profile when the set holds them.
std::vector<uint8_t> EncodeWebp(const TIEBitmap& bitmap, const TIOParams& params);
void WriteWebp(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);
std::vector<uint8_t> EncodeAvif(const TIEBitmap& bitmap, const TIOParams& params);
void WriteHeif(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);

}  // namespace vantrel::codecs
