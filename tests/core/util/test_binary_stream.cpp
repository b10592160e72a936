/*
 * Checks BinaryWriter and BinaryReader. The writer appends little-endian values to a byte vector,
 * and the reader walks those bytes from a position. Strings and byte arrays carry an int32 count
 * in front of them. Any read that runs past the end throws StreamReadError.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/util/binary_stream.h"

namespace vantrel {
namespace {

// Values must come back in the order they were written, since nothing in the data marks their
// types.
TEST(BinaryStream, RoundTripsEveryPrimitive) {
  BinaryWriter w;
  w.WriteInt32(-123456789);
  w.WriteUInt8(0xAB);
  w.WriteBool(true);
  w.WriteBool(false);
  w.WriteFloat64(-0.1);
  w.WriteFloat64(std::numeric_limits<double>::infinity());
  w.WriteAnsiString("caf\xE9");
  w.WriteWideString(u"\u20AC x");
  w.WriteByteArray(std::vector<uint8_t>{1, 2, 3});
  w.WriteAnsiString("");
  w.WriteUInt16(0xBEEF);
  w.WriteInt64(-2);

  BinaryReader r(w.Data());
  EXPECT_EQ(r.ReadInt32(), -123456789);
  EXPECT_EQ(r.ReadUInt8(), 0xAB);
  EXPECT_TRUE(r.ReadBool());
  EXPECT_FALSE(r.ReadBool());
  EXPECT_EQ(r.ReadFloat64(), -0.1);
  EXPECT_EQ(r.ReadFloat64(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.ReadAnsiString(), "caf\xE9");
  EXPECT_EQ(r.ReadWideString(), u"\u20AC x");
  EXPECT_EQ(r.ReadByteArray(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(r.ReadAnsiString(), "");
  EXPECT_EQ(r.ReadUInt16(), 0xBEEF);
  EXPECT_EQ(r.ReadInt64(), -2);
  EXPECT_TRUE(r.AtEnd());
}

// 0x01020304 is stored low byte first. Strings carry no terminator. A wide string's count is in
// UTF-16 units, so u"C" has count 1 followed by two bytes.
TEST(BinaryStream, LayoutIsLittleEndianWithInt32Counts) {
  BinaryWriter w;
  w.WriteInt32(0x01020304);
  w.WriteAnsiString("AB");
  w.WriteWideString(u"C");
  const std::vector<uint8_t> expected = {4, 3, 2, 1, 2, 0, 0, 0, 'A', 'B', 1, 0, 0, 0, 'C', 0};
  EXPECT_EQ(w.Data(), expected);
}

// Booleans are one byte each, and any nonzero value reads as true.
TEST(BinaryStream, AnyNonZeroByteReadsAsTrue) {
  const uint8_t data[] = {0, 1, 2, 255};
  BinaryReader r(data, sizeof data);
  EXPECT_FALSE(r.ReadBool());
  EXPECT_TRUE(r.ReadBool());
  EXPECT_TRUE(r.ReadBool());
  EXPECT_TRUE(r.ReadBool());
}

// Every read on data that is too short fails with a clear error and leaves nothing half-read.
TEST(BinaryStream, ShortDataFailsCleanly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    void (*read)(BinaryReader&);
  };
  const Case cases[] = {
      {"int32 from 3 bytes", {1, 2, 3}, [](BinaryReader& r) { r.ReadInt32(); }},
      {"uint8 from nothing", {}, [](BinaryReader& r) { r.ReadUInt8(); }},
      {"float64 from 7 bytes", {0, 0, 0, 0, 0, 0, 0}, [](BinaryReader& r) { r.ReadFloat64(); }},
      {"string longer than data", {5, 0, 0, 0, 'a', 'b'}, [](BinaryReader& r) { r.ReadAnsiString(); }},
      {"negative string length", {0xFF, 0xFF, 0xFF, 0xFF}, [](BinaryReader& r) { r.ReadAnsiString(); }},
      {"huge string length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](BinaryReader& r) { r.ReadAnsiString(); }},
      {"wide string of odd bytes", {2, 0, 0, 0, 'a', 0, 'b'}, [](BinaryReader& r) { r.ReadWideString(); }},
      {"byte array past end", {9, 0, 0, 0, 1}, [](BinaryReader& r) { r.ReadByteArray(); }},
      {"skip past end", {1, 2}, [](BinaryReader& r) { r.Skip(3); }},
      {"seek past end", {1, 2}, [](BinaryReader& r) { r.Seek(3); }},
  };
  for (const auto& c : cases) {
    BinaryReader r(c.data);
    try {
      c.read(r);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const StreamReadError& e) {
      // rfind at position 0 tests that the message starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Stream read error", 0), 0u) << c.name;
    }
  }
}

// The count of 200 cannot be met by the one byte left, so the position stays at 0 and the same
// four bytes then read as the int32 200.
TEST(BinaryStream, FailedLengthReadDoesNotMoveThePosition) {
  const std::vector<uint8_t> data = {200, 0, 0, 0, 'x'};
  BinaryReader r(data);
  EXPECT_THROW(r.ReadAnsiString(), StreamReadError);
  EXPECT_EQ(r.Position(), 0u);
  EXPECT_EQ(r.ReadInt32(), 200);
}

TEST(BinaryStream, PatchOverwritesAWrittenCount) {
  BinaryWriter w;
  w.WriteInt32(0);
  w.WriteUInt8(7);
  w.PatchInt32(0, 1);
  EXPECT_EQ(w.Data(), (std::vector<uint8_t>{1, 0, 0, 0, 7}));
  // Patching at offset 2 would need bytes 2 to 5, but only 5 bytes (0 to 4) exist, so it throws
  // Error.
  EXPECT_THROW(w.PatchInt32(2, 1), Error);
}

}  // namespace
}  // namespace vantrel
