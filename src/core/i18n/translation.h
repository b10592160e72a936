#pragma once
// The translation table: the English texts of the program and their translations, read from the
// UTF-8 text file "transl.dt".
//
// File form: line 0 holds N, the number of languages. The lines after it form groups of N, one
// line per language, language 1 first; group k holds entry k of every language. Entry 1 is the
// language's display name, entry 2 its code ("en", "de", ...), entries 3.. are texts. Language 1
// is English and its entries are the keys; an empty line is "not translated".
//
// Nothing here ever fails loudly: a missing or malformed table means English throughout.
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class TranslationTable {
 public:
  // Reads the table from the file's text. Returns false when the text is not a usable table;
  // the current language index is then 0 (English), whatever was asked for.
  bool LoadFromText(std::string_view text);
  // Reads the file; false when it is missing, unreadable or malformed.
  bool LoadFromFile(const std::string& path);

  // Languages of the table, in table order (empty when no table was loaded).
  int LanguageCount() const { return static_cast<int>(names_.size()); }
  const std::string& LanguageName(int index) const { return names_.at(static_cast<size_t>(index)); }
  const std::string& LanguageCode(int index) const { return codes_.at(static_cast<size_t>(index)); }

  // The code asked for (from the settings or the system). It is kept as written, even when the
  // table does not hold it; the index is the table's language with that code, compared without
  // regard to case, or 0.
  const std::string& CurrentCode() const { return currentCode_; }
  void SetCurrentCode(std::string_view code);
  int CurrentIndex() const { return currentIndex_; }
  // Chooses language `index` of the table (from the language menu): the code becomes its code.
  void SetCurrentIndex(int index);

  // The current language's text for the English `text`. Index 0, an unknown text or an empty
  // translation give `text` back. The first matching key wins; keys compare exactly.
  std::string Translate(std::string_view text) const;

  // Every English key of the table (entries of language 1), in order.
  const std::vector<std::string>& Keys() const;

 private:
  void ResolveIndex();

  std::vector<std::vector<std::string>> entries_;  // [language][entry], entry 0 = name
  std::vector<std::string> names_;
  std::vector<std::string> codes_;
  std::string currentCode_ = "en";
  int currentIndex_ = 0;
  bool usable_ = false;
};

// The program's one table, loaded once at start before any window exists.
TranslationTable& GlobalTranslation();
// Translate through the program's table.
std::string Translate(std::string_view text);

// The code the program uses for a system language given by its primary language number (the low
// 8 bits of a Windows-style language identifier): 7 -> "de", 4 -> "cn", 17 -> "jp", ... and "en"
// for every number without a table entry.
std::string DefaultLanguageCodeFor(int primaryLanguageNumber);

}  // namespace vantrel
