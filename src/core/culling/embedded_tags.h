#pragma once
// The culling data a photo carries inside itself: its XMP packet and EXIF's rating tag (0x4746,
// which Windows writes), found by the file's structure and read with a few small reads - the
// picture data is never read, so a folder of ten thousand photos is read in a moment:
//
//   JPEG        the APP1 segments before the first scan ("http://ns.adobe.com/xap/1.0/", the
//               main packet; "Exif": directory 0)
//   TIFF-based  directory 0's tags 700 (XMP) and 0x4746: TIFF, DNG and the camera RAW files
//               built on TIFF (NEF, CR2, ARW, PEF, ORF, RW2, ...)
//   PNG         the iTXt chunk "XML:com.adobe.xmp" (plain or deflated) and the eXIf chunk
//   WebP        the "XMP " and "EXIF" chunks
//   ISO boxes   HEIF, HEIC, AVIF: the items of the meta box of type "mime" with content type
//               application/rdf+xml and of type "Exif"; JPEG 2000 and Canon CR3: the XMP box
//               (uuid BE7ACFCB-97A9-42E8-9C71-999491E3AFAC) at the top level
//
// Everything is bounded: a packet of more than 16 MB, a chunk or box list longer than a photo
// holds, more than 32 MB read in all, or a length pointing outside the file ends the search with
// what was found. Nothing here throws on the file's bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel {

struct EmbeddedTags {
  std::string xmp;                // the packet, "" when the photo has none
  std::optional<int> exifRating;  // 0 to 5, when directory 0 has the tag
};

// From a file open for reading, of `size` bytes (positional reads; the offset is not moved).
EmbeddedTags ReadEmbeddedTags(int fd, uint64_t size);

// The same over a file held in memory (tests, fuzzing).
EmbeddedTags ReadEmbeddedTagsFromBytes(std::span<const uint8_t> file);

}  // namespace vantrel
