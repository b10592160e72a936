/*
 * Finds the largest picture JPEG inside a RAW container by walking the container's own structure.
 * FindLargestEmbeddedJpeg picks a walker from the file's signature: a TIFF header goes to
 * TiffWalker, an "ftyp" box goes to BoxWalker, and a RAF header is read directly. Every candidate
 * offset and length goes to one Collector. The Collector checks the bounds, asks PictureJpegSize
 * for the frame size, and keeps the best candidate. Orientation comes from the first IFD of the
 * main TIFF chain or from a CMT1 box. The constants cap depth and counts so that damaged data ends
 * the walk early.
 */
#include "core/io/raw_embedded_jpeg.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "core/params/tiff_structure.h"

namespace vantrel {
namespace {

using Bytes = std::span<const uint8_t>;

// Limits that keep a hostile file from making us walk for long.
constexpr int kMaxTiffDepth = 6;
constexpr int kMaxIfds = 256;
constexpr uint32_t kMaxEntries = 4096;
// Applies per SubIFD or EXIF entry: at most this many child offsets are taken from one entry.
constexpr uint32_t kMaxSubIfds = 64;
constexpr int kMaxBoxDepth = 8;
// boxes_ counts boxes across every nesting level of one BoxWalker, so once it passes this limit
// every level stops.
constexpr int kMaxBoxes = 20000;

// Written as a subtraction so that offset + length cannot overflow; offset is checked first, so
// the subtraction cannot wrap. Example: size 100, offset 90, length 20 gives 20 > 10, so false.
bool Fits(Bytes data, uint64_t offset, uint64_t length) {
  return offset <= data.size() && length <= data.size() - offset;
}

struct Candidate {
  size_t offset = 0, length = 0;
  int width = 0, height = 0;
};

// Keeps the best candidate seen so far.
class Collector {
 public:
  explicit Collector(Bytes file) : file_(file) {}
  // Offsets are into the whole file. A candidate wins on more pixels; on equal pixels it wins only
  // when it is strictly longer. Example: 6000x4000 beats 1620x1080.
  void Offer(uint64_t offset, uint64_t length) {
    if (length < 4 || !Fits(file_, offset, length)) return;
    const Bytes jpeg = file_.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
    const auto size = PictureJpegSize(jpeg);
    if (!size) return;
    const uint64_t pixels = uint64_t(size->first) * uint64_t(size->second);
    const uint64_t bestPixels = uint64_t(best_.width) * uint64_t(best_.height);
    if (found_ && (pixels < bestPixels || (pixels == bestPixels && length <= best_.length))) return;
    best_ = {static_cast<size_t>(offset), static_cast<size_t>(length), size->first, size->second};
    found_ = true;
  }
  bool Found() const { return found_; }
  const Candidate& Best() const { return best_; }

 private:
  Bytes file_;
  Candidate best_;
  bool found_ = false;
};

// ---- TIFF --------------------------------------------------------------------------------------

class TiffWalker {
 public:
  // `tiff` is the TIFF structure (offsets inside it are relative to its start); `fileOffset` is
  // where it starts in the whole file the collector sees.
  TiffWalker(Bytes tiff, size_t fileOffset, Collector* collector)
      : d_(tiff), base_(fileOffset), collector_(collector) {}

  // Reads the header; false when this is no TIFF structure.
  bool Header(uint32_t& firstIfd) {
    // Eight bytes: the byte order, a 16-bit magic and the 32-bit offset of the first IFD.
    if (d_.size() < 8) return false;
    if (d_[0] == 'I' && d_[1] == 'I') {
      little_ = true;
    } else if (d_[0] == 'M' && d_[1] == 'M') {
      little_ = false;
    } else {
      return false;
    }
    // little_ is already set, so the magic is read in the file's own byte order.
    const uint16_t magic = U16(2);
    // 42 TIFF; "RO"/"RS" Olympus ORF; 0x55 Panasonic RW2.
    if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55) return false;
    firstIfd = U32(4);
    return true;
  }

  // Walks the chain starting at `ifd`; `top` marks the main chain, whose first IFD carries the
  // orientation of the shot.
  void Chain(uint32_t ifd, int depth, bool top) {
    bool first = true;
    // visited_ is shared by every chain this walker follows, so kMaxIfds caps all IFDs together,
    // and an IFD reached twice is walked once.
    while (ifd != 0 && visited_.size() < static_cast<size_t>(kMaxIfds)) {
      if (!visited_.insert(ifd).second) return;  // a loop
      const uint32_t next = Ifd(ifd, depth, top && first);
      first = false;
      ifd = next;
    }
  }

  int Orientation() const { return orientation_; }

 private:
  // Does no bounds check; every caller has checked the bytes with Fits or with the header size
  // first.
  uint16_t U16(size_t at) const {
    return little_ ? uint16_t(d_[at] | d_[at + 1] << 8) : uint16_t(d_[at] << 8 | d_[at + 1]);
  }
  uint32_t U32(size_t at) const {
    return little_ ? uint32_t(d_[at]) | uint32_t(d_[at + 1]) << 8 | uint32_t(d_[at + 2]) << 16 |
                         uint32_t(d_[at + 3]) << 24
                   : uint32_t(d_[at]) << 24 | uint32_t(d_[at + 1]) << 16 | uint32_t(d_[at + 2]) << 8 |
                         uint32_t(d_[at + 3]);
  }
  static uint32_t TypeSize(uint16_t type) { return static_cast<uint32_t>(tiff::TypeSize(type)); }

  // Returns the next IFD's offset (0 at the end or on damage).
  uint32_t Ifd(uint32_t at, int depth, bool orientationHere) {
    // An IFD is a 16-bit count, 12 bytes per entry and a 4-byte next offset. Example: count 10 at
    // offset 8 needs bytes 8 to 133.
    if (!Fits(d_, at, 2)) return 0;
    const uint32_t count = U16(at);
    if (count == 0 || count > kMaxEntries || !Fits(d_, uint64_t(at) + 2, uint64_t(count) * 12 + 4)) return 0;
    uint64_t jif = 0, jifLength = 0, strip = 0, stripLength = 0;
    uint32_t stripCount = 0, stripLengthCount = 0;
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = at + 2 + size_t{i} * 12;
      const uint16_t tag = U16(e), type = U16(e + 2);
      const uint32_t n = U32(e + 4);
      const uint32_t size = TypeSize(type);
      if (size == 0 || n == 0) continue;
      const uint64_t bytes = uint64_t(size) * n;
      // Values of four bytes or less sit in the entry itself at e + 8; otherwise that field is an
      // offset. Example: one SHORT is inline, while five LONGs are read from the offset.
      const uint64_t valueAt = bytes <= 4 ? e + 8 : U32(e + 8);
      if (!Fits(d_, valueAt, bytes)) continue;
      auto value = [&](uint32_t k) -> uint32_t {
        return size == 2 ? U16(static_cast<size_t>(valueAt) + 2 * k) : U32(static_cast<size_t>(valueAt) + 4 * k);
      };
      // TIFF types 3 SHORT, 4 LONG and 13 IFD.
      const bool integer = type == 3 || type == 4 || type == 13;
      switch (tag) {
        case 0x0112:  // Orientation
          // Only a SHORT in the first IFD of the main chain counts; values outside 1..8 leave the
          // previous orientation.
          if (orientationHere && type == 3) {
            const uint32_t o = value(0);
            if (o >= 1 && o <= 8) orientation_ = static_cast<int>(o);
          }
          break;
        case 0x0201: if (integer) jif = value(0); break;     // JPEGInterchangeFormat
        case 0x0202: if (integer) jifLength = value(0); break;
        case 0x0111: if (integer) { strip = value(0); stripCount = n; } break;  // StripOffsets
        case 0x0117: if (integer) { stripLength = value(0); stripLengthCount = n; } break;
        case 0x014A:  // SubIFDs
        case 0x8769:  // EXIF IFD
          if (integer || type == 7)
            for (uint32_t k = 0; k < std::min(n, kMaxSubIfds) && (size == 2 || size == 4); ++k) children.push_back(value(k));
          break;
        default:
          // A blob that is itself a JPEG (Panasonic keeps its preview so).
          if (type == 7 && bytes >= 1024 && d_[valueAt] == 0xFF && d_[valueAt + 1] == 0xD8)
            collector_->Offer(base_ + valueAt, bytes);
          break;
      }
    }
    // TIFF offsets are relative to the structure's start, so base_ turns them into file offsets.
    if (jif && jifLength) collector_->Offer(base_ + jif, jifLength);
    // A single strip is offered as is; Offer rejects it when it holds lossless sensor data rather
    // than a picture.
    if (stripCount == 1 && stripLengthCount == 1 && strip && stripLength) collector_->Offer(base_ + strip, stripLength);
    // Children are walked after this IFD's own entries; from depth kMaxTiffDepth on, no child is
    // followed.
    if (depth < kMaxTiffDepth)
      for (uint32_t child : children) Chain(child, depth + 1, false);
    // The next IFD offset follows the entries; the earlier Fits check covered these four bytes.
    return U32(at + 2 + size_t{count} * 12);
  }

  Bytes d_;
  size_t base_;
  Collector* collector_;
  bool little_ = true;
  int orientation_ = 1;
  std::set<uint32_t> visited_;
};

// ---- ISO base media (CR3) ------------------------------------------------------------------------

class BoxWalker {
 public:
  BoxWalker(Bytes file, Collector* collector) : file_(file), collector_(collector) {}

  // Each box is a 32-bit big-endian size and a 4-byte type. A size of 1 means a 64-bit size
  // follows, which makes the header 16 bytes. A size of 0 means the box runs to the end of the
  // range.
  void Walk(size_t begin, size_t end, int depth) {
    size_t at = begin;
    while (at + 8 <= end && ++boxes_ <= kMaxBoxes) {
      uint64_t size = Be32(at);
      size_t header = 8;
      if (size == 1) {
        if (at + 16 > end) return;
        size = uint64_t(Be32(at + 8)) << 32 | Be32(at + 12);
        header = 16;
      } else if (size == 0) {
        size = end - at;
      }
      // A box shorter than its header or past its parent's end stops this level, and its later
      // siblings are not read.
      if (size < header || size > end - at) return;
      const size_t payload = at + header, boxEnd = static_cast<size_t>(at + size);
      const char* type = reinterpret_cast<const char*>(&file_[at + 4]);
      // The depth limit gates only the descent; PRVW, THMB and CMT1 are recognised at any depth.
      if (depth < kMaxBoxDepth) {
        if (Is(type, "moov") || Is(type, "trak") || Is(type, "mdia") || Is(type, "minf")) {
          Walk(payload, boxEnd, depth + 1);
        } else if (Is(type, "uuid") && payload + 16 <= boxEnd) {
          // Canon's uuid boxes hold boxes, some after eight bytes of their own.
          const size_t inner = payload + 16;
          // uuid boxes start with a 16-byte identifier; the walk tries the boxes right after it,
          // then eight bytes later.
          if (LooksLikeBox(inner, boxEnd)) {
            Walk(inner, boxEnd, depth + 1);
          } else if (inner + 8 <= boxEnd && LooksLikeBox(inner + 8, boxEnd)) {
            Walk(inner + 8, boxEnd, depth + 1);
          }
        }
      }
      if (Is(type, "PRVW") || Is(type, "THMB")) {
        // A few fields (size, sizes of the picture) precede the JPEG.
        for (size_t p = payload; p + 3 <= boxEnd && p < payload + 64; ++p)
          if (file_[p] == 0xFF && file_[p + 1] == 0xD8 && file_[p + 2] == 0xFF) {
            collector_->Offer(p, boxEnd - p);
            break;
          }
      } else if (Is(type, "CMT1")) {
        // The CMT1 payload is a TIFF structure; passing payload as the file offset maps its
        // offsets back into the file.
        TiffWalker tiff(file_.subspan(payload, boxEnd - payload), payload, collector_);
        uint32_t first = 0;
        if (tiff.Header(first)) {
          // Starting at kMaxTiffDepth follows only the main chain, with no SubIFDs or EXIF IFD; a
          // later CMT1 box overrides the orientation.
          tiff.Chain(first, kMaxTiffDepth, true);
          orientation_ = tiff.Orientation();
        }
      }
      at = boxEnd;
    }
  }
  int Orientation() const { return orientation_; }

 private:
  static bool Is(const char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }
  uint32_t Be32(size_t at) const {
    return uint32_t(file_[at]) << 24 | uint32_t(file_[at + 1]) << 16 | uint32_t(file_[at + 2]) << 8 | file_[at + 3];
  }
  // Accepts size 0 or a size of 8 up to the bytes left, with a type of four printable ASCII bytes
  // (0x20 to 0x7E).
  bool LooksLikeBox(size_t at, size_t end) const {
    if (at + 8 > end) return false;
    const uint32_t size = Be32(at);
    if (size != 0 && (size < 8 || size > end - at)) return false;
    for (size_t i = 4; i < 8; ++i)
      if (file_[at + i] < 0x20 || file_[at + i] > 0x7E) return false;
    return true;
  }

  Bytes file_;
  Collector* collector_;
  int boxes_ = 0;
  int orientation_ = 1;
};

uint32_t Be32At(Bytes d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

}  // namespace

// Walks the segments after SOI. Markers 01 and D0 to D7 have no length. The walk stops at EOI or
// SOS and gives up after 1000 steps.
std::optional<std::pair<int, int>> PictureJpegSize(Bytes d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  for (int guard = 0; guard < 1000; ++guard) {
    while (at < d.size() && d[at] == 0xFF && at + 1 < d.size() && d[at + 1] == 0xFF) ++at;  // fill bytes
    if (at + 4 > d.size() || d[at] != 0xFF) return std::nullopt;
    const uint8_t marker = d[at + 1];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
    // The length counts its own two bytes. Example: FF E1 00 10 gives 16, so the next marker is at
    // at + 18.
    const size_t length = size_t{d[at + 2]} << 8 | d[at + 3];
    if (length < 2 || at + 2 + length > d.size()) return std::nullopt;
    // C4 (DHT), C8 and CC (DAC) share the SOF range but are not frame headers.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // SOF0 baseline, SOF1 extended, SOF2 progressive are pictures; the others (lossless,
      // hierarchical, arithmetic) are what sensor data and oddities use.
      if (marker > 0xC2 || length < 8) return std::nullopt;
      // After the length come a precision byte, then height and width; length >= 8 keeps at + 8
      // inside the segment.
      const int height = d[at + 5] << 8 | d[at + 6];
      const int width = d[at + 7] << 8 | d[at + 8];
      if (width <= 0 || height <= 0) return std::nullopt;
      return std::make_pair(width, height);
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The TIFF signature is tried first, then "ftyp" at bytes 4 to 7, then the RAF text; a RAF result
// keeps orientation 1.
std::optional<EmbeddedJpeg> FindLargestEmbeddedJpeg(Bytes file) {
  Collector collector(file);
  int orientation = 1;
  uint32_t first = 0;
  TiffWalker tiff(file, 0, &collector);
  if (tiff.Header(first)) {
    tiff.Chain(first, 0, true);
    orientation = tiff.Orientation();
  } else if (file.size() >= 12 && std::memcmp(file.data() + 4, "ftyp", 4) == 0) {
    BoxWalker boxes(file, &collector);
    boxes.Walk(0, file.size(), 0);
    orientation = boxes.Orientation();
  } else if (file.size() >= 92 && std::memcmp(file.data(), "FUJIFILMCCD-RAW", 15) == 0) {
    // RAF: offset and length of the JPEG at bytes 84 and 88; the JPEG carries its own EXIF.
    collector.Offer(Be32At(file, 84), Be32At(file, 88));
  }
  if (!collector.Found()) return std::nullopt;
  const Candidate& c = collector.Best();
  return EmbeddedJpeg{c.offset, c.length, c.width, c.height, orientation};
}

}  // namespace vantrel
