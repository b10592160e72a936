// IPTC-IIM blocks (Photoshop resource 0x0404, TIFF tag 33723) from arbitrary bytes; the parsed
// list builds a block that parses to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/params/iptc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::TIEIPTCInfoList list;
  vantrel::ParseIPTCBlock({data, size}, list);
  for (int i = 0; i < list.Count(); ++i) (void)list.CleanedText(i);
  (void)vantrel::ReadIPTCField(list, 2, 25);
  vantrel::TIEIPTCInfoList again;
  vantrel::ParseIPTCBlock(vantrel::BuildIPTCBlock(list), again);
  if (!(again == list)) std::abort();
  return 0;
}
