#pragma once
// The image pack's own message texts: a handful of words that the program shows in the pack's
// language rather than through the translation table ("Auto-Enhance", "Input Levels", "pixels",
// ...). The pack language follows the interface language when its code is one the pack knows.
#include <string>
#include <string_view>

namespace vantrel {

enum class PackLanguage {
  English, Turkish, Portuguese, Spanish, Greek, German, Italian, French,
  Dutch, Polish, Arabic, Chinese, Japanese, Korean, Hungarian, Czech
};

// Sets the pack language from a language code, compared case-sensitively ("de" -> German). A code
// the pack does not know leaves the language as it was; returns whether the code was known.
bool SetPackLanguageFromCode(std::string_view code);
PackLanguage CurrentPackLanguage();
void SetPackLanguage(PackLanguage language);

// The pack's text for one of its English message keys in the current pack language. Languages
// without a text of their own, and unknown keys, give the English text.
std::string PackMessage(std::string_view englishKey);

// Every English key the pack table holds.
const char* const* PackMessageKeys(int* count);

}  // namespace vantrel
