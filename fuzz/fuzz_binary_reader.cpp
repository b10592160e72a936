// Drives the little-endian reader with arbitrary bytes: the first byte chooses a sequence of
// reads, the rest is the data. Any read may fail with StreamReadError; nothing may read
// outside the data.
#include <cstddef>
#include <cstdint>

#include "core/util/binary_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vantrel::BinaryReader script(data, 1);
  vantrel::BinaryReader r(data + 1, size - 1);
  uint8_t ops = script.ReadUInt8();
  try {
    for (int step = 0; step < 64 && !r.AtEnd(); ++step) {
      switch ((ops + step) % 9) {
        case 0: r.ReadInt32(); break;
        case 1: r.ReadUInt8(); break;
        case 2: r.ReadFloat64(); break;
        case 3: r.ReadAnsiString(); break;
        case 4: r.ReadWideString(); break;
        case 5: r.ReadByteArray(); break;
        case 6: r.Skip(r.ReadUInt8()); break;
        case 7: r.ReadBool(); break;
        case 8: r.ReadUInt16(); break;
      }
    }
  } catch (const vantrel::StreamReadError&) {
  }
  return 0;
}
