#include <gtest/gtest.h>

#include "core/i18n/pack_messages.h"
#include "core/i18n/translation.h"

namespace vantrel {
namespace {

// English, German, Italian: line 0 the count, then groups of three lines.
const char* kThreeLanguages =
    "3\n"
    "English\nDeutsch\nItaliano\n"
    "en\nde\nit\n"
    "File\nDatei\nFile\n"
    "Exit\n\nEsci\n"
    "Zoom\nZoomen\nIngrandimento\n"
    "Zoom\nVergrößern\nZoom 2\n";

TEST(TranslationTable, ReadsLanguagesAndChoosesCodeWithoutCase) {
  TranslationTable t;
  t.SetCurrentCode("DE");
  ASSERT_TRUE(t.LoadFromText(kThreeLanguages));
  ASSERT_EQ(t.LanguageCount(), 3);
  EXPECT_EQ(t.LanguageName(1), "Deutsch");
  EXPECT_EQ(t.LanguageCode(2), "it");
  EXPECT_EQ(t.CurrentIndex(), 1);
  EXPECT_EQ(t.CurrentCode(), "DE");  // kept as asked
  EXPECT_EQ(t.Translate("File"), "Datei");
  // Empty translation, first of two equal keys, case and trailing blank differences.
  EXPECT_EQ(t.Translate("Exit"), "Exit");
  EXPECT_EQ(t.Translate("Zoom"), "Zoomen");
  EXPECT_EQ(t.Translate("file"), "file");
  EXPECT_EQ(t.Translate("File "), "File ");
  EXPECT_EQ(t.Translate("Not in table"), "Not in table");
}

TEST(TranslationTable, UnknownCodeAndMalformedFilesMeanEnglish) {
  struct Case {
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      {kThreeLanguages, "fr"},                      // no French column
      {"abc\nEnglish\nen\nFile\n", "de"},           // first line not a number
      {"-2\nA\nB\nC\nD\n", "de"},                   // negative count
      {"0\nA\n", "de"},                             // no languages
      {"3\nEnglish\nDeutsch\nItaliano\n", "de"},    // 1 + N lines: names only
      {"", "de"},                                   // empty file
  };
  for (const Case& c : cases) {
    TranslationTable t;
    t.SetCurrentCode(c.code);
    t.LoadFromText(c.text);
    EXPECT_EQ(t.CurrentIndex(), 0) << c.text;
    EXPECT_EQ(t.Translate("File"), "File") << c.text;
  }
}

TEST(TranslationTable, LineBreaksBomAndIncompleteGroups) {
  // BOM, CR LF and lone CR line ends, an empty line as an entry, a trailing incomplete group.
  TranslationTable t;
  t.SetCurrentCode("de");
  ASSERT_TRUE(t.LoadFromText("\xEF\xBB\xBF" "2\r\nEnglish\rDeutsch\nen\r\nde\nOpen\n\nSave\nSichern\nLeft"));
  ASSERT_EQ(t.LanguageCount(), 2);
  EXPECT_EQ(t.LanguageName(0), "English");
  EXPECT_EQ(t.Translate("Open"), "Open");
  EXPECT_EQ(t.Translate("Save"), "Sichern");
  EXPECT_EQ(t.Translate("Left"), "Left");  // beyond the last complete group
  ASSERT_EQ(t.Keys().size(), 4u);
}

TEST(TranslationTable, LanguageMenuChoiceSetsCode) {
  TranslationTable t;
  t.SetCurrentCode("en");
  t.LoadFromText(kThreeLanguages);
  t.SetCurrentIndex(2);
  EXPECT_EQ(t.CurrentCode(), "it");
  EXPECT_EQ(t.Translate("File"), "File");
  EXPECT_EQ(t.Translate("Exit"), "Esci");
  t.SetCurrentIndex(0);
  EXPECT_EQ(t.Translate("Exit"), "Exit");
  t.SetCurrentIndex(7);  // out of range: ignored
  EXPECT_EQ(t.CurrentIndex(), 0);
}

TEST(TranslationTable, MissingFileIsSilent) {
  TranslationTable t;
  t.SetCurrentCode("de");
  EXPECT_FALSE(t.LoadFromFile("/nonexistent/transl.dt"));
  EXPECT_EQ(t.CurrentIndex(), 0);
  EXPECT_EQ(t.LanguageCount(), 0);
}

TEST(TranslationTable, SystemLanguageNumbers) {
  const std::pair<int, const char*> cases[] = {
      {1, "ar"}, {4, "cn"}, {5, "cs"}, {7, "de"}, {8, "el"}, {10, "es"}, {12, "fr"}, {14, "hu"},
      {16, "it"}, {17, "jp"}, {18, "kr"}, {19, "nl"}, {21, "pl"}, {22, "pt"}, {31, "tr"},
      {9, "en"}, {0, "en"}, {25, "en"}, {255, "en"}};
  for (const auto& [number, code] : cases) EXPECT_EQ(DefaultLanguageCodeFor(number), code) << number;
}

TEST(PackMessages, FollowKnownCodesOnly) {
  SetPackLanguage(PackLanguage::English);
  EXPECT_EQ(PackMessage("Input Levels"), "Input Levels");
  EXPECT_TRUE(SetPackLanguageFromCode("de"));
  EXPECT_EQ(PackMessage("Auto-Enhance"), "Auto-Optimierung");
  EXPECT_FALSE(SetPackLanguageFromCode("DE"));  // case-sensitive: German stays
  EXPECT_EQ(CurrentPackLanguage(), PackLanguage::German);
  EXPECT_TRUE(SetPackLanguageFromCode("jp"));  // known, without texts of its own: English
  EXPECT_EQ(PackMessage("White Balance"), "White Balance");
  EXPECT_TRUE(SetPackLanguageFromCode("en"));
  EXPECT_EQ(PackMessage("Blue"), "Blue");
  int count = 0;
  PackMessageKeys(&count);
  EXPECT_EQ(count, 14);
}

}  // namespace
}  // namespace vantrel
