#pragma once
// EXIF blocks laid out as cameras lay them out, built here byte by byte (not with the code under
// test): directory 0 with the EXIF, GPS and interoperability directories, a maker note whose
// out-of-line values are addressed from the TIFF header (as Sony's and Canon's are, so the note
// only reads right where it was written), and directory 1 with a JPEG thumbnail. The tests put
// them into a JPEG's APP1 segment and check with exiftool that the camera file itself reads
// without a warning before they compare it with what the export wrote.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

struct ExifTag {
  uint16_t tag = 0;
  uint16_t type = 0;  // TIFF type
  uint32_t count = 0;
  std::vector<uint8_t> value;  // little-endian
  int64_t placedAt = -1;       // when >= 0: the value already lies there (a maker note)
};

inline ExifTag AsciiTag(uint16_t tag, const std::string& text) {
  std::vector<uint8_t> v(text.begin(), text.end());
  v.push_back(0);
  return {tag, 2, static_cast<uint32_t>(v.size()), v};
}

inline void PutLE(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

inline ExifTag ShortTag(uint16_t tag, std::vector<uint16_t> values) {
  ExifTag t{tag, 3, static_cast<uint32_t>(values.size()), {}};
  for (uint16_t x : values) PutLE(t.value, x, 2);
  return t;
}

inline ExifTag LongTag(uint16_t tag, std::vector<uint32_t> values) {
  ExifTag t{tag, 4, static_cast<uint32_t>(values.size()), {}};
  for (uint32_t x : values) PutLE(t.value, x, 4);
  return t;
}

inline ExifTag RationalTag(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values,
                           bool isSigned = false) {
  ExifTag t{
      tag, static_cast<uint16_t>(isSigned ? 10 : 5), static_cast<uint32_t>(values.size()), {}};
  for (auto [n, d] : values) {
    PutLE(t.value, n, 4);
    PutLE(t.value, d, 4);
  }
  return t;
}

inline ExifTag BytesTag(uint16_t tag, uint16_t type, std::vector<uint8_t> bytes) {
  return {tag, type, static_cast<uint32_t>(bytes.size()), std::move(bytes)};
}

// A little-endian TIFF structure written front to back; every offset counts from its header.
class CameraExifWriter {
 public:
  CameraExifWriter() { out_ = {'I', 'I', 42, 0, 0, 0, 0, 0}; }

  // Appends `prefix` (a maker note's own header, or nothing) and then a directory of `tags`
  // with its out-of-line values; returns where the prefix starts. `next` is the next-directory
  // offset written after the entries.
  uint32_t Directory(std::vector<ExifTag> tags, const std::vector<uint8_t>& prefix = {},
                     uint32_t next = 0) {
    if (out_.size() & 1) out_.push_back(0);
    const auto start = static_cast<uint32_t>(out_.size());
    out_.insert(out_.end(), prefix.begin(), prefix.end());
    const auto at = static_cast<uint32_t>(out_.size());
    uint32_t data = at + 2 + 12 * static_cast<uint32_t>(tags.size()) + 4;
    std::vector<uint8_t> dir, values;
    PutLE(dir, static_cast<uint32_t>(tags.size()), 2);
    for (const ExifTag& t : tags) {
      PutLE(dir, t.tag, 2);
      PutLE(dir, t.type, 2);
      PutLE(dir, t.count, 4);
      if (t.placedAt >= 0) {
        PutLE(dir, static_cast<uint32_t>(t.placedAt), 4);
      } else if (t.value.size() <= 4) {
        std::vector<uint8_t> inline4 = t.value;
        inline4.resize(4, 0);
        dir.insert(dir.end(), inline4.begin(), inline4.end());
      } else {
        PutLE(dir, data + static_cast<uint32_t>(values.size()), 4);
        values.insert(values.end(), t.value.begin(), t.value.end());
        if (values.size() & 1) values.push_back(0);
      }
    }
    PutLE(dir, next, 4);
    out_.insert(out_.end(), dir.begin(), dir.end());
    out_.insert(out_.end(), values.begin(), values.end());
    return start;
  }

  // Raw bytes (a thumbnail); returns their offset.
  uint32_t Bytes(const std::vector<uint8_t>& bytes) {
    if (out_.size() & 1) out_.push_back(0);
    const auto at = static_cast<uint32_t>(out_.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return at;
  }

  uint32_t Size() const { return static_cast<uint32_t>(out_.size()); }

  std::vector<uint8_t> Finish(uint32_t ifd0) {
    for (int i = 0; i < 4; ++i)
      out_[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(ifd0 >> (8 * i));
    return out_;
  }

 private:
  std::vector<uint8_t> out_;
};

enum class MakerNoteKind { Sony, Canon };

// A camera's EXIF block: Sony (an ILCE-6000 JPEG's layout: "SONY DSC" maker note) or Canon
// (an EOS JPEG's: a bare directory with the camera settings array), both with GPS, LensInfo,
// UserComment, CustomRendered, orientation 6 (turned), 350 dpi and `thumbnail` in directory 1.
// The maker note's directory comes before the EXIF directory that points at it, so its
// out-of-line values sit at offsets only valid from this header.
inline std::vector<uint8_t> CameraExifBlock(MakerNoteKind kind,
                                            const std::vector<uint8_t>& thumbnail) {
  CameraExifWriter w;
  const bool sony = kind == MakerNoteKind::Sony;
  // The maker note.
  uint32_t noteStart = 0;
  if (sony) {
    const std::string header("SONY DSC \0\0\0", 12);
    noteStart = w.Directory({LongTag(0x0102, {2}),          // Quality
                             AsciiTag(0xb020, "Standard"),  // CreativeStyle
                             LongTag(0xb021, {0}),          // ColorTemperature
                             LongTag(0xb023, {0}),          // SceneMode
                             LongTag(0xb026, {1}),          // ImageStabilization
                             LongTag(0xb027, {65535}),      // LensType (E-mount)
                             BytesTag(0xb02a, 1, {0, 0, 0x16, 0, 0x50, 0x35, 0x56, 0}),  // LensSpec
                             LongTag(0xb02b, {4000, 6000}),  // FullImageSize
                             LongTag(0xb02c, {1080, 1616}),  // PreviewImageSize
                             ShortTag(0xb041, {1})},         // ExposureMode
                            std::vector<uint8_t>(header.begin(), header.end()));
  } else {
    std::vector<uint16_t> settings(49, 0);
    settings[0] = 98;  // the array's byte count, as Canon writes it
    settings[1] = 2;   // MacroMode: normal
    settings[3] = 3;   // Quality: fine
    settings[7] = 1;   // ContinuousDrive: continuous
    settings[22] = 0xFFFF;
    settings[23] = 105;                                                     // MaxFocalLength
    settings[24] = 24;                                                      // MinFocalLength
    settings[25] = 1;                                                       // FocalUnits
    noteStart = w.Directory({ShortTag(0x0001, settings),                    // CanonCameraSettings
                             AsciiTag(0x0006, "Canon EOS 5D Mark III"),     // CanonImageType
                             AsciiTag(0x0007, "Firmware Version 1.3.3"),    // CanonFirmwareVersion
                             AsciiTag(0x0009, "Harbour Photo Club"),        // OwnerName
                             LongTag(0x0010, {0x80000285}),                 // CanonModelID
                             AsciiTag(0x0095, "EF24-105mm f/4L IS USM")});  // LensModel
  }
  ExifTag note{0x927C, 7, w.Size() - noteStart, {}, noteStart};  // MakerNote, where it was written

  const uint32_t interop =
      w.Directory({AsciiTag(0x0001, "R98"), BytesTag(0x0002, 7, {'0', '1', '0', '0'})});
  std::vector<uint8_t> comment = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
  for (char c : std::string("Harbour at dawn")) comment.push_back(static_cast<uint8_t>(c));
  const uint32_t exif = w.Directory({
      RationalTag(0x829A, {{1, 250}}),                               // ExposureTime
      RationalTag(0x829D, {{56, 10}}),                               // FNumber
      ShortTag(0x8822, {1}),                                         // ExposureProgram: manual
      ShortTag(0x8827, {400}),                                       // ISO
      BytesTag(0x9000, 7, {'0', '2', '3', '0'}),                     // ExifVersion
      AsciiTag(0x9003, "2024:05:06 07:08:09"),                       // DateTimeOriginal
      AsciiTag(0x9004, "2024:05:06 07:08:09"),                       // CreateDate
      BytesTag(0x9101, 7, {1, 2, 3, 0}),                             // ComponentsConfiguration
      RationalTag(0x9102, {{4, 1}}),                                 // CompressedBitsPerPixel
      RationalTag(0x9204, {{static_cast<uint32_t>(-7), 10}}, true),  // ExposureCompensation
      RationalTag(0x9205, {{497, 100}}),                             // MaxApertureValue
      ShortTag(0x9207, {5}),                                         // MeteringMode
      ShortTag(0x9208, {0}),                                         // LightSource
      ShortTag(0x9209, {16}),                                        // Flash
      RationalTag(0x920A, {{500, 10}}),                              // FocalLength
      note,
      BytesTag(0x9286, 7, comment),                                     // UserComment
      BytesTag(0xA000, 7, {'0', '1', '0', '0'}),                        // FlashpixVersion
      ShortTag(0xA001, {1}),                                            // ColorSpace
      LongTag(0xA002, {6000}),                                          // PixelXDimension
      LongTag(0xA003, {4000}),                                          // PixelYDimension
      LongTag(0xA005, {interop}),                                       // InteropIFD
      BytesTag(0xA300, 7, {3}),                                         // FileSource
      BytesTag(0xA301, 7, {1}),                                         // SceneType
      ShortTag(0xA401, {0}),                                            // CustomRendered
      ShortTag(0xA402, {1}),                                            // ExposureMode: manual
      ShortTag(0xA403, {0}),                                            // WhiteBalance
      RationalTag(0xA404, {{16, 16}}),                                  // DigitalZoomRatio
      ShortTag(0xA405, {75}),                                           // FocalLengthIn35mmFormat
      ShortTag(0xA406, {0}),                                            // SceneCaptureType
      ShortTag(0xA408, {0}),                                            // Contrast
      ShortTag(0xA409, {0}),                                            // Saturation
      ShortTag(0xA40A, {0}),                                            // Sharpness
      RationalTag(0xA432, {{160, 10}, {500, 10}, {35, 10}, {56, 10}}),  // LensInfo
      AsciiTag(0xA434, sony ? "E PZ 16-50mm F3.5-5.6 OSS" : "EF24-105mm f/4L IS USM"),
  });
  const uint32_t gps = w.Directory({
      BytesTag(0x0000, 1, {2, 3, 0, 0}),                     // GPSVersionID
      AsciiTag(0x0001, "N"),                                 // GPSLatitudeRef
      RationalTag(0x0002, {{52, 1}, {30, 1}, {1234, 100}}),  // GPSLatitude
      AsciiTag(0x0003, "E"),                                 // GPSLongitudeRef
      RationalTag(0x0004, {{13, 1}, {24, 1}, {5678, 100}}),  // GPSLongitude
      BytesTag(0x0005, 1, {0}),                              // GPSAltitudeRef
      RationalTag(0x0006, {{34, 1}}),                        // GPSAltitude
      RationalTag(0x0007, {{7, 1}, {8, 1}, {9, 1}}),         // GPSTimeStamp
      AsciiTag(0x001D, "2024:05:06"),                        // GPSDateStamp
  });
  const uint32_t thumb = w.Bytes(thumbnail);
  const uint32_t ifd1 =
      w.Directory({ShortTag(0x0103, {6}), RationalTag(0x011A, {{72, 1}}),
                   RationalTag(0x011B, {{72, 1}}), ShortTag(0x0128, {2}), LongTag(0x0201, {thumb}),
                   LongTag(0x0202, {static_cast<uint32_t>(thumbnail.size())})});
  const uint32_t ifd0 = w.Directory(
      {AsciiTag(0x010F, sony ? "SONY" : "Canon"),
       AsciiTag(0x0110, sony ? "ILCE-6000" : "Canon EOS 5D Mark III"),
       ShortTag(0x0112, {6}),  // turned: the export writes it upright
       RationalTag(0x011A, {{350, 1}}), RationalTag(0x011B, {{350, 1}}), ShortTag(0x0128, {2}),
       AsciiTag(0x0131, sony ? "ILCE-6000 v3.20" : "Firmware 1.3.3"),
       AsciiTag(0x0132, "2024:05:06 07:08:09"), ShortTag(0x0213, {2}), LongTag(0x8769, {exif}),
       LongTag(0x8825, {gps})},
      {}, ifd1);
  return w.Finish(ifd0);
}

// `jpeg` with `exif` (a TIFF structure) as its APP1 segment right after SOI, its own APP0 and
// APP1 segments dropped.
inline std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& jpeg,
                                         const std::vector<uint8_t>& exif) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  const size_t length = exif.size() + 8;
  out.insert(out.end(),
             {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), exif.begin(), exif.end());
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const uint8_t marker = jpeg[pos + 1];
    const size_t len = (static_cast<size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
    if (marker != 0xE0 && marker != 0xE1) break;
    pos += 2 + len;
  }
  out.insert(out.end(), jpeg.begin() + static_cast<long>(pos), jpeg.end());
  return out;
}

}  // namespace vantrel::test
