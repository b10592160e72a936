/*
 * Pulls a photo's embedded XMP packet and its EXIF rating out of a file, by checking the leading
 * bytes for JPEG, PNG, WebP, ISO boxes (HEIF, AVIF, CR3, JPEG 2000), Fujifilm RAF or bare TIFF and
 * walking only the structures that can hold them. Every reader goes through a Source, which keeps
 * reads inside the file and charges them against one budget for the whole search. Each reader
 * fills a single EmbeddedTags and, for the XMP packet, skips further candidates once one is found.
 * Both entry points build a Source, from a file descriptor or from memory, and hand it to ReadAny.
 */
#include "core/culling/embedded_tags.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace vantrel {
namespace {

// kMaxPacket caps any single packet or item assembled in memory; kMaxBytesRead is the total a
// single Source may read, however many structures it visits.
constexpr size_t kMaxPacket = size_t{16} << 20;
constexpr uint64_t kMaxBytesRead = uint64_t{32} << 20;
constexpr size_t kHeadBytes = size_t{8} << 10;  // one read serves the first structures of most files
// Caps on segments, chunks, boxes and directory entries walked, so a file whose structures loop or
// repeat ends the search rather than spinning.
constexpr int kMaxJpegSegments = 1024;
constexpr int kMaxChunks = 100000;
constexpr int kMaxBoxes = 4096;
constexpr uint32_t kMaxIfdEntries = 1000;
// A meta box is copied whole into memory, so only boxes up to 4 MiB are parsed.
constexpr uint64_t kMaxMetaBox = uint64_t{4} << 20;

constexpr char kJpegXmpId[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL: 29 bytes
constexpr uint8_t kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                  0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// Little-endian counterpart of Be32, for RIFF sizes and "II" TIFF structures.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Positional reads of exactly the bytes asked for, within the file and within a budget for the
// whole search; the file's head is read once and served from memory.
class Source {
 public:
  using ReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

  // The second resize shrinks the head to what the read returned, so a short read leaves only
  // valid bytes in it; with headBytes 0 every read goes to readAt_.
  Source(ReadAt readAt, uint64_t size, size_t headBytes) : readAt_(std::move(readAt)), size_(size) {
    head_.resize(static_cast<size_t>(std::min<uint64_t>(size, headBytes)));
    head_.resize(head_.empty() ? 0 : readAt_(0, head_.data(), head_.size()));
  }

  uint64_t Size() const { return size_; }

  bool Read(uint64_t offset, void* out, size_t n) {
    // Bounds are checked as `n > size_ - offset` so offset + n cannot overflow; e.g. size 100,
    // offset 90, n 20 gives 20 > 10 and fails.
    if (offset > size_ || n > size_ - offset || n > budget_) return false;
    if (n == 0) return true;
    // Reads served from the head still use up the budget, so the limit is on bytes handed out, not
    // on system calls.
    budget_ -= n;
    // The head only serves reads wholly inside it; one straddling its end goes to readAt_ in full.
    if (offset + n <= head_.size()) {
      std::memcpy(out, head_.data() + offset, n);
      return true;
    }
    // A short read counts as failure.
    return readAt_(offset, static_cast<uint8_t*>(out), n) == n;
  }

  // On failure `out` is left empty, so callers that test `out.xmp.empty()` simply see no packet
  // and keep searching.
  bool ReadBytes(uint64_t offset, uint64_t n, std::string& out) {
    if (n > kMaxPacket) return false;
    out.resize(static_cast<size_t>(n));
    if (Read(offset, out.data(), out.size())) return true;
    out.clear();
    return false;
  }

 private:
  ReadAt readAt_;
  uint64_t size_;
  uint64_t budget_ = kMaxBytesRead;
  std::vector<uint8_t> head_;
};

// Bytes already in memory, as a Source (an HEIF item, a chunk).
Source MemorySource(std::span<const uint8_t> bytes) {
  // The lambda holds the span, so the bytes must outlive the Source; headBytes 0 means no head
  // copy is made.
  return Source(
      [bytes](uint64_t offset, uint8_t* out, size_t n) -> size_t {
        if (offset > bytes.size() || n > bytes.size() - offset) return 0;
        std::memcpy(out, bytes.data() + offset, n);
        return n;
      },
      bytes.size(), 0);
}

// Only trailing NULs are removed; NULs inside the packet stay.
void TrimPacket(std::string& packet) {
  while (!packet.empty() && packet.back() == '\0') packet.pop_back();
}

// Directory 0 of a TIFF structure lying in [base, limit) of the source (offsets are counted from
// base): tag 700, the XMP packet (when `withXmp`), and 0x4746, the rating.
void ReadTiffDirectory0(Source& s, uint64_t base, uint64_t limit, bool withXmp, EmbeddedTags& out) {
  // Clamping lets callers pass an end past the file, as a TIFF directory bounded by its
  // container's declared size.
  if (limit > s.Size()) limit = s.Size();
  uint8_t h[8];
  if (base > limit || limit - base < 8 || !s.Read(base, h, 8)) return;
  bool be;
  if (h[0] == 'I' && h[1] == 'I')
    be = false;
  else if (h[0] == 'M' && h[1] == 'M')
    be = true;
  else
    return;
  // Little-endian 16-bit read written inline; the 32-bit one uses Le32.
  auto u16 = [be](const uint8_t* p) {
    return be ? Be16(p) : static_cast<uint16_t>(p[1] << 8 | p[0]);
  };
  auto u32 = [be](const uint8_t* p) { return be ? Be32(p) : Le32(p); };
  // TIFF's 42; Olympus ("RO", "RS") and Panasonic (0x55) RAW files use their own.
  const uint16_t magic = u16(h + 2);
  if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55) return;
  const uint64_t span = limit - base;
  const uint32_t ifd = u32(h + 4);
  uint8_t countBytes[2];
  // The directory offset is relative to base; below 8 it would point into the header, and it must
  // leave two bytes for the entry count.
  if (ifd < 8 || ifd > span - 2 || !s.Read(base + ifd, countBytes, 2)) return;
  const uint32_t count = u16(countBytes);
  // Entries are 12 bytes each; the product is taken in 64 bits so a large count cannot wrap before
  // the bounds check.
  if (count == 0 || count > kMaxIfdEntries || uint64_t{count} * 12 > span - ifd - 2) return;
  std::vector<uint8_t> entries(size_t{count} * 12);
  if (!s.Read(base + ifd + 2, entries.data(), entries.size())) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = &entries[size_t{i} * 12];
    const uint16_t tag = u16(e), type = u16(e + 2);
    const uint32_t n = u32(e + 4);
    if (tag == 700 && withXmp && out.xmp.empty() && (type == 1 || type == 2 || type == 7) &&
        n > 0) {
      // Values of four bytes or fewer sit in the entry itself at e + 8; longer ones are an offset
      // from base.
      if (n <= 4) {
        out.xmp.assign(reinterpret_cast<const char*>(e + 8), n);
      } else {
        const uint32_t at = u32(e + 8);
        if (at <= span && n <= span - at) s.ReadBytes(base + at, n, out.xmp);
      }
      TrimPacket(out.xmp);
    } else if (tag == 0x4746 && !out.exifRating && n >= 1 && (type == 3 || type == 4)) {
      // A SHORT (type 3) is read from the first two bytes of the value field, a LONG from all
      // four; values above 5 are capped, so 7 becomes 5.
      const uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
      out.exifRating = static_cast<int>(std::min<uint32_t>(v, 5));
    }
  }
}

void ReadJpeg(Source& s, uint64_t start, EmbeddedTags& out) {
  // Skips the two-byte start-of-image marker.
  uint64_t pos = start + 2;
  bool exifSeen = false;
  for (int segments = 0; segments < kMaxJpegSegments; ++segments) {
    uint8_t m[4];
    // Four bytes are read even for markers without a length, so a segment that ends exactly at the
    // file's end stops the walk.
    if (!s.Read(pos, m, 4) || m[0] != 0xFF) return;
    // A fill byte advances by one so the next read starts at the following 0xFF.
    if (m[1] == 0xFF) {  // a fill byte
      ++pos;
      continue;
    }
    if (m[1] == 0xDA || m[1] == 0xD9) return;  // the scan: no metadata after it
    // Standalone markers (0x01, RST0 to RST7, SOI) carry no length field.
    if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD8)) {
      pos += 2;
      continue;
    }
    // The length counts itself but not the marker, so the next segment is at pos + 2 + length.
    const uint32_t length = Be16(m + 2);
    if (length < 2) return;
    if (m[1] == 0xE1) {
      const uint64_t payload = pos + 4, end = pos + 2 + length;
      const size_t payloadSize = length - 2;
      uint8_t id[sizeof kJpegXmpId];
      // The identifier read is limited to the payload so a short segment is not read past its end.
      const size_t idSize = std::min(payloadSize, sizeof id);
      if (s.Read(payload, id, idSize)) {
        // Only the first Exif segment is parsed; its TIFF structure starts after the six-byte
        // header and is bounded by the segment's end.
        if (!exifSeen && idSize >= 6 && std::memcmp(id, "Exif\0\0", 6) == 0) {
          exifSeen = true;
          ReadTiffDirectory0(s, payload + 6, end, false, out);
        } else if (out.xmp.empty() && idSize == sizeof id &&
                   std::memcmp(id, kJpegXmpId, sizeof id) == 0) {
          s.ReadBytes(payload + sizeof id, payloadSize - sizeof id, out.xmp);
          TrimPacket(out.xmp);
        }
      }
    }
    // Stops as soon as both have been seen, without walking the remaining segments.
    if (exifSeen && !out.xmp.empty()) return;
    pos += 2 + length;
  }
}

// A deflated iTXt text, at most kMaxPacket bytes of it.
bool Inflate(std::span<const uint8_t> in, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  out.clear();
  int rc = Z_OK;
  // Output grows in 64 KiB steps up to kMaxPacket; the loop ends on stream end, an error, or the
  // cap.
  while (rc == Z_OK) {
    if (out.size() >= kMaxPacket) break;
    const size_t have = out.size();
    out.resize(std::min(kMaxPacket, have + 65536));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = static_cast<uInt>(out.size() - have);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
  }
  inflateEnd(&z);
  // A stream cut short, corrupt, or larger than the cap yields an empty result, never a truncated
  // packet.
  if (rc != Z_STREAM_END) out.clear();
  return rc == Z_STREAM_END;
}

// iTXt: keyword NUL, compression flag, method, language NUL, translated keyword NUL, text.
void ReadPngXmp(std::span<const uint8_t> chunk, EmbeddedTags& out) {
  // The keyword with its NUL is 18 bytes, so chunk[18] is the compression flag and chunk[19] the
  // method.
  static constexpr std::string_view kKeyword("XML:com.adobe.xmp\0", 18);
  if (chunk.size() < kKeyword.size() + 2 ||
      std::memcmp(chunk.data(), kKeyword.data(), kKeyword.size()) != 0)
    return;
  const bool compressed = chunk[18] != 0;
  // Compressed text is accepted only with method 0.
  if (compressed && chunk[19] != 0) return;
  size_t pos = 20;
  // Each pass steps past one NUL-terminated string; a missing NUL drops the chunk.
  for (int text = 0; text < 2; ++text) {  // the language and the translated keyword
    const auto* nul =
        static_cast<const uint8_t*>(std::memchr(chunk.data() + pos, 0, chunk.size() - pos));
    if (!nul) return;
    pos = static_cast<size_t>(nul - chunk.data()) + 1;
  }
  const auto text = chunk.subspan(pos);
  if (compressed)
    Inflate(text, out.xmp);
  else
    out.xmp.assign(reinterpret_cast<const char*>(text.data()), text.size());
  TrimPacket(out.xmp);
}

void ReadPng(Source& s, EmbeddedTags& out) {
  // Starts after the eight-byte signature; each chunk is length, type, data and a four-byte CRC,
  // 12 bytes besides its data.
  uint64_t pos = 8;
  bool exifSeen = false;
  for (int chunks = 0; chunks < kMaxChunks; ++chunks) {
    uint8_t h[8];
    if (!s.Read(pos, h, 8)) return;
    const uint32_t length = Be32(h);
    // Lengths above 2^31 - 1 are not valid PNG.
    if (length > 0x7FFFFFFFu || std::memcmp(h + 4, "IEND", 4) == 0) return;
    // The 4096 bytes of slack allow for the iTXt header fields in front of a packet of the maximum
    // size.
    if (std::memcmp(h + 4, "iTXt", 4) == 0 && out.xmp.empty() && length <= kMaxPacket + 4096) {
      uint8_t keyword[18];
      // The keyword is checked with an 18-byte read before the whole chunk is read.
      if (length >= sizeof keyword && s.Read(pos + 8, keyword, sizeof keyword) &&
          std::memcmp(keyword, "XML:com.adobe.xmp", 18) == 0) {
        std::vector<uint8_t> chunk(length);
        if (s.Read(pos + 8, chunk.data(), chunk.size())) ReadPngXmp(chunk, out);
      }
    } else if (std::memcmp(h + 4, "eXIf", 4) == 0 && !exifSeen) {
      exifSeen = true;
      // The eXIf chunk holds a bare TIFF structure bounded by the chunk's data.
      ReadTiffDirectory0(s, pos + 8, pos + 8 + length, false, out);
    }
    if (exifSeen && !out.xmp.empty()) return;
    pos += uint64_t{length} + 12;
  }
}

void ReadWebp(Source& s, EmbeddedTags& out) {
  uint8_t riff[12];
  if (!s.Read(0, riff, 12)) return;
  // The RIFF size counts from byte 8; the end is clamped to the file size.
  const uint64_t end = std::min<uint64_t>(s.Size(), uint64_t{Le32(riff + 4)} + 8);
  uint64_t pos = 12;
  for (int chunks = 0; chunks < kMaxChunks && pos + 8 <= end; ++chunks) {
    uint8_t h[8];
    if (!s.Read(pos, h, 8)) return;
    const uint32_t size = Le32(h + 4);
    // A chunk that would run past the RIFF end stops the walk.
    if (size > end - pos - 8) return;
    if (std::memcmp(h, "XMP ", 4) == 0 && out.xmp.empty()) {
      s.ReadBytes(pos + 8, size, out.xmp);
      TrimPacket(out.xmp);
    } else if (std::memcmp(h, "EXIF", 4) == 0 && !out.exifRating) {
      // Some writers put the JPEG segment's "Exif\0\0" before the TIFF structure.
      uint8_t prefix[6];
      const bool jpegPrefix =
          size >= 6 && s.Read(pos + 8, prefix, 6) && std::memcmp(prefix, "Exif\0\0", 6) == 0;
      ReadTiffDirectory0(s, pos + 8 + (jpegPrefix ? 6 : 0), pos + 8 + size, false, out);
    }
    // Chunks are padded to an even size: a 5-byte chunk at pos puts the next at pos + 14.
    pos += 8 + uint64_t{size} + (size & 1);
  }
}

// ---- ISO base media boxes (HEIF, AVIF, CR3) and JPEG 2000 ----

struct Box {
  char type[4];
  uint64_t payload;  // where the contents start (after size, type and any large size)
  // One past the box's last byte.
  uint64_t end;
};

// The box at `pos`, inside [pos, limit); false when its size does not fit.
template <typename ReadFn>
bool BoxAt(ReadFn&& read, uint64_t pos, uint64_t limit, Box& box) {
  uint8_t h[16];
  // Both the 8-byte header and the read must fit before the limit.
  if (limit < pos || limit - pos < 8 || !read(pos, h, 8)) return false;
  std::memcpy(box.type, h + 4, 4);
  uint64_t size = Be32(h);
  box.payload = pos + 8;
  // Size 1 means a 64-bit size follows the type; size 0 means the box runs to the limit.
  if (size == 1) {
    if (limit - pos < 16 || !read(pos + 8, h + 8, 8)) return false;
    size = uint64_t{Be32(h + 8)} << 32 | Be32(h + 12);
    box.payload = pos + 16;
  } else if (size == 0) {
    size = limit - pos;  // to the end
  }
  // The size must cover the header and fit the limit: a declared size of 4 is under the 8-byte
  // header and rejected.
  if (size < box.payload - pos || size > limit - pos) return false;
  box.end = pos + size;
  return true;
}

// Big-endian fields of a box held in memory, every read checked.
struct Cursor {
  std::span<const uint8_t> data;
  size_t pos = 0;
  bool ok = true;

  // Once a read fails, `ok` stays false and every later read returns 0, so callers check `ok` once
  // at the end; a width of 0 reads nothing and returns 0, used for absent iloc fields.
  uint64_t Uint(size_t bytes) {
    if (!ok || bytes > 8 || data.size() - pos < bytes) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = v << 8 | data[pos + i];
    pos += bytes;
    return v;
  }
  // Returns the text up to the next NUL and moves past it.
  std::string_view CString() {
    if (!ok) return {};
    const auto* nul =
        static_cast<const uint8_t*>(std::memchr(data.data() + pos, 0, data.size() - pos));
    if (!nul) {  // a string running to the box's end (allowed for the last one)
      std::string_view s(reinterpret_cast<const char*>(data.data() + pos), data.size() - pos);
      pos = data.size();
      return s;
    }
    std::string_view s(reinterpret_cast<const char*>(data.data() + pos),
                       static_cast<size_t>(nul - (data.data() + pos)));
    pos += s.size() + 1;
    return s;
  }
};

struct Extent {
  uint64_t offset = 0, length = 0;
};

struct Item {
  char type[4] = {};
  std::string contentType, encoding;
  int construction = 0;
  std::vector<Extent> extents;
};

// The children of a box held in memory, as spans of their contents.
template <typename Visit>
void ForEachChild(std::span<const uint8_t> contents, Visit&& visit) {
  // Reads are bounds-checked the same way as Source::Read, against the box contents.
  const auto read = [contents](uint64_t at, uint8_t* out, size_t n) {
    if (at > contents.size() || n > contents.size() - at) return false;
    std::memcpy(out, contents.data() + at, n);
    return true;
  };
  uint64_t pos = 0;
  // A child whose size does not fit ends the walk; earlier children are still visited.
  for (int boxes = 0; boxes < kMaxBoxes && pos < contents.size(); ++boxes) {
    Box box;
    if (!BoxAt(read, pos, contents.size(), box)) return;
    visit(box, contents.subspan(box.payload, box.end - box.payload));
    pos = box.end;
  }
}

// Item info: version 2 and later carry a 16-bit (v2) or 32-bit id, a four-character type and, for
// "mime" items, a content type and optional encoding; earlier versions are taken as mime items.
void ReadInfe(std::span<const uint8_t> contents, std::map<uint32_t, Item>& items) {
  Cursor c{contents};
  const auto version = c.Uint(1);
  c.Uint(3);  // flags
  uint32_t id;
  Item item;
  if (version >= 2) {
    id = static_cast<uint32_t>(c.Uint(version == 2 ? 2 : 4));
    c.Uint(2);  // protection index
    const uint64_t type = c.Uint(4);
    // The type is stored high byte first, so its characters come out in file order.
    for (int i = 0; i < 4; ++i) item.type[i] = static_cast<char>(type >> (24 - 8 * i));
    c.CString();  // name
    if (std::memcmp(item.type, "mime", 4) == 0) {
      item.contentType = c.CString();
      // The encoding string is optional and read only if bytes remain.
      if (c.ok && c.pos < contents.size()) item.encoding = c.CString();
    }
  } else {
    id = static_cast<uint32_t>(c.Uint(2));
    c.Uint(2);
    c.CString();  // name
    item.contentType = c.CString();
    std::memcpy(item.type, "mime", 4);
    if (c.ok && c.pos < contents.size()) item.encoding = c.CString();
  }
  // An entry with truncated fields is dropped; a repeated id replaces the earlier entry.
  if (c.ok) items[id] = std::move(item);
}

// Item locations: field widths are nibbles in two bytes, index fields exist only in versions 1 and
// 2, and each extent offset is added to the item's base offset.
void ReadIloc(std::span<const uint8_t> contents, std::map<uint32_t, Item>& items) {
  Cursor c{contents};
  const auto version = c.Uint(1);
  c.Uint(3);
  const auto sizes = c.Uint(1), more = c.Uint(1);
  const size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
  const size_t indexSize = (version == 1 || version == 2) ? (more & 15) : 0;
  // The item count and ids are 16 bits before version 2, 32 bits from it.
  const uint64_t count = c.Uint(version < 2 ? 2 : 4);
  for (uint64_t i = 0; i < count && c.ok; ++i) {
    const auto id = static_cast<uint32_t>(c.Uint(version < 2 ? 2 : 4));
    // The construction method is the low four bits of a 16-bit field, present only in versions 1
    // and 2.
    const int construction = (version == 1 || version == 2) ? static_cast<int>(c.Uint(2) & 15) : 0;
    c.Uint(2);  // data reference
    const uint64_t base = c.Uint(baseSize);
    const uint64_t extents = c.Uint(2);
    std::vector<Extent> list;
    for (uint64_t e = 0; e < extents && c.ok; ++e) {
      c.Uint(indexSize);
      Extent x;
      x.offset = base + c.Uint(offsetSize);
      x.length = c.Uint(lengthSize);
      list.push_back(x);
    }
    const auto it = items.find(id);
    // An item whose record was truncated, or that has no infe entry, keeps no extents.
    if (c.ok && it != items.end()) {
      it->second.construction = construction;
      it->second.extents = std::move(list);
    }
  }
}

// An item's bytes: extents in the file (construction 0) or in the meta box's idat (1).
bool ItemBytes(Source& s, const Item& item, std::span<const uint8_t> idat,
               std::vector<uint8_t>& out) {
  // Concatenates the item's extents; a length of 0 means to the end of the file or of idat, and
  // the total stays within kMaxPacket.
  out.clear();
  for (const Extent& x : item.extents) {
    uint64_t length = x.length;
    if (item.construction == 0) {
      if (x.offset > s.Size()) return false;
      if (length == 0) length = s.Size() - x.offset;  // to the end of the file
      // Written as kMaxPacket - out.size(), which cannot underflow because out never exceeds
      // kMaxPacket.
      if (length > kMaxPacket - out.size()) return false;
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(length));
      if (!s.Read(x.offset, out.data() + at, static_cast<size_t>(length))) return false;
    } else if (item.construction == 1) {
      if (x.offset > idat.size()) return false;
      if (length == 0) length = idat.size() - x.offset;
      if (length > idat.size() - x.offset || length > kMaxPacket - out.size()) return false;
      out.insert(out.end(), idat.begin() + static_cast<ptrdiff_t>(x.offset),
                 idat.begin() + static_cast<ptrdiff_t>(x.offset + length));
    } else {
      return false;
    }
  }
  // An item with no extents or only empty data counts as not found.
  return !out.empty();
}

void ReadHeifMeta(Source& s, std::span<const uint8_t> meta, EmbeddedTags& out) {
  // The meta box is a full box: four bytes of version and flags precede its children.
  if (meta.size() < 4) return;
  std::map<uint32_t, Item> items;
  std::span<const uint8_t> iloc, idat;
  ForEachChild(meta.subspan(4), [&](const Box& box, std::span<const uint8_t> contents) {
    if (std::memcmp(box.type, "iinf", 4) == 0) {
      // version, flags and the entry count (16 or 32 bits), then the "infe" boxes
      const size_t skip = contents.size() >= 1 && contents[0] == 0 ? 6 : 8;
      if (contents.size() >= skip)
        ForEachChild(contents.subspan(skip), [&](const Box& entry, std::span<const uint8_t> c) {
          if (std::memcmp(entry.type, "infe", 4) == 0) ReadInfe(c, items);
        });
    } else if (std::memcmp(box.type, "iloc", 4) == 0) {
      iloc = contents;
    } else if (std::memcmp(box.type, "idat", 4) == 0) {
      idat = contents;
    }
  });
  // Locations are applied after every child has been seen, so iinf and iloc may come in either
  // order; a missing iloc leaves every item without extents.
  ReadIloc(iloc, items);
  std::vector<uint8_t> bytes;
  // Items are visited in id order, so the lowest-numbered matching item wins for each field.
  for (const auto& [id, item] : items) {
    if (out.xmp.empty() && std::memcmp(item.type, "mime", 4) == 0 &&
        item.contentType == "application/rdf+xml" && item.encoding.empty() &&
        ItemBytes(s, item, idat, bytes)) {
      out.xmp.assign(bytes.begin(), bytes.end());
      TrimPacket(out.xmp);
    } else if (!out.exifRating && std::memcmp(item.type, "Exif", 4) == 0 &&
               ItemBytes(s, item, idat, bytes) && bytes.size() >= 4) {
      // The item starts with the offset of the TIFF header from the end of that field.
      const uint32_t offset = Be32(bytes.data());
      // The TIFF header sits at 4 + offset; an offset of 6 places it at byte 10, and offsets
      // beyond the item are rejected.
      if (offset <= bytes.size() - 4) {
        Source exif = MemorySource(bytes);
        ReadTiffDirectory0(exif, 4 + uint64_t{offset}, bytes.size(), false, out);
      }
    }
  }
}

// Only top-level boxes are walked; meta is parsed in memory, and a uuid box whose first 16 payload
// bytes match kXmpUuid carries the packet after them.
void ReadBoxes(Source& s, EmbeddedTags& out) {
  const auto read = [&s](uint64_t at, uint8_t* o, size_t n) { return s.Read(at, o, n); };
  uint64_t pos = 0;
  for (int boxes = 0; boxes < kMaxBoxes && pos < s.Size(); ++boxes) {
    Box box;
    if (!BoxAt(read, pos, s.Size(), box)) return;
    const uint64_t size = box.end - box.payload;
    if (std::memcmp(box.type, "meta", 4) == 0 && size <= kMaxMetaBox) {
      std::vector<uint8_t> meta(static_cast<size_t>(size));
      if (s.Read(box.payload, meta.data(), meta.size())) ReadHeifMeta(s, meta, out);
    } else if (std::memcmp(box.type, "uuid", 4) == 0 && out.xmp.empty() && size > 16) {
      uint8_t uuid[16];
      if (s.Read(box.payload, uuid, 16) && std::memcmp(uuid, kXmpUuid, 16) == 0) {
        s.ReadBytes(box.payload + 16, size - 16, out.xmp);
        TrimPacket(out.xmp);
      }
    }
    pos = box.end;
  }
}

// Fujifilm's RAF: a header pointing at a camera JPEG, whose EXIF carries the rating.
void ReadRaf(Source& s, EmbeddedTags& out) {
  uint8_t h[8];
  // The big-endian JPEG offset is at byte 84; an offset below 92 would point back into the header
  // bytes just read.
  if (!s.Read(84, h, 8)) return;
  const uint32_t offset = Be32(h);
  uint8_t soi[3];
  // Requires the start-of-image marker and the first byte of the next marker before walking the
  // JPEG.
  if (offset < 92 || !s.Read(offset, soi, 3) || soi[0] != 0xFF || soi[1] != 0xD8 || soi[2] != 0xFF)
    return;
  ReadJpeg(s, offset, out);
}

void ReadAny(Source& s, EmbeddedTags& out) {
  uint8_t h[16] = {};
  // Files shorter than 16 bytes compare only what was read; `starts` never matches beyond n.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(s.Size(), sizeof h));
  if (!s.Read(0, h, n)) return;
  auto starts = [&](const char* magic, size_t len, size_t at = 0) {
    return n >= at + len && std::memcmp(h + at, magic, len) == 0;
  };
  if (starts("\xFF\xD8\xFF", 3))
    ReadJpeg(s, 0, out);
  else if (starts("\x89PNG\r\n\x1A\n", 8))
    ReadPng(s, out);
  else if (starts("RIFF", 4) && starts("WEBP", 4, 8))
    ReadWebp(s, out);
  else if (starts("ftyp", 4, 4) || starts("\0\0\0\x0CjP  \r\n\x87\n", 12))
    ReadBoxes(s, out);
  else if (starts("FUJIFILMCCD-RAW ", 16))
    ReadRaf(s, out);
  else if (starts("II", 2) || starts("MM", 2))
    ReadTiffDirectory0(s, 0, s.Size(), true, out);
}

}  // namespace

EmbeddedTags ReadEmbeddedTags(int fd, uint64_t size) {
  Source s(
      [fd](uint64_t offset, uint8_t* out, size_t n) -> size_t {
        size_t done = 0;
        while (done < n) {
          const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) break;
          done += static_cast<size_t>(got);
        }
        return done;
      },
      size, kHeadBytes);
  EmbeddedTags out;
  ReadAny(s, out);
  return out;
}

// The span must stay valid for the call; nothing from it is kept in the result except copied
// strings.
EmbeddedTags ReadEmbeddedTagsFromBytes(std::span<const uint8_t> file) {
  Source s = MemorySource(file);
  EmbeddedTags out;
  ReadAny(s, out);
  return out;
}

}  // namespace vantrel
