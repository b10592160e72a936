// The culling fields' own rules: label names, rating texts, and keywords kept in step between
// the flat bag and the hierarchies.
#include <gtest/gtest.h>

#include "core/culling/photo_tags.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

using Strings = std::vector<std::string>;

TEST(PhotoTags, LabelNames) {
  // Each of the five labels goes to its name and back, and each name is also read from XMP text.
  for (const auto& [name, label] : {std::pair{"Red", ColourLabel::Red},
                                    {"Yellow", ColourLabel::Yellow},
                                    {"Green", ColourLabel::Green},
                                    {"Blue", ColourLabel::Blue},
                                    {"Purple", ColourLabel::Purple}}) {
    EXPECT_EQ(ColourLabelName(label), name);
    EXPECT_EQ(ColourLabelFromName(name), label);
    EXPECT_EQ(ColourLabelOfXmpText(name), label);
  }
  EXPECT_EQ(ColourLabelName(ColourLabel::None), "");
  // ColourLabelFromName ignores letter case, and ColourLabelOfXmpText also trims the spaces around
  // the text.
  EXPECT_EQ(ColourLabelFromName("purple"), ColourLabel::Purple);
  EXPECT_EQ(ColourLabelOfXmpText(" RED "), ColourLabel::Red);
  // Any other text means no label: a label set's own names, another language's, "None".
  for (const char* other : {"", "None", "Rot", "Orange", "Select", "Red Green", "Redd"}) {
    // Text that is not one of the five names gives ColourLabel::None from the XMP reader, but an
    // empty optional from ColourLabelFromName.
    EXPECT_EQ(ColourLabelOfXmpText(other), ColourLabel::None) << other;
    EXPECT_FALSE(ColourLabelFromName(other)) << other;
  }
}

// RatingOfXmpText trims spaces, takes a leading +, and reads decimals. The sign is checked before
// rounding: -0.5 rounded half to even would be 0, yet it gives -1. Values above 5 are cut to 5.
// Empty text, words, trailing text, exponents, "nan" and a doubled sign give no rating.
TEST(PhotoTags, RatingTexts) {
  const struct {
    const char* text;
    std::optional<int> rating;
  } cases[] = {
      {"0", 0},
      {"1", 1},
      {"5", 5},
      {"-1", -1},
      {" 3 ", 3},
      {"+4", 4},
      {"3.0", 3},
      {"2.5", 2},
      {"3.5", 4},
      {"2.6", 3},  // halves to even, as everywhere here
      {"-5", -1},
      {"-0.5", -1},  // any negative value rejects
      {"7", 5},
      {"99", 5},  // above five is five
      {"", std::nullopt},
      {"three", std::nullopt},
      {"3 stars", std::nullopt},
      {"1e2", std::nullopt},
      {"nan", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RatingOfXmpText(c.text), c.rating) << '"' << c.text << '"';
}

TEST(PhotoTags, KeywordsAsTyped) {
  // Spaces around the text and around each level are trimmed, and valid UTF-8 such as an accented
  // letter is kept as it is.
  EXPECT_EQ(NormaliseKeyword("Dog"), "Dog");
  EXPECT_EQ(NormaliseKeyword(" Animals | Dog |Puppy "), "Animals|Dog|Puppy");
  EXPECT_EQ(NormaliseKeyword("Caf\xC3\xA9"), "Caf\xC3\xA9");
  // An Error is thrown for a blank keyword or an empty level, for tab or newline, and for
  // malformed UTF-8: cut-off sequences, invalid bytes, surrogates and overlong forms.
  for (const char* bad : {"", "  ", "A||B", "|A", "A|", "A| |B", "tab\there", "line\nbreak", "\xC3",
                          "\xFF", "\xED\xA0\x80" /* a surrogate */, "\xC0\xAF" /* overlong */})
    EXPECT_THROW(NormaliseKeyword(bad), Error) << '"' << bad << '"';
}

// Each row lists the bags before and after a change, plus the keywords shown. Shown lists the
// hierarchies first, then any flat keyword that no hierarchy names as a level. For {"Sea",
// "Places", "Nice"} with {"Places|Nice"}, that gives {"Places|Nice", "Sea"}.
TEST(PhotoTags, KeywordsKeptInStep) {
  const struct {
    const char* what;
    Strings flat, hierarchical;  // before
    Strings add, remove;         // removals first, as a change applies them
    Strings flatAfter, hierarchicalAfter, shown;
  } cases[] = {
      {"a plain keyword is a hierarchy of one level",
       {},
       {},
       {"Dog"},
       {},
       {"Dog"},
       {"Dog"},
       {"Dog"}},
      {"a hierarchy puts every level into the flat bag",
       {},
       {},
       {"Animals|Dog"},
       {},
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {"Animals|Dog"}},
      {"adding twice changes nothing",
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {"Animals|Dog"},
       {},
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {"Animals|Dog"}},
      {"a shared level is not repeated",
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {"Animals|Cat"},
       {},
       {"Animals", "Dog", "Cat"},
       {"Animals|Dog", "Animals|Cat"},
       {"Animals|Dog", "Animals|Cat"}},
      {"removing a hierarchy keeps the levels another one has",
       {"Animals", "Dog", "Cat"},
       {"Animals|Dog", "Animals|Cat"},
       {},
       {"Animals|Dog"},
       {"Animals", "Cat"},
       {"Animals|Cat"},
       {"Animals|Cat"}},
      {"removing the last hierarchy empties both bags",
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {},
       {"Animals|Dog"},
       {},
       {},
       {}},
      {"a flat keyword of another program is removed",
       {"Sunset", "Beach"},
       {},
       {},
       {"Sunset"},
       {"Beach"},
       {},
       {"Beach"}},
      {"a level a hierarchy still names stays",
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {},
       {"Dog"},
       {"Animals", "Dog"},
       {"Animals|Dog"},
       {"Animals|Dog"}},
      {"removing what is not there changes nothing",
       {"A"},
       {"A"},
       {},
       {"B", "X|Y"},
       {"A"},
       {"A"},
       {"A"}},
      {"flat keywords no hierarchy names are shown after the hierarchies",
       {"Sea", "Places", "Nice"},
       {"Places|Nice"},
       {},
       {},
       {"Sea", "Places", "Nice"},
       {"Places|Nice"},
       {"Places|Nice", "Sea"}},
      {"a leaf-only writer's bags (digiKam) show the hierarchy once",
       {"Dog"},
       {"Animals|Dog"},
       {},
       {},
       {"Dog"},
       {"Animals|Dog"},
       {"Animals|Dog"}},
      {"remove then add: the keyword is there", {"A"}, {"A"}, {"A"}, {"A"}, {"A"}, {"A"}, {"A"}},
  };
  for (const auto& c : cases) {
    // The keywords start from the two bags exactly as given, so both hierarchy-writing and
    // flat-only inputs can be tried.
    PhotoKeywords k{c.flat, c.hierarchical};
    // Removals come before additions, so in the last row "A" is removed and then put back.
    for (const std::string& r : c.remove) k.Remove(r);
    for (const std::string& a : c.add) k.Add(a);
    EXPECT_EQ(k.flat, c.flatAfter) << c.what;
    EXPECT_EQ(k.hierarchical, c.hierarchicalAfter) << c.what;
    EXPECT_EQ(k.Shown(), c.shown) << c.what;
  }
}

TEST(PhotoTags, FilterKeepsRatingsAndLabels) {
  // Keywords are left empty, since the filter looks only at the rating and the label.
  auto tags = [](int rating, ColourLabel label) { return PhotoTags{rating, label, {}}; };
  // A TagFilter holds an optional minimum rating and a set of labels, where an empty set means any
  // label. `both` needs rating 2 or more and Red.
  const TagFilter none, atLeast0{0, {}}, atLeast3{3, {}},
      redOrBlue{std::nullopt, {ColourLabel::Red, ColourLabel::Blue}}, both{2, {ColourLabel::Red}};
  const struct {
    PhotoTags tags;
    bool none, atLeast0, atLeast3, redOrBlue, both;
  } cases[] = {
      {tags(-1, ColourLabel::Red), true, false, false, true,
       false},  // rejected: no minimum keeps it
      {tags(0, ColourLabel::None), true, true, false, false, false},
      {tags(3, ColourLabel::Blue), true, true, true, true, false},
      {tags(5, ColourLabel::Red), true, true, true, true, true},
      {tags(2, ColourLabel::Green), true, true, false, false, false},
  };
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.tags.rating) + " " + std::string(ColourLabelName(c.tags.label));
    EXPECT_EQ(none.Passes(c.tags), c.none) << what;
    EXPECT_EQ(atLeast0.Passes(c.tags), c.atLeast0) << what;
    EXPECT_EQ(atLeast3.Passes(c.tags), c.atLeast3) << what;
    EXPECT_EQ(redOrBlue.Passes(c.tags), c.redOrBlue) << what;
    EXPECT_EQ(both.Passes(c.tags), c.both) << what;
  }
}

}  // namespace
}  // namespace vantrel
