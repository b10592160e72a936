/*
 * Reads and writes TIFF directory structures. A Reader checks the 8-byte header once in its
 * constructor. ReadIfd then walks a directory of 12-byte entries and bounds every value span
 * against the data. Integer and Number decode an entry's i-th value in the header's byte order,
 * and each hands the types it does not decode to the other. For writing, OutIfd collects entries
 * whose bytes are little-endian. Serialize first computes every directory's offset and then emits
 * all of them in one pass, so sub-directory pointers and out-of-line value offsets are known as
 * they are written.
 */
#include "core/params/tiff_structure.h"

#include <algorithm>
#include <cstring>

namespace vantrel::tiff {

// Bytes per value of a type; a rational is two 32-bit words, hence 8.
size_t TypeSize(uint16_t type) {
  switch (type) {
    case kByte: case kAscii: case kSByte: case kUndefined: return 1;
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: case kFloat: case kIfd: return 4;
    case kRational: case kSRational: case kDouble: return 8;
    default: return 0;
  }
}

// The header is 2 bytes of byte order, 2 of magic and 4 of first directory offset; on any mismatch
// valid_ stays false.
Reader::Reader(std::span<const uint8_t> data) : data_(data) {
  if (data.size() < 8) return;
  if (data[0] == 'I' && data[1] == 'I') {
    bigEndian_ = false;
  } else if (data[0] == 'M' && data[1] == 'M') {
    bigEndian_ = true;
  } else {
    return;
  }
  // 42 for TIFF; 0x01BC for HD Photo, whose container is the same structure (little-endian).
  const uint16_t magic = U16(data.data() + 2);
  // An HD Photo magic is accepted only in little-endian ("II") order.
  if (magic != 42 && !(magic == 0x01BC && !bigEndian_)) return;
  // The offset is not range-checked here; ReadIfd checks it when it is used.
  firstIfd_ = U32(data.data() + 4);
  valid_ = true;
}

uint16_t Reader::U16(const uint8_t* p) const {
  return bigEndian_ ? static_cast<uint16_t>((p[0] << 8) | p[1])
                    : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Reader::U32(const uint8_t* p) const {
  return bigEndian_ ? (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                          (static_cast<uint32_t>(p[2]) << 8) | p[3]
                    : p[0] | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Reader::U16At(size_t offset) const { return U16(data_.data() + offset); }
uint32_t Reader::U32At(size_t offset) const { return U32(data_.data() + offset); }

std::vector<Entry> Reader::ReadIfd(uint32_t offset, uint32_t* nextIfd) const {
  std::vector<Entry> entries;
  if (nextIfd) *nextIfd = 0;
  // An offset below 8 would overlap the header, so a zero "no directory" offset also gives no
  // entries.
  if (!valid_ || offset < 8 || static_cast<size_t>(offset) + 2 > data_.size()) return entries;
  const uint32_t count = U16At(offset);
  // For example, 3 entries at offset 8 lie at 10, 22 and 34, so end is 46, where the
  // next-directory link starts.
  const size_t end = static_cast<size_t>(offset) + 2 + static_cast<size_t>(count) * 12;
  if (count > 1000 || end > data_.size()) return entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(offset) + 2 + static_cast<size_t>(i) * 12;
    Entry e;
    e.tag = U16At(at);
    e.type = U16At(at + 2);
    e.count = U32At(at + 4);
    const size_t unit = TypeSize(e.type);
    // Entries of unknown type are dropped, so the result can hold fewer than count entries.
    if (unit == 0) continue;  // unknown type: skipped
    const uint64_t bytes = static_cast<uint64_t>(unit) * e.count;
    // Values of up to 4 bytes sit in the entry's own value field: two SHORTs (4 bytes) stay
    // inline, three (6 bytes) are read through the offset.
    if (bytes <= 4) {
      e.valueOffset = static_cast<uint32_t>(at + 8);
      e.value = data_.subspan(at + 8, static_cast<size_t>(bytes));
    } else {
      const uint32_t where = U32At(at + 8);
      // The check is written as a subtraction so that where + bytes cannot overflow; a value that
      // does not fit leaves the entry with an empty span and offset 0, but the entry is still
      // returned.
      if (where <= data_.size() && bytes <= data_.size() - where) {
        e.valueOffset = where;
        e.value = data_.subspan(where, static_cast<size_t>(bytes));
      }
    }
    entries.push_back(e);
  }
  // When the 4-byte link does not fit, nextIfd keeps the 0 set above.
  if (nextIfd && end + 4 <= data_.size()) *nextIfd = U32At(end);
  return entries;
}

std::optional<int64_t> Reader::Integer(const Entry& e, uint32_t index) const {
  const size_t unit = TypeSize(e.type);
  // An empty span (a value outside the data) fails this size check, so absent values give nullopt.
  if (unit == 0 || index >= e.count || static_cast<size_t>(index + 1) * unit > e.value.size())
    return std::nullopt;
  const uint8_t* p = e.value.data() + static_cast<size_t>(index) * unit;
  switch (e.type) {
    case kByte: case kUndefined: case kAscii: return p[0];
    case kSByte: return static_cast<int8_t>(p[0]);
    case kShort: return U16(p);
    case kSShort: return static_cast<int16_t>(U16(p));
    case kLong: case kIfd: return U32(p);
    case kSLong: return static_cast<int32_t>(U32(p));
    // Rationals, floats and doubles go through Number; the range test rejects NaN and values that
    // would overflow int64, and the cast truncates toward zero, so 7/2 gives 3.
    default: {
      const auto n = Number(e, index);
      if (!n || !(*n > -9.2e18 && *n < 9.2e18)) return std::nullopt;
      return static_cast<int64_t>(*n);
    }
  }
}

std::optional<double> Reader::Number(const Entry& e, uint32_t index) const {
  const size_t unit = TypeSize(e.type);
  if (unit == 0 || index >= e.count || static_cast<size_t>(index + 1) * unit > e.value.size())
    return std::nullopt;
  const uint8_t* p = e.value.data() + static_cast<size_t>(index) * unit;
  switch (e.type) {
    case kRational: {
      const uint32_t d = U32(p + 4);
      // A zero denominator gives nullopt rather than an infinity.
      if (d == 0) return std::nullopt;
      return static_cast<double>(U32(p)) / d;
    }
    case kSRational: {
      const int32_t d = static_cast<int32_t>(U32(p + 4));
      if (d == 0) return std::nullopt;
      // Numerator bytes 0xFFFFFFFF over 2 read as -1 / 2 = -0.5.
      return static_cast<double>(static_cast<int32_t>(U32(p))) / d;
    }
    case kFloat: {
      const uint32_t bits = U32(p);
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case kDouble: {
      // U32 already orders the bytes within each 4-byte half; in big-endian data the lower-address
      // half is the high word.
      uint64_t bits = bigEndian_ ? (static_cast<uint64_t>(U32(p)) << 32) | U32(p + 4)
                                 : (static_cast<uint64_t>(U32(p + 4)) << 32) | U32(p);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    // The integer types are decoded by Integer, which sends only the four non-integer types back
    // here, so the two never recurse endlessly.
    default: {
      const auto i = Integer(e, index);
      if (!i) return std::nullopt;
      return static_cast<double>(*i);
    }
  }
}

std::optional<double> Reader::SignedNumber(const Entry& e, uint32_t index) const {
  // Only type 5 is reinterpreted; a copy is changed so the caller's entry keeps its type.
  if (e.type != kRational) return Number(e, index);
  Entry copy = e;
  copy.type = kSRational;
  return Number(copy, index);
}

// Returns the first entry with the tag, or nullptr when there is none.
const Entry* Find(const std::vector<Entry>& entries, uint16_t tag) {
  for (const Entry& e : entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

// Always little-endian; Serialize swaps afterwards when big-endian output is asked for.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void OutIfd::Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes) {
  // subDir -1 marks a plain value entry; raw stays false.
  entries.push_back({tag, type, count, std::move(bytes), -1});
}

void OutIfd::AddShort(uint16_t tag, uint32_t value) { AddShorts(tag, {value}); }

void OutIfd::AddLong(uint16_t tag, uint32_t value) {
  std::vector<uint8_t> b;
  PutU32(b, value);
  Add(tag, kLong, 1, std::move(b));
}

void OutIfd::AddShorts(uint16_t tag, const std::vector<uint32_t>& values) {
  std::vector<uint8_t> b;
  // Each value keeps only its low 16 bits.
  for (uint32_t v : values) PutU16(b, static_cast<uint16_t>(v));
  const auto count = static_cast<uint32_t>(values.size());
  Add(tag, kShort, count, std::move(b));
}

void OutIfd::AddRationals(uint16_t tag, const std::vector<std::pair<int32_t, int32_t>>& values,
                          bool isSigned) {
  std::vector<uint8_t> b;
  for (const auto& [p, q] : values) {
    // Both parts are stored as two's-complement bit patterns, so isSigned changes only the type
    // written.
    PutU32(b, static_cast<uint32_t>(p));
    PutU32(b, static_cast<uint32_t>(q));
  }
  const auto count = static_cast<uint32_t>(values.size());
  Add(tag, isSigned ? kSRational : kRational, count, std::move(b));
}

void OutIfd::AddAscii(uint16_t tag, const std::string& bytes, bool writeWhenEmpty) {
  if (bytes.empty()) {
    // A count-0 entry has no bytes and is later written as four zero bytes.
    if (writeWhenEmpty) Add(tag, kAscii, 0, {});
    return;
  }
  std::vector<uint8_t> b(bytes.begin(), bytes.end());
  // Up to four characters fit in the entry and carry no terminator; longer texts are stored
  // out of line with their NUL.
  if (b.size() > 4) b.push_back(0);
  const auto count = static_cast<uint32_t>(b.size());
  Add(tag, kAscii, count, std::move(b));
}

namespace {
// 2-byte count, 12 bytes per entry, 4-byte next-directory link.
size_t IfdSize(const OutIfd& ifd) { return 2 + 12 * ifd.entries.size() + 4; }
// Only out-of-line values count, each rounded up to an even length; this must agree with the
// branches in Serialize's emitting loop or the precomputed offsets drift.
size_t DataSize(const OutIfd& ifd) {
  size_t n = 0;
  for (const OutEntry& e : ifd.entries)
    if (!e.raw && e.subDir < 0 && e.bytes.size() > 4) n += e.bytes.size() + (e.bytes.size() & 1);
  return n;
}
}  // namespace

namespace {
// Little-endian value bytes -> big-endian, unit by unit.
std::vector<uint8_t> Swapped(const std::vector<uint8_t>& bytes, uint16_t type) {
  size_t unit = TypeSize(type);
  // Rationals are swapped as two separate 4-byte numbers.
  if (type == kRational || type == kSRational) unit = 4;
  // Byte-sized and unknown types are returned unchanged.
  if (unit <= 1) return bytes;
  std::vector<uint8_t> out = bytes;
  for (size_t i = 0; i + unit <= out.size(); i += unit) std::reverse(out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(i + unit));
  return out;
}
}  // namespace

std::vector<uint8_t> Serialize(std::vector<OutIfd> ifds, bool withHeader, uint32_t baseOffset,
                               uint32_t nextIfdOfFirst, std::vector<uint32_t>* ifdOffsets,
                               bool bigEndian) {
  auto put16 = [&](std::vector<uint8_t>& o, uint16_t v) {
    if (bigEndian) {
      o.push_back(static_cast<uint8_t>(v >> 8));
      o.push_back(static_cast<uint8_t>(v));
    } else {
      PutU16(o, v);
    }
  };
  auto put32 = [&](std::vector<uint8_t>& o, uint32_t v) {
    if (bigEndian) {
      for (int i = 3; i >= 0; --i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
    } else {
      PutU32(o, v);
    }
  };
  // The stable sort keeps entries with equal tags in the order they were added; TIFF expects
  // ascending tags.
  for (OutIfd& ifd : ifds)
    std::stable_sort(ifd.entries.begin(), ifd.entries.end(),
                     [](const OutEntry& a, const OutEntry& b) { return a.tag < b.tag; });
  // Offsets of every directory first: directory, then its out-of-line values.
  std::vector<uint32_t> offsets(ifds.size());
  // Offsets are absolute, including baseOffset, so a block appended to an existing structure
  // points correctly.
  size_t at = baseOffset + (withHeader ? 8 : 0);
  for (size_t i = 0; i < ifds.size(); ++i) {
    if (at & 1) ++at;
    offsets[i] = static_cast<uint32_t>(at);
    at += IfdSize(ifds[i]) + DataSize(ifds[i]);
  }
  std::vector<uint8_t> out;
  out.reserve(at - baseOffset);
  if (withHeader) {
    // The magic 42 in the chosen order, then the first directory's offset.
    out = bigEndian ? std::vector<uint8_t>{'M', 'M', 0, 42} : std::vector<uint8_t>{'I', 'I', 42, 0};
    put32(out, offsets.empty() ? 0 : offsets[0]);
  }
  for (size_t i = 0; i < ifds.size(); ++i) {
    if ((baseOffset + out.size()) & 1) out.push_back(0);
    const OutIfd& ifd = ifds[i];
    // This directory's out-of-line values follow directly after its link word.
    size_t dataAt = offsets[i] + IfdSize(ifd);
    std::vector<uint8_t> data;
    put16(out, static_cast<uint16_t>(ifd.entries.size()));
    for (const OutEntry& e : ifd.entries) {
      put16(out, e.tag);
      put16(out, e.type);
      put32(out, e.count);
      if (e.raw) {
        out.insert(out.end(), e.rawValue.begin(), e.rawValue.end());
      } else if (e.subDir >= 0 && static_cast<size_t>(e.subDir) < offsets.size()) {
        put32(out, offsets[static_cast<size_t>(e.subDir)]);
      } else if (e.bytes.size() <= 4) {
        // Inline values are swapped first and then zero-padded, so they sit at the low-address end
        // of the field.
        std::vector<uint8_t> inlineValue = bigEndian ? Swapped(e.bytes, e.type) : e.bytes;
        inlineValue.resize(4, 0);
        out.insert(out.end(), inlineValue.begin(), inlineValue.end());
      } else {
        // The value's offset is the data area start plus what is already queued; padding each
        // value to even keeps the next one even, matching DataSize.
        put32(out, static_cast<uint32_t>(dataAt + data.size()));
        const std::vector<uint8_t> value = bigEndian ? Swapped(e.bytes, e.type) : e.bytes;
        data.insert(data.end(), value.begin(), value.end());
        if (data.size() & 1) data.push_back(0);
      }
    }
    // Only the first directory links onward; all others end the chain with 0.
    put32(out, i == 0 ? nextIfdOfFirst : 0);
    out.insert(out.end(), data.begin(), data.end());
    (void)dataAt;
  }
  if (ifdOffsets) *ifdOffsets = offsets;
  return out;
}

}  // namespace vantrel::tiff
