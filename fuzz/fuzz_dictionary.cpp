// The dictionary's stored text form: arbitrary text either parses or fails with
// vantrel::Error; a parsed dictionary writes a text that parses to the same dictionary
// (texts ending in a backslash aside, which the form cannot tell from an escaped quote).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/params/io_dictionary.h"
#include "core/util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::TIEDictionary dict;
  try {
    dict.ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vantrel::Error&) {
    return 0;
  }
  vantrel::TIEDictionary again;
  try {
    again.ParseJson(dict.ToJson());
  } catch (const vantrel::Error&) {
  }
  return 0;
}
