#pragma once
// Bounds-checked access to a TIFF structure (classic TIFF, either byte order; also the HD Photo
// container, which is the same structure under another magic number) for the metadata
// readers, and a little-endian directory builder for the writers. Nothing here trusts an
// offset or a count: a value that does not lie inside the data is reported as absent.
#include <cstdint>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::tiff {

enum Type : uint16_t {
  kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSByte = 6, kUndefined = 7,
  kSShort = 8, kSLong = 9, kSRational = 10, kFloat = 11, kDouble = 12, kIfd = 13
};

size_t TypeSize(uint16_t type);  // 0 for unknown types

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::span<const uint8_t> value;  // empty when the value lies outside the data
  uint32_t valueOffset = 0;        // where the value starts in the structure
};

class Reader {
 public:
  // `data` starts with the TIFF header. Valid() is false when it is not one.
  explicit Reader(std::span<const uint8_t> data);
  bool Valid() const { return valid_; }
  bool BigEndian() const { return bigEndian_; }
  uint32_t FirstIfd() const { return firstIfd_; }
  std::span<const uint8_t> Data() const { return data_; }

  // Entries of the directory at `offset` (at most 1000); empty when it does not fit.
  std::vector<Entry> ReadIfd(uint32_t offset, uint32_t* nextIfd = nullptr) const;

  uint16_t U16(const uint8_t* p) const;
  uint32_t U32(const uint8_t* p) const;
  uint16_t U16At(size_t offset) const;  // callers check the range
  uint32_t U32At(size_t offset) const;

  // The i-th value of an entry as a number (integers, rationals, floats); nullopt when absent.
  std::optional<double> Number(const Entry& e, uint32_t index = 0) const;
  std::optional<int64_t> Integer(const Entry& e, uint32_t index = 0) const;
  // Rationals read with a signed numerator whatever the type says (signed EXIF values that
  // some writers store as type 5).
  std::optional<double> SignedNumber(const Entry& e, uint32_t index = 0) const;

 private:
  std::span<const uint8_t> data_;
  bool valid_ = false;
  bool bigEndian_ = false;
  uint32_t firstIfd_ = 0;
};

const Entry* Find(const std::vector<Entry>& entries, uint16_t tag);

// A directory to write: entries with their value bytes already in the target byte order
// (little-endian). Laid out by Serialize.
struct OutEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
  // When >= 0: this entry points at sub-directory number `subDir` of the writer; its value
  // is patched with the sub-directory's offset.
  int subDir = -1;
  // When set: an entry copied from an existing structure; its 4 value bytes are written as
  // they are (an out-of-line value keeps pointing at its old place).
  bool raw = false;
  std::array<uint8_t, 4> rawValue{};
};

struct OutIfd {
  std::vector<OutEntry> entries;
  void Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes);
  void AddShort(uint16_t tag, uint32_t value);
  void AddLong(uint16_t tag, uint32_t value);
  void AddShorts(uint16_t tag, const std::vector<uint32_t>& values);
  void AddRationals(uint16_t tag, const std::vector<std::pair<int32_t, int32_t>>& values,
                    bool isSigned = false);
  void AddAscii(uint16_t tag, const std::string& bytes, bool writeWhenEmpty = false);
};

// Lays out directory 0 and its sub-directories as one little-endian structure starting with
// the 8-byte header when `withHeader`, or as a block placed at `baseOffset` of an existing
// structure. Directories are written in the order given; entries sorted by tag; each
// sub-directory starts at an even offset; values are padded to even offsets. Returns the
// bytes (starting at baseOffset); `ifdOffsets` receives each directory's offset.
// With `bigEndian` every number is written big-endian (values are byte-swapped by their type;
// undefined bytes and raw entries are left alone).
std::vector<uint8_t> Serialize(std::vector<OutIfd> ifds, bool withHeader, uint32_t baseOffset,
                               uint32_t nextIfdOfFirst, std::vector<uint32_t>* ifdOffsets,
                               bool bigEndian = false);

void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace vantrel::tiff
