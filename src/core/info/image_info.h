#pragma once
// What the image information window shows, computed without any window: the General rows,
// the EXIF rows and the IPTC rows of a photo, and the helpers behind them (file-size text,
// colour-depth text, distinct colours, the JPEG quality estimate, the exposure-time fraction).
// Texts are the English forms; the GUI translates labels through the translation table.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/image/bitmap.h"

namespace vantrel {

class TIOParams;

struct InfoRow {
  std::string label;
  std::string value;
};

// "0.49 KB", "1024 KB", "1.5 MB": size / 1024^k with at most two decimals, k >= 1.
std::string FileSizeText(uint64_t bytes);
// "Monochrome", "256 colors", "4,096 colors", "65,536 colors", "24 bit color", "" for b <= 0.
std::string ColourDepthText(int bits);
// "1/250" for 0.004 (without " sec").
std::string ExposureTimeFraction(double seconds);
// The shortest general form of a double, up to 15 significant digits ("2.8", "-1000").
std::string InfoDouble(double value);
// "48.00° 51.00' 29.60'' N".
std::string GpsCoordinateText(double degrees, double minutes, double seconds, const std::string& ref);

// Distinct colours of the bitmap, or of the rectangle [x, x+w) x [y, y+h) clipped to it when
// w and h are positive: 1 or 2 for a 1-bit image, else the number of different 24-bit RGB
// triples (other depths converted to 24-bit first).
int64_t CountDistinctColours(const TIEBitmap& bitmap, int x = 0, int y = 0, int w = 0, int h = 0);

// Quality from the quantisation tables 0 and 1 compared with the ITU-T T.81 Annex K tables;
// nullopt when the data holds neither table.
//
// The file is scanned for markers up to its end of image. Once a scan has begun and every table
// the frame's components name has been defined, nothing further can change the tables the
// photo is decoded with, and the scan ends there: it reads the file's head, not the entropy-
// coded data behind it (gigabytes of it, or of anything appended to the file). Only a frame
// that names a table not yet defined (a table sent between the scans) makes it read on, to that
// table or the end of the image. The bytes are read a window at a time; memory stays constant.
std::optional<int> EstimateJpegQuality(std::span<const uint8_t> file);
// The same over a file of `size` bytes read through `readAt(offset, out, n)`, which returns how
// many bytes it put into `out` (fewer only at the end of the file).
using ReadBytesAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t n)>;
std::optional<int> EstimateJpegQuality(const ReadBytesAt& readAt, uint64_t size);
// The same for a file on disk (only regular files are opened); nullopt when it cannot be read.
std::optional<int> EstimateJpegQualityOfFile(const std::string& path);

// Extension tests (case-insensitive): JPEG is .jpeg .jpg .jpe .jif .jfif; TIFF is .tiff .tif
// .fax .g3f .g3n. (Whether a format is readable at all is the codec registry's
// IsReadableExtension in core/io/image_io.h.)
bool IsJpegExtension(const std::string& path);
bool IsTiffExtension(const std::string& path);

// The General tab: rows 1..11 (and "Estimated Quality:" for .jpg/.jpeg). `distinctColours`
// < 0 leaves that value empty. File times come from the file system: a missing file throws
// FileError.
std::vector<InfoRow> GeneralInfoRows(const std::string& path, const TIOParams& params,
                                     int64_t distinctColours);
// The 61 EXIF rows and "ISO Speed Ratings" (values empty when the record holds no EXIF data,
// and each value empty when its field holds the unset value, that is the file lacks the tag),
// or no rows when the file's format is not readable.
std::vector<InfoRow> ExifInfoRows(const std::string& path, const TIOParams& params);
// Photoshop mode: the 31 fields of the Photoshop table; raw mode: "(record, dataset)" and the
// cleaned text per item. No rows unless the file is a JPEG or a TIFF by its extension.
std::vector<InfoRow> IptcInfoRows(const std::string& path, const TIOParams& params, bool photoshopMode);

}  // namespace vantrel
