// Feeds arbitrary bytes to the effects-chain reader (the ".ndeg" files of the edit store). A
// damaged chain must fail with vantrel::Error, never read outside the data or crash; whatever
// was read must write back out and read again.
#include <cstddef>
#include <cstdint>

#include "core/effects/effects_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::TIEImageEffectsList chain;
  vantrel::BinaryReader reader(data, size);
  try {
    chain.LoadFromStream(reader);
  } catch (const vantrel::Error&) {
  }
  for (int i = 0; i < chain.Count(); ++i) (void)chain.Items(i).AsHash();
  vantrel::BinaryWriter writer;
  chain.SaveToStream(writer);
  vantrel::TIEImageEffectsList again;
  vantrel::BinaryReader back(writer.Data());
  again.LoadFromStream(back);  // must not throw: we wrote it ourselves
  if (again.Count() != chain.Count()) __builtin_trap();
  return 0;
}
