#pragma once
// The EXIF record in its TIFF form (directory 0 with the EXIF, interoperability and GPS
// sub-directories), read and written through one table of tags (exif_tiff.cpp).
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

class TIOParams;
struct ExifRecord;

// Reads a TIFF structure ("II"/"MM", 42, IFD offset) as metadata: every field of directory 0,
// the EXIF and interoperability directories is set from its tag or to its unset value (or the
// absent value); the GPS fields only when a GPS directory exists; directory 1's JPEG thumbnail
// bytes go to EXIF_ThumbnailData. Also sets TIFF_Orientation with EXIF_Orientation, and DpiX /
// DpiY from the resolutions (centimetres converted). EXIF_HasEXIFData is set when directory 0
// has the EXIF pointer. Never throws on bad data: unknown or malformed tags are skipped, and
// data that is not a TIFF structure at all leaves the record reset.
void ReadExifTiff(std::span<const uint8_t> tiff, TIOParams& params);

// The EXIF block of the stored parameter form and of a JPEG APP1 segment (without the
// "Exif\0\0" prefix): a little-endian TIFF stream without image data. With EXIF_HasEXIFData
// the record as the tag table lays it out; otherwise only ImageDescription (from
// TIFF_ImageDescription when not empty), X/YResolution from DpiX/DpiY and ResolutionUnit 2.
std::vector<uint8_t> WriteExifTiff(const TIOParams& params);

// Forgets the GPS directory: every GPS field back to its unset value, so no GPS block is
// written (the photo's location is not given away with it).
void ClearExifGps(ExifRecord& record);

// A double as a TIFF rational by continued fractions (|x - p/q| < 5e-9, or the last
// convergent that fits in int32). The sign goes to the numerator.
struct ExifRational {
  int32_t numerator;
  int32_t denominator;
};
ExifRational DoubleToRational(double x);

}  // namespace vantrel
