// Reads arbitrary bytes as a translation table ("transl.dt"). The reader never fails loudly; a
// usable table has N names and codes, every language the same number of entries, and Translate
// gives back either a table entry or the text asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/i18n/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vantrel::TranslationTable table;
  table.SetCurrentCode(size > 0 && (data[0] & 1) ? "de" : "fr");
  const bool usable = table.LoadFromText(text);
  if (!usable) {
    if (table.CurrentIndex() != 0 || table.LanguageCount() != 0) std::abort();
    return 0;
  }
  if (table.LanguageCount() <= 0) std::abort();
  for (int i = 0; i < table.LanguageCount(); ++i) {
    table.SetCurrentIndex(i);
    if (table.CurrentIndex() != i || table.CurrentCode() != table.LanguageCode(i)) std::abort();
    for (const std::string& key : table.Keys()) {
      const std::string t = table.Translate(key);
      if (i == 0 && t != key) std::abort();
      if (t.empty() && !key.empty()) std::abort();
    }
    if (table.Translate("\x01 not a key") != "\x01 not a key") std::abort();
  }
  return 0;
}
