// The stored parameter form (".nder", "formatparams.dt") from arbitrary bytes: either a clean
// load or a vantrel::Error, never a read outside the data; a loaded set writes and reads back.
#include <cstddef>
#include <cstdint>

#include "core/params/io_params.h"
#include "core/util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::TIOParams params;
  const bool checkMagic = size > 0 && (data[0] & 1);
  try {
    params.LoadFromStream({data, size}, checkMagic);
  } catch (const vantrel::Error&) {
    return 0;
  }
  vantrel::TIOParams again;
  again.LoadFromStream(params.SaveToBytes(), true);
  return 0;
}
