/*
 * Keeps the pack language in one process-wide atomic and looks texts up in fixed constexpr tables.
 * SetPackLanguageFromCode or SetPackLanguage changes the language, and PackMessage reads it again
 * on every call. Both lookups are linear scans with nothing cached, so a change shows in the next
 * PackMessage call from any thread.
 */
#include "core/i18n/pack_messages.h"

#include <atomic>
#include <iterator>

namespace vantrel {
namespace {

// Atomic, so the language can be set and read from different threads without a lock; English until
// a set call succeeds.
std::atomic<PackLanguage> gPackLanguage{PackLanguage::English};

// One row per message. Only German, French, Spanish and Italian have columns, so every other
// language reads the English text.
struct PackText {
  const char* en;
  const char* de;
  const char* fr;
  const char* es;
  const char* it;
};

// Columns with nullptr fall back to English.
constexpr PackText kTexts[] = {
    {"Auto-Enhance", "Auto-Optimierung", "Amélioration auto", "Mejora automática", "Miglioramento automatico"},
    {"General", "Allgemein", "Général", "General", "Generale"},
    {"Tone Mapping", "Tonwertzuordnung", "Mappage des tons", "Mapeo de tonos", "Mappatura dei toni"},
    {"White Balance", "Weißabgleich", "Balance des blancs", "Balance de blancos", "Bilanciamento del bianco"},
    {"All", "Alle", "Tous", "Todos", "Tutti"},
    {"Red", "Rot", "Rouge", "Rojo", "Rosso"},
    {"Green", "Grün", "Vert", "Verde", "Verde"},
    {"Blue", "Blau", "Bleu", "Azul", "Blu"},
    {"Input Levels", "Tonwerteingabe", "Niveaux d'entrée", "Niveles de entrada", "Livelli di input"},
    {"Output Levels", "Tonwertausgabe", "Niveaux de sortie", "Niveles de salida", "Livelli di output"},
    {"pixels", "Pixel", "pixels", "píxeles", "pixel"},
    {"Colors", "Farben", "couleurs", "colores", "colori"},
    {"bit", "Bit", "bits", "bits", "bit"},
    {"16M", "16 Mio.", "16 M", "16 M", "16 M"},
};

// PackMessageKeys hands out this array, not the en column of kTexts. The two must name the same
// keys, or a listed key finds no row and comes back in English.
constexpr const char* kKeys[] = {"Auto-Enhance", "General", "Tone Mapping", "White Balance",
                                 "All", "Red", "Green", "Blue", "Input Levels", "Output Levels",
                                 "pixels", "Colors", "bit", "16M"};

struct CodeEntry {
  const char* code;
  PackLanguage language;
};
// Codes must match exactly, so "DE" is not known; each language appears once, so the first match
// is the only one.
constexpr CodeEntry kCodes[] = {
    {"en", PackLanguage::English}, {"tr", PackLanguage::Turkish},   {"pt", PackLanguage::Portuguese},
    {"es", PackLanguage::Spanish}, {"el", PackLanguage::Greek},     {"de", PackLanguage::German},
    {"it", PackLanguage::Italian}, {"fr", PackLanguage::French},    {"nl", PackLanguage::Dutch},
    {"pl", PackLanguage::Polish},  {"ar", PackLanguage::Arabic},    {"cn", PackLanguage::Chinese},
    {"jp", PackLanguage::Japanese}, {"kr", PackLanguage::Korean},   {"hu", PackLanguage::Hungarian},
    {"cs", PackLanguage::Czech},
};

}  // namespace

bool SetPackLanguageFromCode(std::string_view code) {
  for (const CodeEntry& e : kCodes) {
    if (code == e.code) {
      gPackLanguage = e.language;
      return true;
    }
  }
  return false;
}

PackLanguage CurrentPackLanguage() { return gPackLanguage; }
void SetPackLanguage(PackLanguage language) { gPackLanguage = language; }

std::string PackMessage(std::string_view englishKey) {
  for (const PackText& t : kTexts) {
    if (englishKey != t.en) continue;
    const char* text = nullptr;
    // The language is read once per call; a language without a column takes the default branch and
    // leaves text null.
    switch (gPackLanguage.load()) {
      case PackLanguage::German: text = t.de; break;
      case PackLanguage::French: text = t.fr; break;
      case PackLanguage::Spanish: text = t.es; break;
      case PackLanguage::Italian: text = t.it; break;
      default: break;
    }
    return text ? text : t.en;
  }
  return std::string(englishKey);
}

const char* const* PackMessageKeys(int* count) {
  // count may be null when only the array is wanted.
  if (count) *count = static_cast<int>(std::size(kKeys));
  return kKeys;
}

}  // namespace vantrel
