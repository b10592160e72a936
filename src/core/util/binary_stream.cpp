/*
 * Implements the checked little-endian reader over a borrowed span and the writer that appends to
 * its own vector. Every typed read goes through Need or ReadBytes, which throw before the position
 * moves, so a failed read leaves the position unchanged. Length-prefixed reads go through
 * ReadCount, which also rewinds over the count when it fails. Before any write, CheckedCount
 * bounds the writer's counts to the int32 that ReadCount reads back.
 */
#include "core/util/binary_stream.h"

#include <bit>
#include <cstring>
#include <limits>

namespace vantrel {

// Multi-byte values are copied as raw memory in both directions, and that matches the stored
// little-endian layout only on a little-endian host; any other host fails to compile.
static_assert(std::endian::native == std::endian::little,
              "the stream forms are little-endian and read by plain copies");

// Comparing with Remaining() instead of computing pos_ + count cannot wrap around, even when count
// is huge.
void BinaryReader::Need(size_t count) const {
  if (count > Remaining()) {
    throw StreamReadError(std::to_string(count) + " bytes needed at offset " +
                          std::to_string(pos_) + ", " + std::to_string(Remaining()) + " left");
  }
}

void BinaryReader::Seek(size_t position) {
  // Seeking exactly to the end is allowed and leaves Remaining() at zero.
  if (position > data_.size()) throw StreamReadError("seek past the end of the data");
  pos_ = position;
}

void BinaryReader::Skip(size_t count) {
  Need(count);
  pos_ += count;
}

void BinaryReader::ReadBytes(void* destination, size_t count) {
  Need(count);
  // A zero-length read never uses the data pointer, which is null for a default-constructed
  // reader.
  if (count) std::memcpy(destination, data_.data() + pos_, count);
  pos_ += count;
}

std::span<const uint8_t> BinaryReader::ReadSpan(size_t count) {
  Need(count);
  // The span points into the reader's bytes, so it is valid only as long as the buffer the reader
  // was built on.
  auto s = data_.subspan(pos_, count);
  pos_ += count;
  return s;
}

uint8_t BinaryReader::ReadUInt8() {
  Need(1);
  return data_[pos_++];
}

uint16_t BinaryReader::ReadUInt16() {
  uint16_t v;
  ReadBytes(&v, sizeof v);
  return v;
}

uint32_t BinaryReader::ReadUInt32() {
  uint32_t v;
  ReadBytes(&v, sizeof v);
  return v;
}

uint64_t BinaryReader::ReadUInt64() {
  uint64_t v;
  ReadBytes(&v, sizeof v);
  return v;
}

float BinaryReader::ReadFloat32() {
  float v;
  ReadBytes(&v, sizeof v);
  return v;
}

double BinaryReader::ReadFloat64() {
  double v;
  ReadBytes(&v, sizeof v);
  return v;
}

size_t BinaryReader::ReadCount(size_t unitSize) {
  const size_t at = pos_;
  const int32_t count = ReadInt32();
  // Rewinding means that after a failed string or array read, Position() still points at its
  // length field.
  if (count < 0) {
    pos_ = at;
    throw StreamReadError("negative length " + std::to_string(count) + " at offset " +
                          std::to_string(at));
  }
  // The count fits in int32 and the callers here pass unit sizes 1 or 2, so the product cannot
  // overflow; a count of 5 UTF-16 units needs 10 bytes left.
  const size_t bytes = static_cast<size_t>(count) * unitSize;
  if (bytes > Remaining()) {
    pos_ = at;
    throw StreamReadError("length " + std::to_string(count) + " at offset " + std::to_string(at) +
                          " runs past the end of the data");
  }
  return static_cast<size_t>(count);
}

std::string BinaryReader::ReadAnsiString() {
  const size_t n = ReadCount(1);
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return s;
}

std::u16string BinaryReader::ReadWideString() {
  const size_t n = ReadCount(2);
  std::u16string s(n, u'\0');
  // UTF-16LE units are copied straight into char16_t, which depends on the little-endian assertion
  // above.
  if (n) std::memcpy(s.data(), data_.data() + pos_, n * 2);
  pos_ += n * 2;
  return s;
}

std::vector<uint8_t> BinaryReader::ReadByteArray() {
  const size_t n = ReadCount(1);
  std::vector<uint8_t> v(data_.begin() + static_cast<ptrdiff_t>(pos_),
                         data_.begin() + static_cast<ptrdiff_t>(pos_ + n));
  pos_ += n;
  return v;
}

void BinaryWriter::WriteBytes(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  data_.insert(data_.end(), p, p + count);
}

void BinaryWriter::WriteUInt16(uint16_t v) { WriteBytes(&v, sizeof v); }
void BinaryWriter::WriteUInt32(uint32_t v) { WriteBytes(&v, sizeof v); }
void BinaryWriter::WriteUInt64(uint64_t v) { WriteBytes(&v, sizeof v); }
void BinaryWriter::WriteFloat32(float v) { WriteBytes(&v, sizeof v); }
void BinaryWriter::WriteFloat64(double v) { WriteBytes(&v, sizeof v); }

// Sizes above 2,147,483,647 are refused because the int32 prefix cannot hold them; for a wide
// string the limit counts code units, not bytes.
static int32_t CheckedCount(size_t n) {
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw Error("Data too large for the stream form");
  return static_cast<int32_t>(n);
}

void BinaryWriter::WriteAnsiString(std::string_view bytes) {
  WriteInt32(CheckedCount(bytes.size()));
  WriteBytes(bytes.data(), bytes.size());
}

void BinaryWriter::WriteWideString(std::u16string_view text) {
  WriteInt32(CheckedCount(text.size()));
  WriteBytes(text.data(), text.size() * 2);
}

void BinaryWriter::WriteByteArray(std::span<const uint8_t> bytes) {
  WriteInt32(CheckedCount(bytes.size()));
  WriteBytes(bytes.data(), bytes.size());
}

void BinaryWriter::PatchInt32(size_t position, int32_t v) {
  // Data is never trimmed, so only an already written field can be patched, such as a length
  // written as 0 before the body; position 8 in 12 bytes is the last one accepted.
  if (position + 4 > data_.size()) throw Error("PatchInt32 outside the written data");
  std::memcpy(data_.data() + position, &v, 4);
}

}  // namespace vantrel
