#pragma once
// Photos laid out byte by byte for the culling tests: TIFF structures with a rating and an XMP
// packet, JPEG files with EXIF and XMP segments. Only the structure a metadata reader walks is
// there; the scan is a few bytes of nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test::tag_fixtures {

using Bytes = std::vector<uint8_t>;

inline const std::string kXmp =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
    "</rdf:RDF></x:xmpmeta>";

inline void Append(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}
inline void Append(Bytes& b, const Bytes& s) {
  b.insert(b.end(), s.begin(), s.end());
}
inline void Be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}
inline void Le16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// A TIFF structure whose directory 0 holds an image width, the rating (when >= 0) and the XMP
// packet (when not empty), in either byte order; `magic` 42 or a RAW maker's own.
inline Bytes Tiff(int rating, const std::string& xmp, bool bigEndian = false, uint16_t magic = 42) {
  Bytes b;
  auto u16 = [&](uint32_t v) { bigEndian ? Be16(b, v) : Le16(b, v); };
  auto u32 = [&](uint32_t v) { bigEndian ? Be32(b, v) : Le32(b, v); };
  Append(b, bigEndian ? "MM" : "II");
  u16(magic);
  u32(8);
  const uint16_t count = static_cast<uint16_t>(1 + (rating >= 0) + !xmp.empty());
  u16(count);
  const uint32_t data = 8 + 2 + count * 12u + 4;
  u16(256), u16(3), u32(1), u16(640), u16(0);  // ImageWidth
  if (!xmp.empty()) u16(700), u16(1), u32(static_cast<uint32_t>(xmp.size())), u32(data);
  if (rating >= 0) u16(0x4746), u16(3), u32(1), u16(static_cast<uint32_t>(rating)), u16(0);
  u32(0);
  Append(b, xmp);
  return b;
}

inline Bytes JpegSegment(uint8_t marker, const Bytes& payload) {
  Bytes b{0xFF, marker};
  Be16(b, static_cast<uint32_t>(payload.size() + 2));
  Append(b, payload);
  return b;
}

inline Bytes XmpApp1(const std::string& xmp) {
  Bytes p;
  Append(p, std::string("http://ns.adobe.com/xap/1.0/\0", 29));
  Append(p, xmp);
  return JpegSegment(0xE1, p);
}

inline Bytes ExifApp1(int rating) {
  Bytes p;
  Append(p, std::string("Exif\0\0", 6));
  Append(p, Tiff(rating, ""));
  return JpegSegment(0xE1, p);
}

// SOI, the segments, a scan of a few bytes, EOI; `afterScan` lies behind the scan's start.
inline Bytes Jpeg(const std::vector<Bytes>& segments, const std::vector<Bytes>& afterScan = {}) {
  Bytes b{0xFF, 0xD8};
  Append(b, JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  for (const Bytes& s : segments) Append(b, s);
  Append(b, JpegSegment(0xDA, {1, 1, 0, 0, 63, 0}));
  Append(b, Bytes{0x12, 0x34, 0x56});
  for (const Bytes& s : afterScan) Append(b, s);
  Append(b, Bytes{0xFF, 0xD9});
  return b;
}

}  // namespace vantrel::test::tag_fixtures
