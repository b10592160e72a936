#pragma once
// Little-endian reader and writer shared by every binary form the program stores or parses.
// The reader never trusts a length: every read is checked against what is left and throws
// StreamReadError instead of touching memory outside the data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/util/error.h"

namespace vantrel {

class BinaryReader {
 public:
  BinaryReader() = default;
  explicit BinaryReader(std::span<const uint8_t> data) : data_(data) {}
  BinaryReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data), size) {}

  size_t Size() const { return data_.size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Seek(size_t position);
  void Skip(size_t count);
  std::span<const uint8_t> Data() const { return data_; }

  uint8_t ReadUInt8();
  int8_t ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }
  bool ReadBool() { return ReadUInt8() != 0; }  // any non-zero byte is true
  uint16_t ReadUInt16();
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  uint64_t ReadUInt64();
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  float ReadFloat32();
  double ReadFloat64();

  // int32 byte count, then that many 8-bit characters (no terminator). The bytes are returned
  // as they are; code-page conversion is the caller's business.
  std::string ReadAnsiString();
  // int32 count of UTF-16 code units, then 2n bytes UTF-16LE.
  std::u16string ReadWideString();
  // int32 byte count, then the bytes.
  std::vector<uint8_t> ReadByteArray();

  void ReadBytes(void* destination, size_t count);
  std::span<const uint8_t> ReadSpan(size_t count);

 private:
  void Need(size_t count) const;
  // A stored int32 count: negative or larger than what is left fails before any allocation.
  size_t ReadCount(size_t unitSize);

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

class BinaryWriter {
 public:
  BinaryWriter() = default;

  void WriteUInt8(uint8_t v) { data_.push_back(v); }
  void WriteInt8(int8_t v) { WriteUInt8(static_cast<uint8_t>(v)); }
  void WriteBool(bool v) { WriteUInt8(v ? 1 : 0); }
  void WriteUInt16(uint16_t v);
  void WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
  void WriteUInt32(uint32_t v);
  void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
  void WriteUInt64(uint64_t v);
  void WriteInt64(int64_t v) { WriteUInt64(static_cast<uint64_t>(v)); }
  void WriteFloat32(float v);
  void WriteFloat64(double v);
  void WriteAnsiString(std::string_view bytes);
  void WriteWideString(std::u16string_view text);
  void WriteByteArray(std::span<const uint8_t> bytes);
  void WriteBytes(const void* bytes, size_t count);
  void WriteBytes(std::span<const uint8_t> bytes) { WriteBytes(bytes.data(), bytes.size()); }

  // Overwrites four bytes already written (lengths known only after the body).
  void PatchInt32(size_t position, int32_t v);

  size_t Size() const { return data_.size(); }
  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t> TakeData() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace vantrel
