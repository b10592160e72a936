/*
 * Parses the interleaved table into one vector of entries per language. The chosen language is
 * kept as both a code and an index into that vector. LoadFromText rebuilds everything and
 * re-resolves the kept code, so a code set before loading still picks its language afterwards.
 * Translate finds the key's position among language 0's entries and returns the same position in
 * the current language.
 */
#include "core/i18n/translation.h"


#include "core/util/file_io.h"
#include "core/util/path.h"
#include "core/util/text.h"

namespace vantrel {

bool TranslationTable::LoadFromText(std::string_view text) {
  entries_.clear();
  names_.clear();
  codes_.clear();
  usable_ = false;
  const std::vector<std::string> lines = SplitTextLines(StripUtf8Bom(text));
  long long n = 0;
  // A usable table needs at least the name and code groups: with n = 3 that is 1 + 6 lines. On
  // failure everything stays empty and ResolveIndex resets the index to 0.
  if (lines.empty() || !ParseDecimalInteger(lines[0], n) || n <= 0 ||
      static_cast<long long>(lines.size()) < 1 + 2 * n) {
    ResolveIndex();
    return false;
  }
  const size_t count = static_cast<size_t>(n);
  const size_t perLanguage = (lines.size() - 1) / count;
  entries_.assign(count, {});
  for (size_t lang = 0; lang < count; ++lang) {
    entries_[lang].reserve(perLanguage);
    for (size_t k = 0; k < perLanguage; ++k) entries_[lang].push_back(lines[1 + k * count + lang]);
    names_.push_back(entries_[lang][0]);
    codes_.push_back(entries_[lang][1]);
  }
  usable_ = true;
  ResolveIndex();
  return true;
}

bool TranslationTable::LoadFromFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (...) {
    LoadFromText({});
    return false;
  }
  return LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TranslationTable::SetCurrentCode(std::string_view code) {
  currentCode_ = std::string(code);
  ResolveIndex();
}

void TranslationTable::SetCurrentIndex(int index) {
  // An out-of-range index is ignored. The code is copied from the table, so no ResolveIndex is
  // needed.
  if (index < 0 || index >= LanguageCount()) return;
  currentIndex_ = index;
  currentCode_ = codes_[static_cast<size_t>(index)];
}

void TranslationTable::ResolveIndex() {
  currentIndex_ = 0;
  if (!usable_) return;
  const std::string wanted = AsciiLower(currentCode_);
  for (size_t i = 0; i < codes_.size(); ++i) {
    if (AsciiLower(codes_[i]) == wanted) {
      currentIndex_ = static_cast<int>(i);
      return;
    }
  }
}

std::string TranslationTable::Translate(std::string_view text) const {
  if (currentIndex_ == 0 || !usable_) return std::string(text);
  const std::vector<std::string>& keys = entries_[0];
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k] == text) {
      const std::string& result = entries_[static_cast<size_t>(currentIndex_)][k];
      return result.empty() ? std::string(text) : result;
    }
  }
  return std::string(text);
}

const std::vector<std::string>& TranslationTable::Keys() const {
  // A static empty vector keeps the returned reference valid when no table is loaded.
  static const std::vector<std::string> kNone;
  return entries_.empty() ? kNone : entries_[0];
}

TranslationTable& GlobalTranslation() {
  static TranslationTable table;
  return table;
}

std::string Translate(std::string_view text) { return GlobalTranslation().Translate(text); }

std::string DefaultLanguageCodeFor(int primaryLanguageNumber) {
  switch (primaryLanguageNumber) {
    case 1: return "ar";
    case 4: return "cn";
    case 5: return "cs";
    case 7: return "de";
    case 8: return "el";
    case 10: return "es";
    case 12: return "fr";
    case 14: return "hu";
    case 16: return "it";
    case 17: return "jp";
    case 18: return "kr";
    case 19: return "nl";
    case 21: return "pl";
    case 22: return "pt";
    case 31: return "tr";
    default: return "en";
  }
}

}  // namespace vantrel
