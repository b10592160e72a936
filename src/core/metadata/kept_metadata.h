#pragma once
// What an export keeps of the photo's own metadata (--keep-metadata): its EXIF, IPTC and XMP as
// exiv2 reads them from the photo's file, so that every tag comes out as it went in - maker notes
// included, rewritten by exiv2 with their offsets where they now lie - except what the export
// changes:
//   - the orientation (1: the pixels are written upright),
//   - the pixel size (EXIF PixelX/YDimension, ImageWidth/ImageLength, the XMP ones), where the
//     photo names one,
//   - the embedded thumbnail (EXIF directory 1, Photoshop's and XMP's thumbnails): dropped,
//   - the colour space, when the pixels were converted to sRGB: EXIF ColorSpace 1, the
//     interoperability index R98, XMP exif:ColorSpace 1; the white point, the primaries and
//     photoshop:ICCProfile, which named the photo's space, are dropped,
//   - what describes how the photo's file stored its pixels (strips, compression, sample
//     layout, a RAW file's sub-images and DNG tags): the file written has its own.
// Nothing is added that the photo did not have. On request every coordinate goes (stripGps)
// and the names of places with it (stripLocation).
//
// The EXIF record of the set (the window's, the stored forms') is not involved: a photo read
// from a file exiv2 cannot read keeps what the record holds, through its TIFF form.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/params/io_params.h"

namespace vantrel {

struct KeepMetadataOptions {
  int width = 0;  // the size written
  int height = 0;
  bool convertedToSrgb = false;  // the pixels were converted to sRGB from another colour space
  // Every coordinate: the EXIF GPS directory, and XMP properties that hold a position (exif:GPS*,
  // any GPS*, *Latitude, *Longitude, *Altitude property, also inside structures such as IPTC's
  // LocationShown).
  bool stripGps = false;
  // Also the names of places: IPTC City, Sub-location, Province-State, Country code and name,
  // Location code and name; XMP photoshop:City/State/Country, Iptc4xmpCore:Location/CountryCode,
  // Iptc4xmpExt:LocationShown/LocationCreated, xmpDM:shotLocation; the place names some cameras
  // keep in their maker notes (Panasonic, Samsung, Casio). Implies stripGps.
  bool stripLocation = false;
};

struct KeptMetadata {
  KeptMetadataBlocks blocks;  // present
  double dpiX = 0;            // the kept EXIF resolution in dots per inch; 0 when it names none
  double dpiY = 0;
  std::string warning;  // what could not be kept, one sentence; empty when all was
};

// The metadata of the photo file at `path`. `loaded` is the set the photo was read with: what exiv2
// finds no block of (a format it cannot read, such as HD Photo) is taken from its EXIF record,
// IPTC list and XMP packet. Never throws for damaged metadata: what cannot be read is left out.
KeptMetadata KeptMetadataOfFile(const std::string& path, const TIOParams& loaded,
                                const KeepMetadataOptions& options);
// The same for a file held in memory.
KeptMetadata KeptMetadataOfBytes(std::span<const uint8_t> file, const TIOParams& loaded,
                                 const KeepMetadataOptions& options);

// A TIFF file another writer produced, with the kept blocks added to its first directory by exiv2
// (the EXIF, GPS and interoperability directories, the maker note, IPTC tag 33723, Photoshop tag
// 34377, XMP tag 700); the tags that describe the file's own pixels stay its own. Throws
// vantrel::Error when exiv2 cannot rewrite the file.
void EmbedKeptMetadataInTiff(std::vector<uint8_t>& tiff, const KeptMetadataBlocks& kept);

// A PNG text chunk's value that carries a binary profile the way ImageMagick writes it and
// exiftool and exiv2 read it: "\n" type "\n" byte count "\n" and the bytes in hexadecimal, 72
// digits a line. Used for the Photoshop resources (with the IPTC record) under the keyword
// "Raw profile type iptc".
std::string PngRawProfileText(const std::string& type, std::span<const uint8_t> bytes);

}  // namespace vantrel
