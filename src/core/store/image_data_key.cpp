#include "core/store/image_data_key.h"

#include <xxhash.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/params/tiff_structure.h"

namespace vantrel {
namespace {

// ---- limits of the TIFF listing -------------------------------------------------------------
// Beyond these the listing is not followed and the whole file is digested: they are far above
// any camera's files and keep a hostile file from making us read or remember much.
constexpr int kMaxIfds = 64;
constexpr int kMaxSubIfdDepth = 3;
constexpr uint32_t kMaxIfdEntries = 1000;
constexpr uint32_t kMaxSubIfdsPerIfd = 16;
constexpr uint64_t kMaxRanges = uint64_t{1} << 20;
constexpr uint64_t kMaxDescriptiveValueBytes = uint64_t{1} << 20;
constexpr uint64_t kMaxDescriptiveBytes = uint64_t{8} << 20;

// Tags whose values lay out or describe the pixels: two files with the same strips but another
// width, bit depth, compression, colour map or sensor pattern are different photos.
constexpr uint16_t kDescriptiveTags[] = {
    256,    // ImageWidth
    257,    // ImageLength
    258,    // BitsPerSample
    259,    // Compression
    262,    // PhotometricInterpretation
    266,    // FillOrder
    277,    // SamplesPerPixel
    278,    // RowsPerStrip
    284,    // PlanarConfiguration
    317,    // Predictor
    320,    // ColorMap
    322,    // TileWidth
    323,    // TileLength
    338,    // ExtraSamples
    339,    // SampleFormat
    347,    // JPEGTables
    529,    // YCbCrCoefficients
    530,    // YCbCrSubSampling
    531,    // YCbCrPositioning
    532,    // ReferenceBlackWhite
    33421,  // CFARepeatPatternDim
    33422,  // CFAPattern
    50710,  // CFAPlaneColor
    50711,  // CFALayout
    50712,  // LinearizationTable
    50713,  // BlackLevelRepeatDim
    50714,  // BlackLevel
    50717,  // WhiteLevel
    50829,  // ActiveArea
};

constexpr uint16_t kStripOffsets = 273, kStripByteCounts = 279;
constexpr uint16_t kTileOffsets = 324, kTileByteCounts = 325;
constexpr uint16_t kSubIfds = 330;

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPngChunkDigested(const uint8_t* type) {
  static constexpr const char* kChunks[] = {"IHDR", "PLTE", "IDAT", "IEND", "gAMA",
                                            "cHRM", "sRGB", "iCCP", "tRNS"};
  for (const char* c : kChunks)
    if (std::memcmp(type, c, 4) == 0) return true;
  return false;
}

bool IsPngTypeByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }


// True where a 0xFF followed by `next` ends an entropy-coded run: not a stuffed zero, not a
// restart marker (0xD0 to 0xD7).
inline bool EndsScanRun(uint8_t next) { return next != 0x00 && (next & 0xF8) != 0xD0; }

// The length of the entropy-coded run at the start of p[0, n): the offset of the first 0xFF
// that ends it (a 0xFF as the last byte counts: the next block decides), or n. In a scan a 0xFF
// comes every few hundred bytes, nearly always stuffed; looking at 32 bytes and their
// successors at once, with no branch per 0xFF, costs a fraction of a search that stops at each
// one. The pairs found are exactly those a byte-by-byte walk would stop at: a stuffed zero or
// a restart code is never 0xFF itself, so the walk sees every 0xFF.
size_t ScanRunLength(const uint8_t* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i zero = _mm_setzero_si128();
  const __m128i high5 = _mm_set1_epi8(static_cast<char>(0xF8));
  const __m128i restart = _mm_set1_epi8(static_cast<char>(0xD0));
  const auto ends = [&](const uint8_t* q) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
    const __m128i kept = _mm_or_si128(_mm_cmpeq_epi8(next, zero),
                                      _mm_cmpeq_epi8(_mm_and_si128(next, high5), restart));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(kept, _mm_cmpeq_epi8(here, ff))));
  };
  for (; i + 33 <= n; i += 32) {  // reads p[i, i + 33)
    const uint32_t mask = ends(p + i) | ends(p + i + 16) << 16;
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == 0xFF && (i + 1 == n || EndsScanRun(p[i + 1]))) return i;
  return n;
}

struct Range {
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
};

// What the TIFF directories say is to be digested: the descriptive values (digested before the
// stream) and the data ranges (picked out of the stream).
struct TiffPlan {
  bool ok = false;
  std::vector<uint8_t> prefix;
  std::vector<Range> ranges;  // sorted, disjoint
};

class TiffPlanner {
 public:
  TiffPlanner(uint64_t fileSize, const ReadAtFunction& readAt, bool bigEndian)
      : fileSize_(fileSize), readAt_(readAt), bigEndian_(bigEndian) {}

  TiffPlan Build(uint32_t firstIfd) {
    TiffPlan plan;
    if (!Walk(firstIfd, 0, true)) return plan;
    if (ranges_.empty()) return plan;
    std::sort(ranges_.begin(), ranges_.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges_.size(); ++i)
      if (ranges_[i].start < ranges_[i - 1].end) return plan;  // overlapping strips
    // The strip sizes in file order join the descriptive values, so a file that only moved
    // bytes between strips does not pass for the same photo.
    for (const Range& r : ranges_) PutU64(prefix_, r.end - r.start);
    plan.ok = true;
    plan.prefix = std::move(prefix_);
    plan.ranges = std::move(ranges_);
    return plan;
  }

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint8_t inlineValue[4];
  };

  static void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  uint16_t U16(const uint8_t* p) const {
    return bigEndian_ ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
  }
  uint32_t U32(const uint8_t* p) const {
    return bigEndian_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                      : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
  }

  bool ReadExactly(uint64_t offset, uint8_t* out, size_t size) const {
    if (offset > fileSize_ || size > fileSize_ - offset) return false;
    return size == 0 || readAt_(offset, out, size) == size;
  }

  // The value bytes of an entry, inline or at its offset; false when they lie outside the file
  // or exceed `cap`.
  bool Value(const Entry& e, std::vector<uint8_t>& out, uint64_t cap) const {
    const size_t unit = tiff::TypeSize(e.type);
    if (unit == 0) return false;
    const uint64_t size = uint64_t{unit} * e.count;
    if (size > cap) return false;
    out.resize(static_cast<size_t>(size));
    if (size <= 4) {
      std::memcpy(out.data(), e.inlineValue, static_cast<size_t>(size));
      return true;
    }
    return ReadExactly(U32(e.inlineValue), out.data(), out.size());
  }

  // The i-th integer of a SHORT / LONG / IFD array already read.
  uint64_t Integer(uint16_t type, const std::vector<uint8_t>& bytes, size_t i) const {
    return type == 3 ? U16(&bytes[i * 2]) : U32(&bytes[i * 4]);
  }

  bool Integers(const Entry& e, std::vector<uint64_t>& out, uint64_t maxCount) const {
    if (e.type != 3 && e.type != 4 && e.type != 13) return false;
    if (e.count > maxCount) return false;
    std::vector<uint8_t> bytes;
    if (!Value(e, bytes, maxCount * 4)) return false;
    out.resize(e.count);
    for (size_t i = 0; i < e.count; ++i) out[i] = Integer(e.type, bytes, i);
    return true;
  }

  bool AddRanges(const Entry* offsets, const Entry* counts) {
    if (!offsets && !counts) return true;
    if (!offsets || !counts || offsets->count != counts->count) return false;
    std::vector<uint64_t> starts, lengths;
    const uint64_t room = kMaxRanges - ranges_.size();
    if (!Integers(*offsets, starts, room) || !Integers(*counts, lengths, room)) return false;
    for (size_t i = 0; i < starts.size(); ++i) {
      if (lengths[i] == 0) continue;
      if (starts[i] > fileSize_ || lengths[i] > fileSize_ - starts[i]) return false;
      ranges_.push_back({starts[i], starts[i] + lengths[i]});
    }
    return true;
  }

  bool Walk(uint32_t offset, int depth, bool followChain) {
    while (offset != 0) {
      if (++ifdCount_ > kMaxIfds) return false;
      if (std::find(visited_.begin(), visited_.end(), offset) != visited_.end()) return false;
      visited_.push_back(offset);
      uint8_t countBytes[2];
      if (!ReadExactly(offset, countBytes, 2)) return false;
      const uint32_t n = U16(countBytes);
      if (n == 0 || n > kMaxIfdEntries) return false;
      std::vector<uint8_t> raw(size_t{n} * 12 + 4);
      if (!ReadExactly(uint64_t{offset} + 2, raw.data(), raw.size())) return false;
      std::vector<Entry> entries(n);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = &raw[size_t{i} * 12];
        entries[i] = {U16(p), U16(p + 2), U32(p + 4), {p[8], p[9], p[10], p[11]}};
      }
      auto find = [&](uint16_t tag) -> const Entry* {
        for (const Entry& e : entries)
          if (e.tag == tag) return &e;
        return nullptr;
      };
      // Descriptive values, in the order of the table (not of the file), each with its tag,
      // type and count.
      PutU64(prefix_, 0x49464400u + static_cast<uint64_t>(depth));  // "IFD" + depth: a boundary
      for (uint16_t tag : kDescriptiveTags) {
        const Entry* e = find(tag);
        if (!e) continue;
        std::vector<uint8_t> value;
        if (!Value(*e, value, kMaxDescriptiveValueBytes)) return false;
        if (prefix_.size() + value.size() > kMaxDescriptiveBytes) return false;
        PutU64(prefix_, uint64_t{e->tag} << 48 | uint64_t{e->type} << 32 | e->count);
        prefix_.insert(prefix_.end(), value.begin(), value.end());
      }
      if (!AddRanges(find(kStripOffsets), find(kStripByteCounts))) return false;
      if (!AddRanges(find(kTileOffsets), find(kTileByteCounts))) return false;
      if (const Entry* sub = find(kSubIfds); sub && depth < kMaxSubIfdDepth) {
        std::vector<uint64_t> subs;
        if (!Integers(*sub, subs, kMaxSubIfdsPerIfd)) return false;
        for (uint64_t s : subs)
          if (!Walk(static_cast<uint32_t>(s), depth + 1, false)) return false;
      }
      if (!followChain) return true;
      offset = U32(&raw[size_t{n} * 12]);
    }
    return true;
  }

  uint64_t fileSize_;
  const ReadAtFunction& readAt_;
  bool bigEndian_;
  int ifdCount_ = 0;
  std::vector<uint32_t> visited_;
  std::vector<uint8_t> prefix_;
  std::vector<Range> ranges_;
};

enum class JpegStep { Soi0, Soi1, MarkerFF, MarkerCode, Length0, Length1, Payload, Scan, ScanFF };
enum class PngStep { Signature, Header, Body };

}  // namespace

struct ImageDataDigest::State {
  XXH3_state_t* xxh = nullptr;
  ImageDataForm form = ImageDataForm::WholeFile;
  bool failed = false;
  bool done = false;           // after EOI / IEND nothing more is digested
  bool sawImageData = false;   // entropy-coded data, an IDAT chunk
  uint64_t offset = 0;         // file offset of the next byte Update sees

  // JPEG
  JpegStep jpeg = JpegStep::Soi0;
  uint8_t marker = 0;
  uint32_t length = 0;
  bool include = false;
  uint64_t remaining = 0;

  // PNG
  PngStep png = PngStep::Signature;
  size_t filled = 0;
  uint8_t header[8] = {};
  bool firstChunk = true;
  bool lastChunk = false;

  // TIFF
  std::vector<Range> ranges;
  size_t nextRange = 0;

  ~State() { XXH3_freeState(xxh); }

  void Hash(const void* data, size_t size) {
    if (size) XXH3_128bits_update(xxh, data, size);
  }
  void Hash2(uint8_t a, uint8_t b) {
    const uint8_t bytes[2] = {a, b};
    Hash(bytes, 2);
  }

  void JpegMarker(uint8_t code) {
    if (code == 0xD8 || code == 0x00) {  // a second SOI, or a stuffed zero outside a scan
      failed = true;
    } else if (code == 0xD9) {
      Hash2(0xFF, code);
      done = true;
    } else if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
      Hash2(0xFF, code);  // markers without a length
      jpeg = JpegStep::MarkerFF;
    } else {
      marker = code;
      include = !(code >= 0xE0 && code <= 0xEF) && code != 0xFE;  // APPn, COM
      jpeg = JpegStep::Length0;
    }
  }

  void JpegUpdate(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n && !done && !failed) {
      switch (jpeg) {
        case JpegStep::Soi0:
          if (p[i++] != 0xFF) failed = true;
          jpeg = JpegStep::Soi1;
          break;
        case JpegStep::Soi1:
          if (p[i++] != 0xD8) failed = true;
          Hash2(0xFF, 0xD8);
          jpeg = JpegStep::MarkerFF;
          break;
        case JpegStep::MarkerFF:
          if (p[i++] != 0xFF) failed = true;
          jpeg = JpegStep::MarkerCode;
          break;
        case JpegStep::MarkerCode: {
          const uint8_t code = p[i++];
          if (code != 0xFF) JpegMarker(code);  // 0xFF: a fill byte before the marker
          break;
        }
        case JpegStep::Length0:
          length = uint32_t{p[i++]} << 8;
          jpeg = JpegStep::Length1;
          break;
        case JpegStep::Length1: {
          length |= p[i++];
          if (length < 2) {
            failed = true;
            break;
          }
          if (include) {
            const uint8_t bytes[4] = {0xFF, marker, static_cast<uint8_t>(length >> 8),
                                      static_cast<uint8_t>(length & 0xFF)};
            Hash(bytes, 4);
          }
          remaining = length - 2;
          jpeg = JpegStep::Payload;
          if (remaining == 0) jpeg = marker == 0xDA ? JpegStep::Scan : JpegStep::MarkerFF;
          break;
        }
        case JpegStep::Payload: {
          const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, n - i));
          if (include) Hash(p + i, take);
          i += take;
          remaining -= take;
          if (remaining == 0) jpeg = marker == 0xDA ? JpegStep::Scan : JpegStep::MarkerFF;
          break;
        }
        case JpegStep::Scan: {
          // Entropy-coded data runs to the first 0xFF that is neither a stuffed zero nor a
          // restart marker. The run is digested in one piece, up to (not with) that 0xFF.
          const size_t start = i;
          i = start + ScanRunLength(p + start, n - start);
          if (i > start) sawImageData = true;
          Hash(p + start, i - start);
          if (i < n) {  // a marker, or a 0xFF at the block's end that the next block decides
            ++i;
            jpeg = JpegStep::ScanFF;
          }
          break;
        }
        case JpegStep::ScanFF: {
          const uint8_t code = p[i++];
          if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
            Hash2(0xFF, code);
            sawImageData = true;
            jpeg = JpegStep::Scan;
          } else if (code != 0xFF) {
            JpegMarker(code);
          }
          break;
        }
      }
    }
  }

  void PngUpdate(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n && !done && !failed) {
      switch (png) {
        case PngStep::Signature:
          if (p[i++] != kPngSignature[filled++]) {
            failed = true;
          } else if (filled == kPngSignature.size()) {
            Hash(kPngSignature.data(), kPngSignature.size());
            filled = 0;
            png = PngStep::Header;
          }
          break;
        case PngStep::Header: {
          header[filled++] = p[i++];
          if (filled < 8) break;
          filled = 0;
          const uint32_t len = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 |
                               uint32_t{header[2]} << 8 | header[3];
          const uint8_t* type = header + 4;
          if (len > 0x7FFFFFFFu || !IsPngTypeByte(type[0]) || !IsPngTypeByte(type[1]) ||
              !IsPngTypeByte(type[2]) || !IsPngTypeByte(type[3]) ||
              (firstChunk && std::memcmp(type, "IHDR", 4) != 0)) {
            failed = true;
            break;
          }
          firstChunk = false;
          include = IsPngChunkDigested(type);
          if (std::memcmp(type, "IDAT", 4) == 0 && len > 0) sawImageData = true;
          lastChunk = std::memcmp(type, "IEND", 4) == 0;
          if (include) Hash(header, 8);
          remaining = uint64_t{len} + 4;  // data and CRC
          png = PngStep::Body;
          break;
        }
        case PngStep::Body: {
          const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, n - i));
          if (include) Hash(p + i, take);
          i += take;
          remaining -= take;
          if (remaining == 0) {
            png = PngStep::Header;
            if (lastChunk) done = true;
          }
          break;
        }
      }
    }
  }

  void TiffUpdate(const uint8_t* p, size_t n) {
    const uint64_t blockStart = offset, blockEnd = offset + n;
    while (nextRange < ranges.size()) {
      const Range& r = ranges[nextRange];
      if (r.start >= blockEnd) break;
      const uint64_t from = std::max(r.start, blockStart), to = std::min(r.end, blockEnd);
      if (to > from) Hash(p + (from - blockStart), static_cast<size_t>(to - from));
      if (r.end > blockEnd) break;
      ++nextRange;
    }
  }
};

ImageDataDigest::ImageDataDigest(std::span<const uint8_t> head, uint64_t fileSize,
                                 const ReadAtFunction& readAt)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.xxh = XXH3_createState();
  XXH3_128bits_reset(s.xxh);
  const char* tag = "FILE";
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    s.form = ImageDataForm::Jpeg;
    tag = "JPEG";
  } else if (head.size() >= 8 && std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin())) {
    s.form = ImageDataForm::Png;
    tag = "PNG ";
  } else if (head.size() >= 8 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                                  (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))) {
    const bool bigEndian = head[0] == 'M';
    const uint32_t first = bigEndian ? (uint32_t{head[4]} << 24 | uint32_t{head[5]} << 16 |
                                        uint32_t{head[6]} << 8 | head[7])
                                     : (uint32_t{head[7]} << 24 | uint32_t{head[6]} << 16 |
                                        uint32_t{head[5]} << 8 | head[4]);
    TiffPlan plan = TiffPlanner(fileSize, readAt, bigEndian).Build(first);
    if (plan.ok) {
      s.form = ImageDataForm::Tiff;
      tag = bigEndian ? "TIFM" : "TIFI";
      s.Hash(tag, 4);
      s.Hash(plan.prefix.data(), plan.prefix.size());
      s.ranges = std::move(plan.ranges);
      return;
    }
  }
  s.Hash(tag, 4);
}

ImageDataDigest::~ImageDataDigest() = default;

ImageDataForm ImageDataDigest::Form() const { return state_->form; }

void ImageDataDigest::Update(const uint8_t* data, size_t size) {
  State& s = *state_;
  switch (s.form) {
    case ImageDataForm::Jpeg: s.JpegUpdate(data, size); break;
    case ImageDataForm::Png: s.PngUpdate(data, size); break;
    case ImageDataForm::Tiff: s.TiffUpdate(data, size); break;
    case ImageDataForm::WholeFile: s.Hash(data, size); break;
  }
  s.offset += size;
}

std::string ImageDataDigest::Finish() {
  State& s = *state_;
  if (s.failed) return {};
  if ((s.form == ImageDataForm::Jpeg || s.form == ImageDataForm::Png) && !s.sawImageData) return {};
  const XXH128_hash_t h = XXH3_128bits_digest(s.xxh);
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, h);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(32);
  for (uint8_t b : canonical.digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string ComputeImageDataKey(std::span<const uint8_t> file) {
  const ReadAtFunction readAt = [file](uint64_t offset, uint8_t* out, size_t size) -> size_t {
    if (offset >= file.size()) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, file.size() - offset));
    std::memcpy(out, file.data() + offset, n);
    return n;
  };
  ImageDataDigest digest(file.first(std::min<size_t>(file.size(), 16)), file.size(), readAt);
  digest.Update(file.data(), file.size());
  return digest.Finish();
}

}  // namespace vantrel
