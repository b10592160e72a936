// What an export keeps of a photo's metadata (--keep-metadata) from arbitrary file bytes: exiv2's
// reading of every container it knows (JPEG, TIFF and the TIFF-based camera RAW files, PNG, WebP,
// JPEG 2000, HEIF), our walk of a JPEG's Photoshop resources, the changes and the stripping of
// places; the kept EXIF block is read back, and the blocks are written into a small TIFF through
// exiv2 again. The first byte picks the options (strip GPS, strip places, converted to sRGB, write
// the TIFF); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/metadata/kept_metadata.h"
#include "core/params/exif_tiff.h"
#include "core/params/io_params.h"
#include "core/util/error.h"

namespace {

// A 2 x 1 grey TIFF without metadata.
std::vector<uint8_t> TinyTiff() {
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
  const auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    const uint8_t e[12] = {static_cast<uint8_t>(tag),
                           static_cast<uint8_t>(tag >> 8),
                           static_cast<uint8_t>(type),
                           0,
                           1,
                           0,
                           0,
                           0,
                           static_cast<uint8_t>(value),
                           static_cast<uint8_t>(value >> 8),
                           0,
                           0};
    t.insert(t.end(), e, e + 12);
  };
  entry(256, 3, 2);
  entry(257, 3, 1);
  entry(258, 3, 8);
  entry(259, 3, 1);
  entry(262, 3, 1);
  entry(273, 4, 8 + 2 + 9 * 12 + 4);
  entry(277, 3, 1);
  entry(278, 3, 1);
  entry(279, 4, 2);
  t.insert(t.end(), {0, 0, 0, 0, 10, 200});
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vantrel::KeepMetadataOptions options;
  options.width = 2;
  options.height = 1;
  options.stripGps = data[0] & 1;
  options.stripLocation = data[0] & 2;
  options.convertedToSrgb = data[0] & 4;
  const vantrel::KeptMetadata kept =
      vantrel::KeptMetadataOfBytes({data + 1, size - 1}, vantrel::TIOParams(), options);
  vantrel::TIOParams back;
  vantrel::ReadExifTiff(kept.blocks.exif, back);
  if (data[0] & 8) {
    std::vector<uint8_t> tiff = TinyTiff();
    try {
      vantrel::EmbedKeptMetadataInTiff(tiff, kept.blocks);
    } catch (const vantrel::Error&) {
    }
  }
  return 0;
}
